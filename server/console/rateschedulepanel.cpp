#include "server/console/rateschedulepanel.h"

#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/stations/rateschedulemodel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace kuv {

RateSchedulePanel::RateSchedulePanel(ServerContext &context, QWidget *parent)
    : QWidget(parent)
    , m_model(new RateScheduleModel(context.cafe, this))
{
    setObjectName(QStringLiteral("RateSchedulePanel"));
    auto *grid = new QTableView(this);
    m_grid = grid;
    grid->setObjectName(GRID_NAME);
    grid->setModel(m_model);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The log and the refusal handler are in place before the refresh at the end, so they already
    // serve the first read.
    m_model->setLog(context.log);
    Prompter *prompter = context.prompter;
    // The pointer is copied now, so a prompter put into the context later is not used. Without
    // one, a refusal goes by without a message.
    connect(m_model, &RateScheduleModel::refused, this, [prompter](const QString &message) {
        if (prompter)
            prompter->tell(message, QStringLiteral("Rate Schedule"), Prompter::Icon::Exclamation);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Rates by time of day (days 1 = Monday ... 7 = Sunday):"), this));
    layout->addWidget(grid);
    m_model->refresh();
}

void RateSchedulePanel::applyRights(const ConsoleRights &rights, InventoryUse)
{
    // Only the grid follows the login; the label above it stays enabled.
    m_grid->setEnabled(rights.isChief());
}

} // namespace kuv
