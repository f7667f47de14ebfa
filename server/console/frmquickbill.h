#pragma once

#include "server/billing/quickbill.h"
#include "server/stations/consoleinputs.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kuv {

class StationOperations;
class TickHold;
struct ServerContext;

// The "Quick Bill" window `frmQuickBill`: the quick bill of one station, opened modally over
// the console. No tick runs while it is open. The cash field recomputes the change on every
// edit; Enter in it saves, whatever
// the state of "&Bill/Print". A save, or closing the window any other way, closes it and lets
// the tick run again.
class frmQuickBill : public QDialog
{
    Q_OBJECT
public:
    static inline const QString OBJECT_NAME = QStringLiteral("frmQuickBill");

    // Holds the tick at once. `inputs` are the console's at the moment the window opens; the
    // stop of a save uses them.
    frmQuickBill(ServerContext &context, StationOperations &operations,
                 const ConsoleInputs &inputs, QWidget *parent = nullptr);
    ~frmQuickBill() override;

    // Shows the station with PC key `stationId`; false when it cannot be read, and then the
    // window is not to be shown.
    bool load(qint64 stationId);

    // "&Bill/Print", or Enter in the cash field.
    void saveBill();

    QuickBillOutcome lastOutcome() const { return m_outcome; }

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void showChange();

    ServerContext &m_context;
    QuickBill m_bill;
    ConsoleInputs m_inputs;
    std::unique_ptr<TickHold> m_tickHold;
    QuickBillOutcome m_outcome = QuickBillOutcome::NoCash;

    QLabel *m_hostName = nullptr;
    QLineEdit *m_ratePerHour = nullptr;
    QLabel *m_usageTotal = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_rounding = nullptr;
    QLabel *m_earlier = nullptr;
    QLabel *m_advancePayment = nullptr;
    QLineEdit *m_cashReceived = nullptr;
    QLabel *m_change = nullptr;
    QPushButton *m_saveBill = nullptr;
};

} // namespace kuv
