#include "server/web/api/stationattention.h"

#include "server/billing/othercharges.h"
#include "server/billing/unpaidusage.h"
#include "server/core/globalvariables.h"
#include "server/core/servercontext.h"
#include "server/core/stationcalls.h"
#include "server/stations/pcrow.h"
#include "server/stations/stationoperations.h"

namespace kuv {

namespace {

// A missing, empty or unreadable variable keeps the default; 0 turns the mark off.
double endingSoonMinutesOf(const QSqlDatabase &cafe)
{
    const std::optional<QString> text =
        GlobalVariables::read(cafe, StationAttentionReader::ENDING_SOON_VARIABLE);
    bool ok = false;
    const double minutes = text ? text->trimmed().toDouble(&ok) : 0;
    return ok && minutes >= 0 ? minutes : StationAttentionReader::DEFAULT_ENDING_SOON_MINUTES;
}

// Amounts are summed as money, so the board never shows binary noise like 21.380000000000003.
Money plusAmount(Money sum, double amount)
{
    const std::optional<Money> part = Money::fromDouble(amount);
    const std::optional<Money> total = part ? sum.plus(*part) : std::nullopt;
    return total.value_or(sum);
}

} // namespace

StationAttentionReader::StationAttentionReader(const ServerContext &context)
    : m_context(context)
    , m_endingSoonMinutes(endingSoonMinutesOf(context.cafe))
{
}

StationAttention StationAttentionReader::of(const PcRow &row) const
{
    StationAttention attention;
    attention.calling = m_context.calls && m_context.calls->isCalling(row.pcNo);
    attention.openEnded = row.inUse() && row.setMin >= StationOperations::OPEN_TIME_MINUTES;
    attention.endingSoon = row.inUse() && !attention.openEnded && m_endingSoonMinutes > 0
        && row.remain <= m_endingSoonMinutes;
    if (!row.inUse())
        attention.owed = owedBy(row.pcNo);
    return attention;
}

Money StationAttentionReader::owedBy(const QString &pcNo) const
{
    Money owed;
    if (const auto usage = UnpaidUsageRecords::read(m_context.cafe, pcNo)) {
        for (const UnpaidUsage &record : *usage)
            owed = plusAmount(owed, record.amount);
    }
    if (const auto charges = OtherCharges::readOpen(m_context.cafe, pcNo)) {
        for (const OtherCharge &charge : *charges)
            owed = plusAmount(owed, charge.amount);
    }
    return owed;
}

} // namespace kuv
