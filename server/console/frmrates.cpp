/*
 * Lets the operator pick one named rate for a station in a modal list. The constructor switches
 * the tick off, fills a read-only grid and puts the cursor on its first row. A double click, or
 * Enter caught by the event filter, leads to chooseRate, which hands the rate to the station
 * operations and accepts the dialog. Closing it emits finished, and that signal turns the tick
 * back on.
 */
#include "server/console/frmrates.h"

#include "server/console/dialogtitle.h"
#include "server/core/ticktimer.h"
#include "server/stations/ratesmodel.h"
#include "server/stations/stationoperations.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace kuv {

frmRates::frmRates(StationOperations &operations, const QSqlDatabase &cafe, TickTimer &tick,
                   qint64 stationId, QWidget *parent)
    : QDialog(parent)
    , m_operations(operations)
    , m_stationId(stationId)
    , m_rates(new RatesModel(cafe, RatesEditing::ReadOnly, this))
{
    setObjectName(QStringLiteral("frmRates"));
    setWindowTitle(QStringLiteral("Rates"));
    keepTitleWhole(*this);
    tick.switchOff();
    // Accepting and rejecting both end in finished, so one connection covers a choice as well as a
    // cancel.
    connect(this, &QDialog::finished, &tick, &TickTimer::switchOn);

    auto *select = new QLabel(QStringLiteral("Select Rates to charge."), this);
    select->setObjectName(QStringLiteral("Label1"));
    auto *how = new QLabel(QStringLiteral("Double click or press Enter to select."), this);
    how->setObjectName(QStringLiteral("Label2"));

    m_rates->refresh();
    m_grid = new QTableView(this);
    m_grid->setObjectName(GRID_NAME);
    m_grid->setModel(m_rates);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The filter sees a key before the grid does, so Enter can be taken as a choice.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { chooseRate(index.row()); });
    // Enter reads the current row, which is -1 while no cell is current; starting on row 0 lets
    // Enter work at once.
    if (m_rates->rowCount() > 0)
        m_grid->setCurrentIndex(m_rates->index(0, 0));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(select);
    layout->addWidget(m_grid);
    layout->addWidget(how);
}

void frmRates::chooseRate(int row)
{
    // A row without a rate leaves the station unchanged and the dialog open.
    const std::optional<Rates::NamedRate> rate = m_rates->rateAt(row);
    if (!rate)
        return;
    m_operations.SelectRate(m_stationId, rate->rate);
    accept();
}

bool frmRates::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            chooseRate(m_grid->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kuv
