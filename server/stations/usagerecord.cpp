#include "server/stations/usagerecord.h"

#include "common/rounding.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/stations/clearstation.h"
#include "server/stations/stationslog.h"
#include "server/stations/stationstatus.h"
#include "server/stations/usagecharge.h"
#include "server/tickets/tickettable.h"

#include <memory>

namespace kuv {

namespace {

// A ticket's usage was paid when the ticket was sold: its record carries no amount and is
// paid, so the money is counted once, at the sale.
bool insertRecord(const QSqlDatabase &cafe, const PcRow &row, const UsageCharge &charge,
                  const UsageRecordTerms &terms, bool ticket, QString *error)
{
    const Money amount = ticket ? Money() : charge.amount;
    const bool paid = ticket || terms.billPaid == BillPaid::Yes;
    return succeeded(runStatement(
        cafe,
        QStringLiteral("INSERT INTO ACCOUNTING (PCNO, MEMBERFLAG, MEMBER, START, FREEMIN, "
                       "PAUSEMIN, USEDMINS, RATEPERHOUR, RATEPERMINS, AMOUNT, ADMIN, PAID, "
                       "RATENOTE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {row.pcNo, row.memberFlag, row.member, pcDateTimeValue(row.start), row.freeMin,
         row.pauseMin, charge.usedMinutes, row.ratePerHour.toDouble(),
         ratePerMinuteColumn(charge), amount.toDouble(), terms.admin, paid ? 1 : 0,
         charge.mixedRate ? QVariant(UsageCharge::MIXED) : QVariant(QMetaType(QMetaType::QString))}), error);
}

// Members without a time limit (INITIALTIME 0) keep their TIMELEFT.
bool deductMemberMinutes(const QSqlDatabase &account, const QString &userName, double minutes,
                         QString *error)
{
    return succeeded(runStatement(account,
                                  QStringLiteral("UPDATE MEMBERS SET TIMELEFT = TIMELEFT - ? "
                                                 "WHERE USERNAME = ? AND INITIALTIME > 0"),
                                  {minutes, userName}), error);
}

bool sameDatabase(const QSqlDatabase &a, const QSqlDatabase &b)
{
    return a.connectionName() == b.connectionName();
}

bool commitBoth(SqlTransaction &cafe, SqlTransaction *account, QString *error)
{
    if (!cafe.commit()) {
        if (error)
            *error = cafe.error();
        return false;
    }
    // NOTE: the café's commit comes first: the usage record and the cleared station are what
    // the bill rests on. A member database that refuses its commit now keeps its minutes,
    // which is written down here for the administrator to correct.
    if (account && !account->commit()) {
        qCWarning(lcStations) << "usage record written, member minutes not deducted:"
                              << account->error();
    }
    return true;
}

// Whether the usage is a prepaid ticket's; nothing with *error set when that cannot be read.
std::optional<bool> ticketUsage(const QSqlDatabase &cafe, const PcRow &row, QString *error)
{
    if (!row.memberUsage())
        return false;
    return TicketTable::holds(cafe, row.member, error);
}

// A ticket whose usage ends uncharged is free again, with its minutes.
bool releaseTicket(const QSqlDatabase &cafe, const PcRow &row, QString *error)
{
    const std::optional<bool> ticket = ticketUsage(cafe, row, error);
    return ticket && (!*ticket || TicketTable::endUsage(cafe, row.member, 0, error));
}

// Nothing to charge: the station is cleared with "STOP", together with the settlement when
// there is one.
UsageRecordOutcome clearUncharged(const QSqlDatabase &cafe, const PcRow &row,
                                  const UsageRecordTerms &terms, QString *error)
{
    SqlTransaction transaction(cafe);
    if (!transaction.isActive()) {
        if (error)
            *error = transaction.error();
        return UsageRecordOutcome::Failed;
    }
    if ((row.inUse() && !ClearStation(cafe, row.id, StationStatus::STOP, error))
        || !releaseTicket(cafe, row, error)
        || (terms.settlement && !terms.settlement(cafe, error)))
        return UsageRecordOutcome::Failed;
    if (!transaction.commit()) {
        if (error)
            *error = transaction.error();
        return UsageRecordOutcome::Failed;
    }
    return UsageRecordOutcome::NotChargeable;
}

} // namespace

UsageRecordOutcome writeUsageRecord(const QSqlDatabase &cafe, const QSqlDatabase &account,
                                    const PcRow &row, const QString &status,
                                    const UsageRecordTerms &terms, QString *error)
{
    const std::optional<UsageCharge> charge = chargeUsage(row, terms.charge);
    if (!charge)
        return clearUncharged(cafe, row, terms, error);

    SqlTransaction cafeTransaction(cafe);
    std::unique_ptr<SqlTransaction> accountTransaction;
    const std::optional<bool> ticket = ticketUsage(cafe, row, error);
    if (!ticket)
        return UsageRecordOutcome::Failed;
    const bool member = row.memberUsage() && !*ticket;
    if (member && !sameDatabase(cafe, account))
        accountTransaction = std::make_unique<SqlTransaction>(account);
    if (!cafeTransaction.isActive() || (accountTransaction && !accountTransaction->isActive())) {
        if (error)
            *error = cafeTransaction.isActive() ? accountTransaction->error() : cafeTransaction.error();
        return UsageRecordOutcome::Failed;
    }

    if (!insertRecord(cafe, row, *charge, terms, *ticket, error)
        || (terms.settlement && !terms.settlement(cafe, error))
        || (member && !deductMemberMinutes(account, row.member, charge->usedMinutes, error))
        || (*ticket && !TicketTable::endUsage(cafe, row.member, charge->usedMinutes, error))
        || !ClearStation(cafe, row.id, status, error)
        || !commitBoth(cafeTransaction, accountTransaction.get(), error))
        return UsageRecordOutcome::Failed;
    return UsageRecordOutcome::Written;
}

} // namespace kuv
