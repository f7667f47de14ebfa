#include "server/console/ratespanel.h"

#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/console/gridcelldelegate.h"
#include "server/console/gridposition.h"
#include "server/stations/ratesmodel.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace kuv {

RatesPanel::RatesPanel(ServerContext &context, QWidget *parent)
    : QWidget(parent)
    , m_model(new RatesModel(context.cafe, RatesEditing::Editable, this))
{
    setObjectName(QStringLiteral("RatesPanel"));
    m_grid = new QTableView(this);
    m_grid->setObjectName(GRID_NAME);
    m_grid->setModel(m_model);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // A view does not own its delegate, so the grid is made its parent to have it deleted in time.
    // The empty list means no column gets a button.
    auto *cells = new GridCellDelegate({}, m_grid);
    cells->setMaxLength(RatesModel::Description, RatesModel::DESCRIPTION_MAX_LENGTH);
    m_grid->setItemDelegate(cells);
    // Must follow setModel, because it connects to the model the grid has at this moment and does
    // nothing without one.
    keepCurrentCellAcrossResets(*m_grid);
    m_model->setLog(context.log);
    Prompter *prompter = context.prompter;
    connect(m_model, &RatesModel::refused, this, [prompter](const QString &message) {
        if (prompter)
            prompter->tell(message, QStringLiteral("Rates"), Prompter::Icon::Exclamation);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    // Comes last, so the first read already finds the log, the refusal handler and the position
    // keeping connected.
    m_model->refresh();
}

void RatesPanel::applyRights(const ConsoleRights &rights, InventoryUse)
{
    m_grid->setEnabled(rights.isChief());
}

} // namespace kuv
