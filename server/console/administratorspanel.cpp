/*
 * Builds the administrators grid and the password box and keeps the grid's selection in step with
 * the view's current row. A row chosen in the grid is passed to AdministratorsView, and after a
 * model reset the view's row is put back into the grid. Enter in the box opens the confirmation
 * window, which gets the typed text and the PasswordChange.
 */
#include "server/console/administratorspanel.h"

#include "server/people/administratorsview.h"
#include "server/console/frmpasswordconfirm.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace kuv {

namespace {

// Sets the grid's greatest height, not a limit on the rows; further ones are reached by scrolling.
// With a 25 pixel header, 30 pixel rows and a 1 pixel frame the height is 25 + 5 * 30 + 2 = 177.
constexpr int SHOWN_ADMINISTRATORS = 5;

} // namespace

AdministratorsPanel::AdministratorsPanel(AdministratorsView &view, PasswordChange &change,
                                         QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_change(change)
{
    m_grdUsersGrid = new QTableView(this);
    m_grdUsersGrid->setObjectName(QStringLiteral("grdUsersGrid"));
    m_grdUsersGrid->setModel(&m_view);
    m_grdUsersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdUsersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdUsersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdUsersGrid->horizontalHeader()->setStretchLastSection(true);
    // A café has a handful of administrators: the grid leaves the rest of the tab to the
    // grids that hold more.
    m_grdUsersGrid->setMaximumHeight(m_grdUsersGrid->horizontalHeader()->sizeHint().height()
                                     + SHOWN_ADMINISTRATORS * m_grdUsersGrid->verticalHeader()->defaultSectionSize()
                                     + 2 * m_grdUsersGrid->frameWidth());
    // Has to come after setModel, which gives the grid a new selection model; a connection made
    // earlier would watch the old one.
    connect(m_grdUsersGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_view.setCurrentRow(current.row()); });
    // A reset clears the grid's current index, so the row is restored from the view, which has
    // kept it.
    connect(&m_view, &QAbstractItemModel::modelReset, this, &AdministratorsPanel::selectCurrentRow);

    m_txtChgUserPassword = new QLineEdit(this);
    m_txtChgUserPassword->setObjectName(QStringLiteral("txtChgUserPassword"));
    m_txtChgUserPassword->setEchoMode(QLineEdit::Password);
    connect(m_txtChgUserPassword, &QLineEdit::returnPressed, this,
            &AdministratorsPanel::openPasswordConfirm);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Change Password :"), m_txtChgUserPassword);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grdUsersGrid);
    layout->addLayout(fields);

    // The model may already hold rows here, and no reset would then announce them.
    selectCurrentRow();
}

void AdministratorsPanel::selectCurrentRow()
{
    // A negative row means that none is current; the grid is then left as it is.
    if (m_view.currentRow() >= 0)
        m_grdUsersGrid->setCurrentIndex(m_view.index(m_view.currentRow(), 0));
}

void AdministratorsPanel::openPasswordConfirm()
{
    // Modal but not blocking: the tick and the listeners go on while the window is open.
    auto *confirm = new frmPasswordConfirm(m_change, m_txtChgUserPassword->text(), this);
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->setModal(true);
    // A password that was stored leaves no trace in the box.
    connect(confirm, &QDialog::accepted, m_txtChgUserPassword, &QLineEdit::clear);
    // show returns at once, so confirm must outlive this method: the panel is its parent, and
    // closing the window deletes it.
    confirm->show();
}

void AdministratorsPanel::applyRights(const ConsoleRights &rights, InventoryUse)
{
    // The grid alone depends on the rights here; the password box stays usable for other logins
    // too.
    m_grdUsersGrid->setEnabled(rights.isChief());
}

void AdministratorsPanel::tabEntered()
{
    // Each entry into the tab starts again from the first administrator; an empty list has no row
    // to choose.
    if (m_view.rowCount() > 0)
        m_view.setCurrentRow(0);
    m_grdUsersGrid->viewport()->update();
}

} // namespace kuv
