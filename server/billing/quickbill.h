#pragma once

#include "common/result.h"
#include "common/money.h"
#include "server/billing/receipt.h"
#include "server/billing/unpaidusage.h"
#include "server/stations/consoleinputs.h"
#include "server/stations/pcrow.h"

#include <QString>

#include <optional>

namespace kuv {

class StationOperations;
struct CashRecord;
struct ServerContext;

// What the quick bill shows when it is opened.
struct QuickBillFigures {
    QString hostName;       // the station number
    QString defaultRate;    // the default rate per hour as stored, shown only
    Money usageAmount;      // what a stop charges the running usage now
    QList<UnpaidUsage> earlier; // the station's usage records still unpaid, settled with it
    Money usageTotal;       // the running whole total of those and the usage amount
    Money rounding;         // usageTotal less the amounts' own sum
    Money advancePayment;   // the station's advance payment
    bool saveButtonEnabled = false; // only for a station that is no longer running

    Money total() const { return usageTotal; }
};

// How a save of the quick bill ended. Every save closes the quick bill.
enum class QuickBillOutcome {
    NoCash,      // no cash was typed: nothing is written
    NothingOwed, // the total is 0: nothing is written
    Saved,       // the CASH row and the paid usage record are written, the station stopped
    Failed,      // an amount out of range or a database step failed: nothing is written
};

struct QuickBillResult {
    QuickBillOutcome outcome = QuickBillOutcome::Failed;
    std::optional<Money> change; // the change (positive) or balance (negative) worked out
    QString message;             // for Failed: what the operator is told
    std::optional<Receipt> receipt; // for Saved: the usage paid, the café's name left empty
};

// The menu's test: a quick bill is offered for a station with minutes used and minutes set.
bool quickBillOffered(const PcRow &station);

// The quick bill of one station: settles its time straight from its PC row, without the
// Billing tab. The usage amount is what the stop charges (chargeSoFar), so the cash taken is
// the usage record's amount. The station's earlier usage records still unpaid are listed and
// settled with it, so none of them is left for the next customer; the total is their running
// whole total, as the Billing tab's, with the rounding shown. Other charges are not part of
// it. Saving writes the CASH row, marks the earlier records paid and stops the station with
// its usage record marked paid, in one transaction, so the cash is never recorded without
// the usage or the other way round.
class QuickBill
{
public:
    QuickBill(ServerContext &context, StationOperations &operations);

    // Reads the station with PC key `stationId`; nothing with *error set when it cannot be
    // read or an amount lies outside the range of money.
    std::optional<QuickBillFigures> open(qint64 stationId, QString *error = nullptr);

    // Advance payment + the cash in `cashText` − total; a text without a number counts as 0.
    // Nothing when an amount lies outside the range of money.
    std::optional<Money> change(const QString &cashText) const;

    // Takes the cash in `cashText` and, when there is cash and something is owed, writes the
    // CASH row and stops the station (its usage record paid) with the console's `inputs`.
    QuickBillResult save(const QString &cashText, ConsoleInputs inputs);

private:
    bool stopWithCash(const CashRecord &cash, ConsoleInputs inputs, QString *error);
    Receipt receiptOf(const CashRecord &cash, const Result<PcRow> &station,
                      Money cashReceived) const;

    ServerContext &m_context;
    StationOperations &m_operations;
    qint64 m_stationId = 0;
    QuickBillFigures m_figures;
};

} // namespace kuv
