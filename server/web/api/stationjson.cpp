#include "server/web/api/stationjson.h"

#include "server/stations/currentbill.h"
#include "server/stations/pcrow.h"
#include "server/stations/pctable.h"
#include "server/web/api/stationattention.h"

#include <QJsonValue>

namespace kuv {

QJsonObject stationJson(const PcRow &row, const StationAttention &attention)
{
    const QJsonValue start = row.inUse()
        ? QJsonValue(row.start.toString(Qt::ISODate))
        : QJsonValue(QJsonValue::Null);
    const std::optional<double> bill = currentBill(row);
    return QJsonObject{
        {QStringLiteral("pcno"), row.pcNo.trimmed()},
        {QStringLiteral("ip"), row.ip.trimmed()},
        {QStringLiteral("status"), row.status.trimmed()},
        {QStringLiteral("member"), row.member.trimmed()},
        {QStringLiteral("start"), start},
        {QStringLiteral("paused"), row.paused()},
        {QStringLiteral("rate_per_hour"), row.ratePerHour},
        {QStringLiteral("used_minutes"), row.used},
        {QStringLiteral("remaining_minutes"), row.remain},
        {QStringLiteral("initial_minutes"), row.setMin},
        {QStringLiteral("free_minutes"), row.freeMin},
        {QStringLiteral("pause_minutes"), row.pauseMin},
        {QStringLiteral("advance_payment"), row.advPay},
        {QStringLiteral("current_bill"), bill ? QJsonValue(*bill) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("calling"), attention.calling},
        {QStringLiteral("ending_soon"), attention.endingSoon},
        {QStringLiteral("open_ended"), attention.openEnded},
        {QStringLiteral("owed"), attention.owed.toDouble()},
    };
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
