#include "server/web/api/stationjson.h"

#include "server/stations/pcrow.h"
#include "server/stations/pctable.h"
#include "server/stations/stationlinks.h"
#include "server/web/api/stationattention.h"

#include <QJsonValue>

namespace kuv {

namespace {

QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The link's fields: `link`, `link_reason`, `shows`, `last_heard`, `clock_offset_seconds`.
void addLink(QJsonObject &station, const StationLink &link)
{
    station.insert(QStringLiteral("link"), StationLink::stateText(link.state));
    station.insert(QStringLiteral("link_reason"), orNull(StationLink::reasonText(link.reason)));
    station.insert(QStringLiteral("shows"),
                   link.shows ? QJsonValue(StationStateReport::showsText(*link.shows))
                              : QJsonValue(QJsonValue::Null));
    station.insert(QStringLiteral("last_heard"),
                   link.lastHeard.isValid() ? QJsonValue(link.lastHeard.toString(Qt::ISODate))
                                            : QJsonValue(QJsonValue::Null));
    station.insert(QStringLiteral("clock_offset_seconds"),
                   link.clockOffsetSeconds ? QJsonValue(*link.clockOffsetSeconds)
                                           : QJsonValue(QJsonValue::Null));
}

} // namespace

QJsonObject stationJson(const PcRow &row, const StationLinks *links, const StationAttention &attention)
{
    const QJsonValue start = row.inUse()
        ? QJsonValue(row.start.toString(Qt::ISODate))
        : QJsonValue(QJsonValue::Null);
    QJsonObject station{
        {QStringLiteral("pcno"), row.pcNo.trimmed()},
        {QStringLiteral("ip"), row.ip.trimmed()},
        {QStringLiteral("status"), row.status.trimmed()},
        {QStringLiteral("member"), row.member.trimmed()},
        {QStringLiteral("start"), start},
        {QStringLiteral("paused"), row.paused()},
        {QStringLiteral("rate_per_hour"), row.ratePerHour.toDouble()},
        {QStringLiteral("used_minutes"), row.used},
        {QStringLiteral("remaining_minutes"), row.remain},
        {QStringLiteral("initial_minutes"), row.setMin},
        {QStringLiteral("free_minutes"), row.freeMin},
        {QStringLiteral("pause_minutes"), row.pauseMin},
        {QStringLiteral("advance_payment"), row.advPay.toDouble()},
        {QStringLiteral("current_bill"), attention.currentBill
                                             ? QJsonValue(attention.currentBill->toDouble())
                                             : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("calling"), attention.calling},
        {QStringLiteral("ending_soon"), attention.endingSoon},
        {QStringLiteral("open_ended"), attention.openEnded},
        {QStringLiteral("owed"), attention.owed.toDouble()},
    };
    addLink(station, links ? links->link(row.ip) : StationLink());
    return station;
}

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
