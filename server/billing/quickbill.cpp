/*
 * Settles a station's running usage and its earlier unpaid records with one cash payment. open()
 * works out the figures and keeps them with the station's key; change() and save() rely on those
 * kept figures, so open() has to succeed first. save() checks the cash, builds the CASH record and
 * passes it to stopWithCash(), which writes it either in a transaction of its own or as part of
 * the stop. A receipt is made only after that has succeeded.
 */
#include "server/billing/quickbill.h"

#include "common/clock.h"
#include "common/dateformats.h"
#include "common/numbermask.h"
#include "common/numbertext.h"
#include "common/rounding.h"
#include "common/val.h"
#include "server/billing/advancepayment.h"
#include "server/billing/billarithmetic.h"
#include "server/billing/billsaver.h"
#include "server/core/db/sqltransaction.h"
#include "server/core/activitylog.h"
#include "server/core/servercontext.h"
#include "server/stations/pctable.h"
#include "server/stations/chargeterms.h"
#include "server/stations/rates.h"
#include "server/stations/usagecharge.h"
#include "server/stations/stationoperations.h"

namespace kuv {

namespace {

// Put before errors from stopWithCash() only; amounts out of range are reported without it.
const QString NOT_SAVED = QStringLiteral("The quick bill was not saved: ");

QuickBillResult failure(const QString &message)
{
    return {QuickBillOutcome::Failed, std::nullopt, message};
}

// A station the stop charges through its usage record: the cash goes into that record's
// transaction. Any other stop writes no usage record.
bool stopWritesUsageRecord(const PcRow &station)
{
    // Both tests count: a station in use with 0 minutes writes no record, nor does a stopped one
    // whose row still shows minutes.
    return station.inUse() && station.used > 0;
}

} // namespace

bool quickBillOffered(const PcRow &station)
{
    return station.used > 0 && station.setMin > 0;
}

QuickBill::QuickBill(ServerContext &context, StationOperations &operations)
    : m_context(context)
    , m_operations(operations)
{
}

// The members are assigned only after the last check has passed, so a failed open leaves the
// station and figures of an earlier one in place.
std::optional<QuickBillFigures> QuickBill::open(qint64 stationId, QString *error)
{
    const Result<PcRow> station = PcTable::read(m_context.cafe, stationId);
    if (!succeeded(station, error))
        return std::nullopt;
    const std::optional<QList<UnpaidUsage>> earlier
        = UnpaidUsageRecords::read(m_context.cafe, station->pcNo, error);
    if (!earlier)
        return std::nullopt;
    QuickBillFigures figures;
    figures.hostName = station->pcNo;
    figures.defaultRate = Rates::DefaultRatePerHr(m_context.cafe);
    // Charged with the default rate read just above. The same text is kept in the figures and
    // given to the stop in save(), so a rate changed while the bill is open does not alter the
    // default rate used.
    figures.usageAmount = chargeSoFar(*station, ChargeTerms::read(m_context.cafe, figures.defaultRate)
                                                         .forStation(m_context.cafe, station->id));
    figures.earlier = *earlier;
    figures.advancePayment = station->advPay;
    figures.saveButtonEnabled = !station->inUse();
    QList<Money> amounts;
    for (const UnpaidUsage &row : figures.earlier)
        amounts.append(row.amount);
    // The running usage comes last, after the earlier records in ID order; the receipt lists them
    // in the same order.
    amounts.append(figures.usageAmount);
    const std::optional<Money> total = BillArithmetic::runningWholeTotal(amounts);
    const std::optional<Money> exact = BillArithmetic::exactSum(amounts);
    // With an exact sum of 15.70 and a whole total of 16.00 the rounding is 0.30; a total below
    // the sum makes it negative. It stays empty when either sum or the subtraction is out of
    // range, so the one test below covers all three.
    const std::optional<Money> rounding = total && exact ? total->minus(*exact) : std::nullopt;
    if (!rounding) {
        if (error)
            *error = Money::OUT_OF_RANGE_MESSAGE;
        return std::nullopt;
    }
    figures.usageTotal = *total;
    figures.rounding = *rounding;
    m_stationId = stationId;
    m_figures = figures;
    return m_figures;
}

std::optional<Money> QuickBill::change(const QString &cashText) const
{
    const std::optional<Money> cash = Money::fromDouble(Val(cashText));
    if (!cash)
        return std::nullopt;
    // An advance payment of 20 and cash of 50 against a total of 60 give a change of 10; with cash
    // of 30 the result is -10, a balance still owed.
    return BillArithmetic::changeOrBalance(m_figures.advancePayment, *cash, m_figures.total());
}

QuickBillResult QuickBill::save(const QString &cashText, ConsoleInputs inputs)
{
    const std::optional<Money> cash = Money::fromDouble(Val(cashText));
    if (!cash)
        return failure(Money::OUT_OF_RANGE_MESSAGE);
    // Cash of 0 or less ends the save here, even when the advance payment alone would cover the
    // total.
    if (*cash <= Money())
        return {QuickBillOutcome::NoCash, std::nullopt, QString()};
    QuickBillResult result;
    result.change = change(cashText);
    // The CASH row counts the advance payment as received: cash of 50 with an advance of 20 is
    // recorded as 70. The receipt shows the two apart.
    const std::optional<Money> received = cash->plus(m_figures.advancePayment);
    if (!result.change || !received)
        return failure(Money::OUT_OF_RANGE_MESSAGE);
    // A total of 0 is not enough to end here: small amounts may round down to 0, and earlier
    // records with an amount of 0 still have to be marked paid.
    if (m_figures.total() <= Money() && m_figures.usageAmount <= Money()
        && m_figures.earlier.isEmpty()) {
        result.outcome = QuickBillOutcome::NothingOwed;
        return result;
    }
    // Replaced before the record is built, so the CASH record, the receipt and the stop all carry
    // the same name.
    if (inputs.userName.trimmed().isEmpty())
        inputs.userName = ConsoleSession::NOBODY;
    // The stop charges with the default rate the bill was worked out with.
    inputs.defaultRate = m_figures.defaultRate;
    // The clock is read once: the receipt takes both its time and its reference from this record's
    // start.
    const CashRecord record{m_figures.hostName, m_context.clock->now(), inputs.userName,
                            m_figures.total(), *received, *result.change};
    // Read before the stop, because the receipt needs the member, start and minutes of the usage
    // being ended. Should this read fail, the receipt leaves those texts empty.
    const Result<PcRow> before = PcTable::read(m_context.cafe, m_stationId);
    if (!stopWithCash(record, std::move(inputs), &result.message)) {
        result.message.prepend(NOT_SAVED);
        result.outcome = QuickBillOutcome::Failed;
        return result;
    }
    result.outcome = QuickBillOutcome::Saved;
    result.receipt = receiptOf(record, before, *cash);
    if (m_context.log)
        m_context.log->LogWindow(QStringLiteral("Bill saved -> %1 Total %2 Ref %3")
                                     .arg(record.pcNo, record.total.text(NumberMask::Fixed2),
                                          result.receipt->reference));
    return result;
}

Receipt QuickBill::receiptOf(const CashRecord &cash, const Result<PcRow> &station,
                             Money cashReceived) const
{
    Receipt receipt;
    receipt.station = cash.pcNo;
    receipt.member = station ? station->member : QString();
    for (const UnpaidUsage &row : m_figures.earlier)
        receipt.lines.append({QStringLiteral("Usage ") + usDate(row.start.date()),
                              minutesText(row.usedMins) + QStringLiteral(" min"), row.amount});
    const QString started = station && station->start.isValid() ? usDate(station->start.date()) : QString();
    receipt.lines.append({QStringLiteral("Usage ") + started,
                          station ? minutesText(station->used) + QStringLiteral(" min")
                                  : QString(),
                          m_figures.usageAmount});
    // The rounding is the total less the exact sum of the amounts, so this line accounts for the
    // difference between the lines above and the total below.
    BillArithmetic::appendRoundingLine(receipt.lines, m_figures.rounding);
    receipt.total = cash.total;
    receipt.advancePayment = m_figures.advancePayment;
    // Only the cash handed over now, not the record's received amount, which already includes the
    // advance payment shown above.
    receipt.cashReceived = cashReceived;
    receipt.change = cash.change;
    receipt.operatorName = cash.admin;
    receipt.savedAt = cash.start;
    receipt.reference = transactionReference(cash.start);
    return receipt;
}

// Reads the station afresh, since it may have stopped or begun a transfer after open(), and picks
// one of two paths by whether the stop will write a usage record. Returns false when the bill did
// not go through.
bool QuickBill::stopWithCash(const CashRecord &cash, ConsoleInputs inputs, QString *error)
{
    const Result<PcRow> station = PcTable::read(m_context.cafe, m_stationId);
    if (!succeeded(station, error))
        return false;
    // A stop queued behind a transfer would write its cash after this bill is over.
    if (m_operations.busy(m_stationId)) {
        if (error)
            *error = station->pcNo.trimmed()
                     + QStringLiteral(" is busy in a running transfer: bill it again in a moment");
        return false;
    }
    inputs.billPaid = BillPaid::Yes;
    // The cash row counts the advance payment in: it is settled together with it.
    const qint64 stationId = m_stationId;
    // Copied into locals because [=] would otherwise capture `this`, and the settlement would read
    // the members as they are when it runs instead of as they are now.
    const Money advance = m_figures.advancePayment;
    QList<qint64> earlier;
    for (const UnpaidUsage &row : m_figures.earlier)
        earlier.append(row.id);
    const Money rounding = m_figures.rounding;
    const QString member = station->member;
    // Runs inside a transaction held by its caller. The first step that fails ends it with false
    // and its reason in *why, and the caller must then not commit, or part of the bill would stay
    // written.
    const auto settle = [=](const QSqlDatabase &cafe, QString *why) {
        for (qint64 id : earlier) {
            if (!UnpaidUsageRecords::markPaid(cafe, id, why))
                return false;
        }
        return writeCashRecord(cafe, cash, why) && writeRoundingRecord(cafe, cash, member, rounding, why)
            && settleAdvancePayment(cafe, stationId, advance, why);
    };
    if (!stopWritesUsageRecord(*station)) {
        // Stopped meanwhile, or never charged: the cash is all there is to write.
        SqlTransaction transaction(m_context.cafe);
        // The order matters: commit() is reached only when the transaction is active and every
        // settlement step has succeeded.
        if (!transaction.isActive() || !settle(m_context.cafe, error) || !transaction.commit()) {
            // A reason already given by a settlement step is kept; the transaction's own error
            // serves only when there is none.
            if (error && error->isEmpty())
                *error = transaction.error();
            return false;
        }
        // Stopped only after the commit, so a failed write leaves the station as it was. These
        // inputs carry no settlement, since the cash is already written.
        m_operations.StopStation(m_stationId, inputs);
        return true;
    }
    // Here the stop runs the settlement along with its usage record, so no transaction is opened
    // in this method.
    inputs.settlement = settle;
    m_operations.StopStation(m_stationId, inputs);
    // A stop whose usage record failed leaves the station in use and writes no cash either.
    const Result<PcRow> after = PcTable::read(m_context.cafe, m_stationId);
    if (!succeeded(after, error))
        return false;
    if (after->inUse()) {
        *error = QStringLiteral("the usage of ") + cash.pcNo
                 + QStringLiteral(" could not be recorded; it is still running");
        return false;
    }
    return true;
}

} // namespace kuv
