/*
 * Finds the seated members whose account would be overdrawn if their usage ended now. The stations
 * are filtered first, the account table is then read once, and each usage is matched to its record
 * by user name. A failed read logs a warning and gives the same empty result as when nobody owes.
 */
#include "server/web/memberdebts.h"

#include "common/val.h"
#include "server/people/membercredit.h"
#include "server/people/memberrecord.h"
#include "server/stations/pcrow.h"
#include "server/stations/usagecharge.h"

#include <QLoggingCategory>

namespace kuv {

namespace {

Q_LOGGING_CATEGORY(lcMemberDebts, "kuv.web.members")

// The minutes the usage would take off the member's account if it ended now.
double minutesSoFar(const PcRow &station)
{
    // A station for which no charge comes back counts as 0 minutes, which leaves the balance at
    // the time left.
    const std::optional<UsageCharge> charge = chargeUsage(station, ChargeTerms());
    return charge ? charge->usedMinutes : 0;
}

} // namespace

QHash<QString, double> memberDebtsAt(const QSqlDatabase &account, const QList<PcRow> &stations)
{
    QHash<QString, double> debts;
    QList<const PcRow *> memberUsages;
    for (const PcRow &station : stations) {
        if (station.inUse() && station.memberUsage())
            memberUsages.append(&station);
    }
    if (memberUsages.isEmpty())
        return debts;
    QString error;
    const auto members = MemberTable::read(account, QStringLiteral("INITIALTIME > 0"), {}, &error);
    if (!members) {
        qCWarning(lcMemberDebts) << "members not read:" << error;
        return debts;
    }
    // The map points into the list held by `members`, so that list must stay unchanged until the
    // loop below ends.
    QHash<QString, const MemberRecord *> byName;
    for (const MemberRecord &member : *members)
        byName.insert(member.userName, &member);
    for (const PcRow *station : memberUsages) {
        const MemberRecord *member = byName.value(station->member);
        if (!member)
            continue;
        // With 10 minutes left and 25 used so far, the balance is -15.
        const double balance = Val(member->timeLeft.toString()) - minutesSoFar(*station);
        if (const auto owed = MemberCredit::owedMinutes(Val(member->initialTime.toString()), balance))
            debts.insert(station->member, *owed);
    }
    return debts;
}

} // namespace kuv
