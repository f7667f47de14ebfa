#include "server/web/api/stationattention.h"

#include "server/billing/billarithmetic.h"
#include "server/billing/othercharges.h"
#include "server/billing/unpaidusage.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/globalvariables.h"
#include "server/core/servercontext.h"
#include "server/core/stationcalls.h"
#include "server/stations/currentbill.h"
#include "server/stations/pcrow.h"
#include "server/stations/stationglance.h"
#include "server/stations/stationoperations.h"
#include "server/stations/zones.h"

namespace kuv {

namespace {

// The same records the bill reads: usage records not paid (a member's are paid with the
// account) and charges not paid.
std::optional<QSet<QString>> stationsWithUnpaid(const QSqlDatabase &cafe)
{
    auto query = runQuery(cafe, QStringLiteral("SELECT PCNO FROM ACCOUNTING WHERE PAID = 0 AND MEMBERFLAG = 0 "
                                               "UNION SELECT PCNO FROM BILLOTHERS WHERE PAID = 0"));
    if (!query)
        return std::nullopt;
    QSet<QString> stations;
    while (query->next())
        stations.insert(query->value(0).toString());
    return stations;
}

} // namespace

StationAttentionReader::StationAttentionReader(const ServerContext &context)
    : m_context(context)
    , m_endingSoonMinutes(endingSoonMinutesOf(context.cafe))
    , m_terms(ChargeTerms::read(context.cafe))
    , m_withUnpaid(stationsWithUnpaid(context.cafe))
    // A café whose zones cannot be read lists every station in none.
    , m_zones(Zones::stationZoneNames(context.cafe).valueOr({}))
{
}

StationAttention StationAttentionReader::of(const PcRow &row) const
{
    StationAttention attention;
    attention.calling = m_context.calls && m_context.calls->isCalling(row.pcNo);
    attention.zone = m_zones.value(row.pcNo.trimmed());
    attention.currentBill = currentBill(row, termsOf(row, attention.zone));
    attention.openEnded = row.inUse() && row.setMin >= StationOperations::OPEN_TIME_MINUTES;
    attention.endingSoon = endingSoon(row, m_endingSoonMinutes);
    if (!row.inUse() && (!m_withUnpaid || m_withUnpaid->contains(row.pcNo)))
        attention.owed = owedBy(row.pcNo);
    return attention;
}

// Only a station in a zone can have terms of its own, the same for every station of that
// zone: each zone's are read once per reader.
const ChargeTerms &StationAttentionReader::termsOf(const PcRow &row, const QString &zone) const
{
    if (zone.isEmpty())
        return m_terms;
    auto kept = m_zoneTerms.find(zone);
    if (kept == m_zoneTerms.end())
        kept = m_zoneTerms.insert(zone, m_terms.forStation(m_context.cafe, row.id));
    return *kept;
}

// The bill's own sums: each list's running whole total, then the two together.
Money StationAttentionReader::owedBy(const QString &pcNo) const
{
    QList<Money> usage;
    for (const UnpaidUsage &record : UnpaidUsageRecords::read(m_context.cafe, pcNo).value_or(QList<UnpaidUsage>()))
        usage.append(record.amount);
    QList<Money> charges;
    for (const OtherCharge &charge : OtherCharges::readOpen(m_context.cafe, pcNo).value_or(QList<OtherCharge>()))
        charges.append(charge.amount);
    const std::optional<Money> usageTotal = BillArithmetic::runningWholeTotal(usage);
    const std::optional<Money> chargesTotal = BillArithmetic::runningWholeTotal(charges);
    const std::optional<Money> owed =
        usageTotal && chargesTotal ? usageTotal->plus(*chargesTotal) : std::nullopt;
    return owed.value_or(Money());
}

} // namespace kuv
