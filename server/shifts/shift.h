#pragma once

#include "common/money.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kuv {

// One cash record a shift counts: a saved bill or a ticket sale (CASH row).
struct ShiftCashEntry {
    qint64 id = 0;
    QString pcNo;
    QDateTime start; // when the bill was saved or the ticket sold
    QString admin;
    Money total;
    Money received; // CASHRECV: the cash handed over, advance payment included
    Money change;   // CHANGE: change given, or, negative, a balance left unpaid

    bool isTicketSale() const;
};

// One other charge a shift counts: a paid BILLOTHERS row. Its cash came in with its bill.
struct ShiftCharge {
    QString pcNo;
    QString admin;
    QString description;
    Money amount;
};

// What a shift's drawer should hold, worked out from its float and its cash records.
struct ShiftFigures {
    int bills = 0;
    Money billsTotal;
    int ticketSales = 0;
    Money ticketsTotal;
    int otherCharges = 0;
    Money otherChargesTotal; // informational: paid inside the bills above
    Money cashTaken;   // every CASHRECV
    Money changeGiven; // every positive CHANGE; a balance left owing gives no cash back
    Money balanceOwed; // every negative CHANGE, as a positive amount
    Money expected;    // float + cash taken - change given
    // Records saved while no shift was open, which this shift took over.
    int carriedIn = 0;
};

// A shift of the counter, open or closed.
struct Shift {
    qint64 id = 0;
    QString admin;
    QDateTime opened;
    QDateTime closed; // invalid while the shift is open
    QString closedBy;
    Money openingFloat;
    std::optional<Money> counted; // only once closed
    int carriedIn = 0; // cash records saved while no shift was open, waiting when it opened

    bool isOpen() const { return !closed.isValid(); }
};

// A shift with everything it counts.
struct ShiftAccount {
    Shift shift;
    QList<ShiftCashEntry> cash;
    QList<ShiftCharge> charges;
    ShiftFigures figures;

    // counted - expected; nothing while the shift is open.
    std::optional<Money> difference() const;
};

// Works out the figures of a shift from its float and what it counts. Nothing when a sum
// leaves the range of money.
std::optional<ShiftFigures> shiftFigures(const Shift &shift, const QList<ShiftCashEntry> &cash,
                                         const QList<ShiftCharge> &charges);

} // namespace kuv
