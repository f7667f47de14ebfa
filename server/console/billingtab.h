#pragma once

#include "server/console/consolepanel.h"

#include "server/billing/bill.h"

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kuv {

class ChargeDescriptions;
class InventoryPosting;
class KeySoundPlayer;
struct ServerContext;

// The console's "Billing" tab: the bill of the selected station with its unpaid usage
// records (`grdUsage`) and other charges (`grdOTHERS`), their totals, the advance payment,
// the cash field `txtCashReceived` with the change or balance, the other-charge buttons and
// "&Bill/Print" (`cmdSaveBill`). The bill is rebuilt each time the tab is entered (open());
// a station chosen in the station grid meanwhile waits for the next entry.
class BillingTab : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    void tabEntered() override;
    BillingTab(ServerContext &context, ChargeDescriptions &descriptions,
               std::unique_ptr<InventoryPosting> posting, QWidget *parent = nullptr);
    ~BillingTab() override;

    // The station grid's current row, by its PC key.
    void setSelectedStation(qint64 stationId) { m_selected = stationId; }
    void clearSelectedStation() { m_selected.reset(); }
    std::optional<qint64> selectedStation() const { return m_selected; }

    // Entering the tab: the bill of the selected station is read, shown and announced.
    void open();

    // The default rate per hour as the operator left it in `txtRatePerHour`: the rate of a
    // station that has none of its own.
    QString defaultRateText() const;

    Bill &bill() { return m_bill; }

Q_SIGNALS:
    // A station row was written (a finished usage acknowledged): the station grid re-reads.
    void stationsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildStationHeader();
    QWidget *buildUsageArea();
    QWidget *buildOthersArea();
    QWidget *buildPaymentPanel();
    void connectControls();

    void showBill();
    void showTotals();
    void showChange();
    void refillDescriptions();
    void onCashKey(int key);
    void onCashEdited(const QString &text);
    void saveBill();
    void addOthers();
    void deleteOthers();
    void acknowledgeFinishedUsage();
    void tell(const QString &message) const;

    ServerContext &m_context;
    ChargeDescriptions &m_descriptions;
    std::unique_ptr<InventoryPosting> m_posting;
    Bill m_bill;
    KeySoundPlayer *m_sounds = nullptr;
    std::optional<qint64> m_selected;
    QString m_lastCashText;

    QLabel *m_hostName = nullptr;
    QLabel *m_member = nullptr;
    QTableView *m_usageGrid = nullptr;
    QTableView *m_othersGrid = nullptr;
    QComboBox *m_othersDesc = nullptr;
    QPushButton *m_addOthers = nullptr;
    QPushButton *m_deleteOthers = nullptr;
    QLabel *m_usageTotal = nullptr;
    QLabel *m_othersTotal = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_rounding = nullptr;
    QLabel *m_roundingCaption = nullptr;
    QLabel *m_advancePayment = nullptr;
    QLineEdit *m_cashReceived = nullptr;
    QLabel *m_change = nullptr;
    QLineEdit *m_ratePerHour = nullptr;
    QPushButton *m_saveBill = nullptr;
};

} // namespace kuv
