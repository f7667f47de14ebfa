/*
 * Works out what a shift's drawer should hold. Each cash record is counted as a bill or a ticket
 * sale and its money added to the running figures; the expected cash follows from the float and
 * those sums. Every addition is checked, and one that leaves the range of money gives up the whole
 * result.
 */
#include "server/shifts/shift.h"

#include "server/tickets/ticketbatch.h"

namespace kuv {

namespace {

// Adds `amount` to `sum`; false when it leaves the range.
bool add(Money &sum, Money amount)
{
    const std::optional<Money> total = sum.plus(amount);
    if (!total)
        return false;
    sum = *total;
    return true;
}

bool countCash(ShiftFigures &figures, const ShiftCashEntry &entry)
{
    if (entry.isTicketSale()) {
        ++figures.ticketSales;
        if (!add(figures.ticketsTotal, entry.total))
            return false;
    } else {
        ++figures.bills;
        if (!add(figures.billsTotal, entry.total))
            return false;
    }
    // A bill of 100 with 60 received has change -40: 60 goes to cashTaken and 40 to balanceOwed,
    // while changeGiven stays as it was.
    const bool owing = entry.change < Money();
    const std::optional<Money> owed = owing ? Money().minus(entry.change) : Money();
    return owed && add(figures.cashTaken, entry.received)
           && add(owing ? figures.balanceOwed : figures.changeGiven, owing ? *owed : entry.change);
}

} // namespace

bool ShiftCashEntry::isTicketSale() const
{
    // A ticket sale is known by its station text, which begins with the reference made for an
    // empty text.
    return pcNo.startsWith(ticketSaleReference(QString()));
}

std::optional<Money> ShiftAccount::difference() const
{
    if (!shift.counted)
        return std::nullopt;
    // Below 0 when cash is short: 740 counted against 750 expected gives -10.
    return shift.counted->minus(figures.expected);
}

std::optional<ShiftFigures> shiftFigures(const Shift &shift, const QList<ShiftCashEntry> &cash,
                                         const QList<ShiftCharge> &charges)
{
    ShiftFigures figures;
    for (const ShiftCashEntry &entry : cash) {
        if (!countCash(figures, entry))
            return std::nullopt;
    }
    // These charges are counted and summed but do not enter the expected cash.
    for (const ShiftCharge &charge : charges) {
        ++figures.otherCharges;
        if (!add(figures.otherChargesTotal, charge.amount))
            return std::nullopt;
    }
    // A float of 500, 300 taken and 50 given back make 750 expected.
    const std::optional<Money> takenIn = shift.openingFloat.plus(figures.cashTaken);
    const std::optional<Money> expected = takenIn ? takenIn->minus(figures.changeGiven) : std::nullopt;
    if (!expected)
        return std::nullopt;
    figures.expected = *expected;
    figures.carriedIn = shift.carriedIn;
    return figures;
}

} // namespace kuv
