/*
 * Gathers what one station owes, totals it and settles it in the database. Opening reads the
 * station first, because the readings of usage and charges depend on the station number and use
 * state it sets. Added and deleted charges go to the database and the list is read back, after
 * which the total is worked out again. Usage and charges each keep two totals, one rounded for
 * asking and one exact, and the difference becomes the rounding line. Saving works from the rows
 * and totals held in memory, then lists the charges as the save returns them.
 */
#include "server/billing/bill.h"

#include "common/clock.h"
#include "common/dateformats.h"
#include "common/numbermask.h"
#include "common/numbertext.h"
#include "common/val.h"
#include "server/billing/advancepayment.h"
#include "server/billing/billarithmetic.h"
#include "server/billing/billsaver.h"
#include "server/billing/chargedescriptions.h"
#include "server/core/dateserial.h"
#include "server/core/activitylog.h"
#include "server/core/announcer.h"
#include "server/core/servercontext.h"
#include "server/stations/chargeterms.h"
#include "server/stations/pctable.h"
#include "server/stations/usagecharge.h"

namespace kuv {

Bill::Bill(ServerContext &context, ChargeDescriptions &descriptions, InventoryPosting &posting,
           QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_descriptions(descriptions)
    , m_posting(posting)
    , m_charges(context.cafe, descriptions)
{
    // Changes made in the charges model reach the total through this signal; addCharge() and
    // deleteCharge() recompute it themselves.
    connect(&m_charges, &OtherChargesModel::figuresChanged, this, &Bill::recomputeOthersTotal);
    connect(&m_charges, &OtherChargesModel::chargePriced, this, [this](const OtherCharge &charge) {
        if (m_context.log)
            m_context.log->LogWindow(OtherCharges::logLine(charge));
    });
}

void Bill::open(std::optional<qint64> stationId)
{
    m_saved = false;
    m_descriptions.requery();
    readStation(stationId);
    readUsage();
    readCharges();
    // A total out of range is not announced, nor one of zero or less.
    const std::optional<Money> owed = total();
    if (owed && *owed > Money() && m_context.announcer)
        m_context.announcer->Announce(BillArithmetic::billAnnouncement(m_stationNumber, *owed));
    Q_EMIT totalsChanged();
}

void Bill::readStation(std::optional<qint64> stationId)
{
    // Everything is cleared before the read, so a missing station or a failed read leaves
    // StationUse::None and no figures of the station opened before.
    m_stationId.reset();
    m_stationNumber.clear();
    m_member.clear();
    m_use = StationUse::None;
    m_advance = Money();
    m_runningCharge.reset();
    m_advanceInRange = true;
    const Result<PcRow> row = stationId ? PcTable::read(m_context.cafe, *stationId) : Failure{};
    if (!row)
        return;
    m_stationId = row->id;
    m_stationNumber = row->pcNo;
    m_member = row->member;
    m_use = row->inUse() ? StationUse::Running : StationUse::Idle;
    if (row->inUse())
        m_runningCharge = chargeSoFar(*row, ChargeTerms::read(m_context.cafe).forStation(m_context.cafe, row->id));
    m_advance = row->advPay;
}

void Bill::readUsage()
{
    const auto rows = m_use == StationUse::None
        ? std::nullopt
        : UnpaidUsageRecords::read(m_context.cafe, m_stationNumber);
    // A reading that gives no result counts as no records, so the bill can still show the charges.
    m_usage.setRows(rows.value_or(QList<UnpaidUsage>()));
    QList<Money> amounts;
    for (const UnpaidUsage &row : m_usage.rows())
        amounts.append(row.amount);
    // Added last: the total is rounded after each amount, so the order of the amounts can change
    // it.
    if (m_runningCharge)
        amounts.append(*m_runningCharge);
    m_usageTotal = BillArithmetic::runningWholeTotal(amounts);
    m_usageExact = BillArithmetic::exactSum(amounts);
}

void Bill::readCharges()
{
    // Without a station, or when loading fails, the list is emptied, so charges of the station
    // opened before cannot stay on this bill.
    if (m_use == StationUse::None || !m_charges.load(m_stationNumber))
        m_charges.setRows({});
    recomputeOthersTotal();
}

// The others total always follows the charges as listed, with the same rounding as when the
// bill is opened, so what is shown and saved never drifts from the rows.
void Bill::recomputeOthersTotal()
{
    QList<Money> amounts;
    for (const OtherCharge &charge : m_charges.rows())
        amounts.append(charge.amount);
    m_othersTotal = BillArithmetic::runningWholeTotal(amounts);
    m_othersExact = BillArithmetic::exactSum(amounts);
    Q_EMIT totalsChanged();
}

std::optional<Money> Bill::total() const
{
    if (!m_usageTotal || !m_othersTotal || !m_advanceInRange)
        return std::nullopt;
    return m_usageTotal->plus(*m_othersTotal);
}

// Take two usage rows of 1.60 and no charges, with 1.60 rounding to 2 and 3.60 to 4: the usage
// total runs 2, then 4, the exact sum is 3.20, and the rounding is 0.80.
std::optional<Money> Bill::rounding() const
{
    const std::optional<Money> owed = total();
    const std::optional<Money> exact
        = m_usageExact && m_othersExact ? m_usageExact->plus(*m_othersExact) : std::nullopt;
    if (!owed || !exact)
        return std::nullopt;
    return owed->minus(*exact);
}

bool Bill::hasRows() const
{
    return !m_usage.rows().isEmpty() || !m_charges.rows().isEmpty();
}

std::optional<Money> Bill::change(const QString &cashText) const
{
    const std::optional<Money> owed = total();
    const std::optional<Money> cash = Money::fromDouble(Val(cashText));
    if (!owed || !cash)
        return std::nullopt;
    return BillArithmetic::changeOrBalance(m_advance, *cash, *owed);
}

// Works on a running station too, unlike deleting. A description without a price gives a charge at
// 0.
bool Bill::addCharge(const QString &descriptionText, QString *error)
{
    if (m_use == StationUse::None)
        return false;
    OtherCharge charge;
    charge.pcNo = m_stationNumber;
    charge.admin = adminName();
    charge.member = m_member;
    charge.description = descriptionText;
    charge.unitPrice = m_descriptions.unitPriceFor(descriptionText).value_or(Money());
    // One of it: a charge added at quantity 0 was worth nothing until its quantity was typed,
    // which an operator in a hurry did not notice.
    charge.qty = 1;
    charge.amount = charge.unitPrice;
    charge.start = toDateSerial(m_context.clock->now());
    if (!OtherCharges::add(m_context.cafe, charge, error))
        return false;
    if (m_context.log)
        m_context.log->LogWindow(OtherCharges::logLine(charge));
    // Reads the list back so that it matches the database. If only this read fails the result is
    // false, although the charge is already stored.
    const bool read = m_charges.load(m_stationNumber, error);
    recomputeOthersTotal();
    return read;
}

bool Bill::deleteCharge(int row, QString *error)
{
    // The row range is tested before at() is called. After a save the station still counts as
    // Idle, so the paid test is what keeps settled charges from being deleted.
    if (!chargesCanBeDeleted() || row < 0 || row >= m_charges.rows().size()
        || m_charges.rows().at(row).paid)
        return false;
    if (!OtherCharges::remove(m_context.cafe, m_charges.rows().at(row).key, error))
        return false;
    const bool read = m_charges.load(m_stationNumber, error);
    recomputeOthersTotal();
    return read;
}

SaveResult Bill::save(const QString &cashText)
{
    SaveResult result;
    // Returns the default outcome, Refused, with an empty message.
    if (!canBeSaved())
        return result;
    // One instant serves both the transaction reference and the CASH row.
    const QDateTime saveTime = m_context.clock->now();
    result.change = change(cashText);
    const std::optional<Money> owed = total();
    const std::optional<Money> cash = Money::fromDouble(Val(cashText));
    // The amount received includes the advance: an advance of 5 and cash of 10 give 15, and with
    // 12 owed the change is 3.
    const std::optional<Money> received = cash ? cash->plus(m_advance) : std::nullopt;
    if (!result.change || !owed || !received) {
        result.message = Money::OUT_OF_RANGE_MESSAGE;
        return result;
    }
    // Both tests are needed: a bill that lists rows goes on to saveBill() even when its total is
    // 0.
    if (*owed <= Money() && !hasRows()) {
        // Nothing is owed: the change is the advance, handed back, so it waits no longer.
        if (m_stationId && !settleAdvancePayment(m_context.cafe, *m_stationId, m_advance,
                                                 &result.message)) {
            result.outcome = SaveOutcome::Failed;
            return result;
        }
        m_saved = true;
        result.outcome = SaveOutcome::NothingOwed;
        return result;
    }

    BillToSave bill;
    bill.stationId = m_stationId.value_or(0);
    bill.advance = m_advance;
    bill.member = m_member;
    for (const UnpaidUsage &row : m_usage.rows())
        bill.usageIds.append(row.id);
    bill.transactionRef = transactionReference(saveTime);
    // When the exact sum is out of range the rounding is unknown and is saved as 0.
    bill.rounding = rounding().value_or(Money());
    bill.cash = {m_stationNumber, saveTime, adminName(), *owed, *received, *result.change};
    const auto settled = saveBill(m_context.cafe, bill, m_posting, &result.message);
    // m_saved is set only after a success, so canBeSaved() still allows another try after a
    // failure.
    if (!settled) {
        result.outcome = SaveOutcome::Failed;
        return result;
    }
    m_saved = true;
    // Made before the models change, so its lines and rounding come from the rows that were
    // billed.
    result.receipt = receiptOf(bill, *cash);
    m_usage.markAllPaid();
    m_charges.setRows(*settled);
    result.outcome = SaveOutcome::Saved;
    // Rows whose amounts round to nothing are settled all the same, or they would turn up
    // on the next customer's bill; the operator is told why no money was asked.
    if (*owed <= Money() && result.message.isEmpty())
        result.message = BillArithmetic::settledAtNothingText(m_stationNumber);
    if (m_context.log)
        m_context.log->LogWindow(QStringLiteral("Bill saved -> %1 Total %2 Ref %3")
                                     .arg(m_stationNumber, owed->text(NumberMask::Fixed2),
                                          bill.transactionRef));
    return result;
}

// Takes the cash as a separate argument because the receipt shows advance and cash apart, while
// bill.cash holds only their sum.
Receipt Bill::receiptOf(const BillToSave &bill, Money cash) const
{
    Receipt receipt;
    receipt.station = m_stationNumber;
    receipt.member = m_member;
    for (const UnpaidUsage &row : m_usage.rows())
        receipt.lines.append({QStringLiteral("Usage ") + usDate(row.start.date()),
                              minutesText(row.usedMins) + QStringLiteral(" min"), row.amount});
    for (const OtherCharge &charge : m_charges.rows())
        receipt.lines.append({charge.description,
                              QString::number(charge.qty, 'g', 15) + QStringLiteral(" x ")
                                  + charge.unitPrice.text(NumberMask::Fixed2),
                              charge.amount});
    BillArithmetic::appendRoundingLine(receipt.lines, rounding().value_or(Money()));
    receipt.total = bill.cash.total;
    receipt.advancePayment = m_advance;
    receipt.cashReceived = cash;
    receipt.change = bill.cash.change;
    receipt.operatorName = bill.cash.admin;
    receipt.savedAt = bill.cash.start;
    receipt.reference = bill.transactionRef;
    return receipt;
}

// A missing session or a blank name becomes NOBODY; any other name is returned as it is,
// untrimmed.
QString Bill::adminName() const
{
    const QString name = m_context.session ? m_context.session->userName : QString();
    return name.trimmed().isEmpty() ? ConsoleSession::NOBODY : name;
}

} // namespace kuv
