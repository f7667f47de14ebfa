#pragma once

#include <QDialog>

class QSqlDatabase;
class QTableView;

namespace kuv {

class RatesModel;
class StationOperations;
class TickTimer;

// The rate selection `frmRates`: the café's named rates, from which the operator picks the
// rate of one station with a double click or the Enter key. The tick is off while the
// dialog is open and back on however it closes, also by its window button without a choice.
class frmRates : public QDialog
{
    Q_OBJECT
public:
    static inline const QString GRID_NAME = QStringLiteral("DataGridRates");

    frmRates(StationOperations &operations, const QSqlDatabase &cafe, TickTimer &tick,
             qint64 stationId, QWidget *parent = nullptr);

    RatesModel &rates() const { return *m_rates; }

public Q_SLOTS:
    // Gives the station the rate on the grid's line and closes the dialog.
    void chooseRate(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StationOperations &m_operations;
    qint64 m_stationId;
    RatesModel *m_rates = nullptr;
    QTableView *m_grid = nullptr;
};

} // namespace kuv
