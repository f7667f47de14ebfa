/*
 * Turns a station's row, its link and its attention into the JSON the API sends, and finds the
 * station a request names. stationFields is the one place where keys and values are set;
 * stationJson copies its result into an object, so both forms carry the same fields.
 */
#include "server/web/api/stationjson.h"

#include "server/stations/currentbill.h"
#include "server/stations/pcrow.h"
#include "server/stations/pctable.h"
#include "server/stations/stationlinks.h"
#include "server/web/api/stationattention.h"

#include <QJsonValue>

namespace kuv {

namespace {

// An empty text becomes null, so a client can test for a missing reason directly.
QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

// In the order of their keys, as a QJsonObject keeps them.
JsonFields stationFields(const PcRow &row, const StationLinks *links, const StationAttention &attention)
{
    // Without links, or for what a link has not reported, the default values stand, and the
    // optional ones among them go out as null below.
    const StationLink link = links ? links->link(row.ip) : StationLink();
    const std::optional<double> bill = currentBill(row);
    // A new field must go in at its sorted place, not at the end. The order is by character code:
    // "pause_minutes" comes before "paused" because '_' sorts before 'd'.
    return JsonFields{
        {QLatin1StringView("advance_payment"), row.advPay},
        {QLatin1StringView("calling"), attention.calling},
        {QLatin1StringView("clock_offset_seconds"),
         link.clockOffsetSeconds ? QJsonValue(*link.clockOffsetSeconds) : QJsonValue(QJsonValue::Null)},
        {QLatin1StringView("current_bill"), bill ? QJsonValue(*bill) : QJsonValue(QJsonValue::Null)},
        {QLatin1StringView("ending_soon"), attention.endingSoon},
        {QLatin1StringView("free_minutes"), row.freeMin},
        {QLatin1StringView("initial_minutes"), row.setMin},
        {QLatin1StringView("ip"), row.ip.trimmed()},
        {QLatin1StringView("last_heard"),
         link.lastHeard.isValid() ? QJsonValue(link.lastHeard.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null)},
        {QLatin1StringView("link"), StationLink::stateText(link.state)},
        {QLatin1StringView("link_reason"), orNull(StationLink::reasonText(link.reason))},
        {QLatin1StringView("member"), row.member.trimmed()},
        {QLatin1StringView("open_ended"), attention.openEnded},
        {QLatin1StringView("owed"), attention.owed.toDouble()},
        {QLatin1StringView("pause_minutes"), row.pauseMin},
        {QLatin1StringView("paused"), row.paused()},
        {QLatin1StringView("pcno"), row.pcNo.trimmed()},
        {QLatin1StringView("rate_per_hour"), row.ratePerHour},
        {QLatin1StringView("remaining_minutes"), row.remain},
        {QLatin1StringView("shows"),
         link.shows ? QJsonValue(StationStateReport::showsText(*link.shows)) : QJsonValue(QJsonValue::Null)},
        {QLatin1StringView("start"), row.inUse() ? QJsonValue(row.start.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null)},
        {QLatin1StringView("status"), row.status.trimmed()},
        {QLatin1StringView("used_minutes"), row.used},
    };
}

QJsonObject stationJson(const PcRow &row, const StationLinks *links, const StationAttention &attention)
{
    QJsonObject station;
    for (const auto &[key, value] : stationFields(row, links, attention))
        station.insert(key, value);
    return station;
}

// Reads the whole table on each call and searches the rows. A blank name is turned away before the
// search, so it cannot match a row whose own name is blank.
std::optional<PcRow> stationNamed(const QSqlDatabase &cafe, const QString &name)
{
    const Result<QList<PcRow>> rows = PcTable::readAll(cafe, PcOrder::ByPcNo);
    if (!rows || name.trimmed().isEmpty())
        return std::nullopt;
    return PcTable::findByPcNo(*rows, name);
}

HttpResponse noStation(const QString &name)
{
    return HttpResponse::error(404, QStringLiteral("There is no station named \"%1\".").arg(name));
}

} // namespace kuv
