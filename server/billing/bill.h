#pragma once

#include "common/money.h"
#include "server/billing/receipt.h"
#include "server/billing/otherchargesmodel.h"
#include "server/billing/unpaidusagemodel.h"

#include <QObject>
#include <QString>

#include <optional>

namespace kuv {

struct BillToSave;
class ChargeDescriptions;
class InventoryPosting;
struct ServerContext;

// Whether the bill's station was running when the bill was opened.
enum class StationUse {
    None,    // no station: nothing to bill
    Idle,    // stopped: the bill can be paid
    Running, // in use: the bill is shown but cannot be paid nor charges deleted
};

// How a save ended.
enum class SaveOutcome {
    Saved,       // the rows are paid and the CASH row is written
    NothingOwed, // no row and no total: nothing is written but the advance handed back
    Refused,     // already saved, a running station, or an amount out of range
    Failed,      // a database step failed: nothing is written
};

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Refused;
    std::optional<Money> change; // the change or balance the save worked out
    QString message;             // for Refused and Failed: what the operator is told
    std::optional<Receipt> receipt; // for Saved: what was paid, the café's name left empty
};

// The bill of one station: its unpaid anonymous usage records and unpaid other charges,
// their totals, the advance payment, the change for the cash received, and saving it. The
// bill is read from the database each time it is opened and saved at most once per
// opening. The console's Billing tab and the web console work on it alike.
class Bill : public QObject
{
    Q_OBJECT
public:
    Bill(ServerContext &context, ChargeDescriptions &descriptions, InventoryPosting &posting,
         QObject *parent = nullptr);

    // Gathers what the station (by its PC key) still owes and, when something is owed,
    // announces the total. Every step that fails is skipped; the rest still runs.
    void open(std::optional<qint64> stationId);

    QString stationNumber() const { return m_stationNumber; }
    QString member() const { return m_member; }
    StationUse stationUse() const { return m_use; }
    Money advancePayment() const { return m_advance; }
    // While the station runs: what its stop would charge now. Its usage total counts it, as
    // the record the stop writes, so the running bill shows what will be asked.
    std::optional<Money> runningCharge() const { return m_runningCharge; }
    // Nothing while a total lies outside the range of Money.
    std::optional<Money> usageTotal() const { return m_usageTotal; }
    std::optional<Money> othersTotal() const { return m_othersTotal; }
    std::optional<Money> total() const;
    // The total less the sum of the rows' own amounts: what the whole-number rounding of the
    // totals added (positive) or took off (negative). Every view of the bill shows it as a
    // line of its own when it is not 0, so the lines add up to the total.
    std::optional<Money> rounding() const;
    // Whether the bill lists any usage record or charge, even ones worth nothing.
    bool hasRows() const;
    // Advance payment + the cash in `cashText` − total; a text without a number counts as 0.
    // Nothing when an amount lies outside the range of Money.
    std::optional<Money> change(const QString &cashText) const;

    bool isSaved() const { return m_saved; }
    // A stopped station's bill that has not been saved since it was opened.
    bool canBeSaved() const { return m_use == StationUse::Idle && !m_saved; }
    bool chargesCanBeDeleted() const { return m_use == StationUse::Idle; }

    UnpaidUsageModel &usage() { return m_usage; }
    OtherChargesModel &charges() { return m_charges; }

    // Adds a charge described by `descriptionText`, priced from the descriptions, worth 0
    // until its quantity or amount is entered.
    bool addCharge(const QString &descriptionText, QString *error = nullptr);
    // Deletes the charge in `row`; a paid charge stays.
    bool deleteCharge(int row, QString *error = nullptr);

    SaveResult save(const QString &cashText);

Q_SIGNALS:
    void totalsChanged();

private:
    void readStation(std::optional<qint64> stationId);
    void readUsage();
    void readCharges();
    void recomputeOthersTotal();
    QString adminName() const;
    Receipt receiptOf(const BillToSave &bill, Money cash) const;

    ServerContext &m_context;
    ChargeDescriptions &m_descriptions;
    InventoryPosting &m_posting;
    UnpaidUsageModel m_usage;
    OtherChargesModel m_charges;

    std::optional<qint64> m_stationId;
    QString m_stationNumber;
    QString m_member;
    StationUse m_use = StationUse::None;
    Money m_advance;
    bool m_advanceInRange = true;
    std::optional<Money> m_runningCharge;
    std::optional<Money> m_usageTotal = Money();
    std::optional<Money> m_othersTotal = Money();
    std::optional<Money> m_usageExact = Money();
    std::optional<Money> m_othersExact = Money();
    bool m_saved = false;
};

} // namespace kuv
