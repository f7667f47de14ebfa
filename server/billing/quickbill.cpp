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
#include "server/stations/rates.h"
#include "server/stations/stationoperations.h"

namespace kuv {

namespace {

const QString NOT_SAVED = QStringLiteral("The quick bill was not saved: ");

QuickBillResult failure(const QString &message)
{
    return {QuickBillOutcome::Failed, std::nullopt, message};
}

// A station the stop charges through its usage record: the cash goes into that record's
// transaction. Any other stop writes no usage record.
bool stopWritesUsageRecord(const PcRow &station)
{
    return station.inUse() && station.used > 0;
}

} // namespace

bool quickBillOffered(const PcRow &station)
{
    return station.used > 0 && station.setMin > 0;
}

double quickBillAmount(const PcRow &station)
{
    const double pause = roundWhole(station.used - station.pauseMin) > 0
                             ? roundWhole(station.pauseMin)
                             : 0;
    return roundWhole(station.ratePerHour * (station.used - pause) / 60);
}

QuickBill::QuickBill(ServerContext &context, StationOperations &operations)
    : m_context(context)
    , m_operations(operations)
{
}

std::optional<QuickBillFigures> QuickBill::open(qint64 stationId, QString *error)
{
    const Result<PcRow> station = PcTable::read(m_context.cafe, stationId);
    if (!succeeded(station, error))
        return std::nullopt;
    const std::optional<Money> amount = Money::fromDouble(quickBillAmount(*station));
    const std::optional<Money> advance = Money::fromDouble(station->advPay);
    if (!amount || !advance) {
        if (error)
            *error = Money::OUT_OF_RANGE_MESSAGE;
        return std::nullopt;
    }
    m_stationId = stationId;
    m_figures = {station->pcNo, Rates::DefaultRatePerHr(m_context.cafe), *amount, *advance,
                 !station->inUse()};
    return m_figures;
}

std::optional<Money> QuickBill::change(const QString &cashText) const
{
    const std::optional<Money> cash = Money::fromDouble(Val(cashText));
    if (!cash)
        return std::nullopt;
    return BillArithmetic::changeOrBalance(m_figures.advancePayment, *cash, m_figures.usageAmount);
}

QuickBillResult QuickBill::save(const QString &cashText, ConsoleInputs inputs)
{
    const std::optional<Money> cash = Money::fromDouble(Val(cashText));
    if (!cash)
        return failure(Money::OUT_OF_RANGE_MESSAGE);
    if (*cash <= Money())
        return {QuickBillOutcome::NoCash, std::nullopt, QString()};
    QuickBillResult result;
    result.change = change(cashText);
    const std::optional<Money> received = cash->plus(m_figures.advancePayment);
    if (!result.change || !received)
        return failure(Money::OUT_OF_RANGE_MESSAGE);
    if (m_figures.usageAmount <= Money()) {
        result.outcome = QuickBillOutcome::NothingOwed;
        return result;
    }
    if (inputs.userName.trimmed().isEmpty())
        inputs.userName = ConsoleSession::NOBODY;
    const CashRecord record{m_figures.hostName, m_context.clock->now(), inputs.userName,
                            m_figures.usageAmount, *received, *result.change};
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
    const QString started = station && station->start.isValid() ? usDate(station->start.date()) : QString();
    receipt.lines.append({QStringLiteral("Usage ") + started,
                          station ? minutesText(station->used) + QStringLiteral(" min")
                                  : QString(),
                          cash.total});
    receipt.total = cash.total;
    receipt.advancePayment = m_figures.advancePayment;
    receipt.cashReceived = cashReceived;
    receipt.change = cash.change;
    receipt.operatorName = cash.admin;
    receipt.savedAt = cash.start;
    receipt.reference = transactionReference(cash.start);
    return receipt;
}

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
    const Money advance = m_figures.advancePayment;
    const auto settle = [cash, stationId, advance](const QSqlDatabase &cafe, QString *why) {
        return writeCashRecord(cafe, cash, why) && settleAdvancePayment(cafe, stationId, advance, why);
    };
    if (!stopWritesUsageRecord(*station)) {
        // Stopped meanwhile, or never charged: the cash is all there is to write.
        SqlTransaction transaction(m_context.cafe);
        if (!transaction.isActive() || !settle(m_context.cafe, error) || !transaction.commit()) {
            if (error && error->isEmpty())
                *error = transaction.error();
            return false;
        }
        m_operations.StopStation(m_stationId, inputs);
        return true;
    }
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
