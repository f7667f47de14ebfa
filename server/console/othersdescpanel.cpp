#include "server/console/othersdescpanel.h"

#include "server/billing/othersdesclist.h"
#include "server/core/prompter.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace kuv {

OthersDescPanel::OthersDescPanel(ChargeDescriptions &descriptions, bool inventoryInUse,
                                 Prompter &prompter, QWidget *parent)
    : QWidget(parent)
    , m_descriptions(descriptions)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("OthersDescPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_heading = new QLabel(inventoryInUse ? INVENTORY_HEADING : HEADING, this);
    m_heading->setObjectName(QStringLiteral("Label31"));
    layout->addWidget(m_heading);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdOthersDesc"));
    m_grid->setModel(&m_descriptions);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->installEventFilter(this);
    // Nothing is granted until somebody logs in; the login's rights enable the grid.
    m_grid->setEnabled(false);
    m_grid->setVisible(!inventoryInUse);
    layout->addWidget(m_grid);

    if (auto *ownList = qobject_cast<OthersDescList *>(&m_descriptions))
        connect(ownList, &OthersDescList::writeFailed, this, &OthersDescPanel::tell);
}

bool OthersDescPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // Keys typed into a cell go to its editor, so this is the grid's own Delete.
        removeCurrentEntry();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OthersDescPanel::removeCurrentEntry()
{
    auto *ownList = qobject_cast<OthersDescList *>(&m_descriptions);
    const QModelIndex current = m_grid->currentIndex();
    QString error;
    if (ownList && current.isValid() && !ownList->removeEntry(current.row(), &error)
        && !error.isEmpty())
        tell(error);
}

void OthersDescPanel::tell(const QString &error)
{
    m_prompter.tell(error, HEADING.trimmed(), Prompter::Icon::Exclamation);
}

// With an inventory database in use the descriptions are its item master's, which the
// login leaves as they are.
void OthersDescPanel::applyRights(const ConsoleRights &rights, InventoryUse inventory)
{
    if (inventory == InventoryUse::None)
        m_grid->setEnabled(rights.isChief());
}

void OthersDescPanel::tabEntered()
{
    m_descriptions.requery();
}

} // namespace kuv
