#include "server/web/api/stationjson.h"

#include "server/stations/currentbill.h"
#include "server/stations/pcrow.h"
#include "server/stations/pctable.h"
#include "server/stations/stationlinks.h"
#include "server/web/api/stationattention.h"

#include <QJsonValue>

namespace kuv {

namespace {

std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> isoText(const QDateTime &moment, bool present)
{
    return present ? std::optional<QString>(moment.toString(Qt::ISODate)) : std::nullopt;
}

// Gathers fields into a QJsonObject.
struct ObjectSink {
    QJsonObject object;

    void field(QLatin1StringView key, double number) { object.insert(key, number); }
    void field(QLatin1StringView key, bool truth) { object.insert(key, truth); }
    void field(QLatin1StringView key, const QString &text) { object.insert(key, text); }
    void field(QLatin1StringView key, std::nullopt_t) { object.insert(key, QJsonValue(QJsonValue::Null)); }
    template<typename T>
    void field(QLatin1StringView key, const std::optional<T> &value)
    {
        if (value)
            field(key, *value);
        else
            field(key, std::nullopt);
    }
};

// A station's fields in the order of their keys, as a QJsonObject keeps them, so the list
// written straight out is the same bytes as the objects.
template<typename Sink>
void writeFields(Sink &sink, const PcRow &row, const StationLinks *links, const StationAttention &attention)
{
    const StationLink link = links ? links->link(row.ip) : StationLink();
    using L = QLatin1StringView;
    sink.field(L("advance_payment"), row.advPay);
    sink.field(L("calling"), attention.calling);
    sink.field(L("clock_offset_seconds"),
               link.clockOffsetSeconds ? std::optional<double>(double(*link.clockOffsetSeconds)) : std::nullopt);
    sink.field(L("current_bill"), currentBill(row));
    sink.field(L("ending_soon"), attention.endingSoon);
    sink.field(L("free_minutes"), row.freeMin);
    sink.field(L("initial_minutes"), row.setMin);
    sink.field(L("ip"), row.ip.trimmed());
    sink.field(L("last_heard"), isoText(link.lastHeard, link.lastHeard.isValid()));
    sink.field(L("link"), StationLink::stateText(link.state));
    sink.field(L("link_reason"), unlessEmpty(StationLink::reasonText(link.reason)));
    sink.field(L("member"), row.member.trimmed());
    sink.field(L("open_ended"), attention.openEnded);
    sink.field(L("owed"), attention.owed.toDouble());
    sink.field(L("pause_minutes"), row.pauseMin);
    sink.field(L("paused"), row.paused());
    sink.field(L("pcno"), row.pcNo.trimmed());
    sink.field(L("rate_per_hour"), row.ratePerHour);
    sink.field(L("remaining_minutes"), row.remain);
    sink.field(L("shows"), link.shows ? std::optional<QString>(StationStateReport::showsText(*link.shows)) : std::nullopt);
    sink.field(L("start"), isoText(row.start, row.inUse()));
    sink.field(L("status"), row.status.trimmed());
    sink.field(L("used_minutes"), row.used);
}

} // namespace

QJsonObject stationJson(const PcRow &row, const StationLinks *links, const StationAttention &attention)
{
    ObjectSink sink;
    writeFields(sink, row, links, attention);
    return sink.object;
}

void writeStationJson(CompactJson &out, const PcRow &row, const StationLinks *links,
                      const StationAttention &attention)
{
    out.beginObject();
    writeFields(out, row, links, attention);
    out.endObject();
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
