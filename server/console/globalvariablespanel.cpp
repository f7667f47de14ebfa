/*
 * Shows the café's variables in an editable grid under a heading, with a hidden label below for
 * refusals. The model does the reading and reports a refused name by signal; the panel turns that
 * into text. Gaining the focus triggers a refresh.
 */
#include "server/console/globalvariablespanel.h"

#include "server/stations/globalvariablesmodel.h"
#include "server/console/gridposition.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace kuv {

GlobalVariablesPanel::GlobalVariablesPanel(const QSqlDatabase &cafe, QWidget *parent)
    : QWidget(parent)
    , m_model(new GlobalVariablesModel(cafe, this))
{
    setObjectName(QStringLiteral("GlobalVariablesPanel"));
    auto *heading = new QLabel(HEADING, this);
    heading->setObjectName(QStringLiteral("lblGlobalVar"));

    m_grid = new QTableView(this);
    m_grid->setObjectName(GRID_NAME);
    m_grid->setModel(m_model);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->installEventFilter(this);
    // Must follow setModel: the helper connects to the model the view has at this moment and does
    // nothing without one.
    keepCurrentCellAcrossResets(*m_grid);

    // Why a name typed into the line for a new variable was not taken.
    auto *refusal = new QLabel(this);
    refusal->setObjectName(QStringLiteral("lblGlobalVarRefused"));
    refusal->setWordWrap(true);
    refusal->hide();
    // The label is the context object, so the connection ends with it and the lambda cannot touch
    // a deleted label.
    connect(m_model, &GlobalVariablesModel::refused, refusal, [refusal](const QString &message) {
        refusal->setText(message);
        refusal->show();
    });
    // A row that was inserted means a name was accepted, so the old refusal no longer applies.
    connect(m_model, &QAbstractItemModel::rowsInserted, refusal, &QLabel::hide);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading);
    layout->addWidget(m_grid);
    layout->addWidget(refusal);
    refresh();
}

void GlobalVariablesPanel::refresh()
{
    m_model->refresh();
}

bool GlobalVariablesPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on after the refresh, so the grid still handles its focus as usual.
    if (watched == m_grid && event->type() == QEvent::FocusIn)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void GlobalVariablesPanel::applyRights(const ConsoleRights &rights, InventoryUse)
{
    m_grid->setEnabled(rights.isChief());
}

} // namespace kuv
