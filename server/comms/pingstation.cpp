#include "server/comms/pingstation.h"

#include "server/core/activitylog.h"
#include "server/core/servercontext.h"
#include "server/stations/pctable.h"
#include "server/stations/stationslog.h"
#include "server/stations/stationstatus.h"

#include <QTimer>

namespace kuv {

namespace {

std::optional<QString> markStation(ServerContext &context, qint64 stationId, const QString &pcNo,
                                   bool answered)
{
    const QString status = answered ? StationStatus::ALIVE : StationStatus::DEAD;
    context.log->LogWindow(QStringLiteral("Pinging computer -> ") + pcNo + QLatin1Char(' ') + status);
    if (const Result<void> written = PcTable::update(context.cafe, stationId, {{PcColumn::STATUS, status}});
        !written) {
        qCWarning(lcStations) << "ping: status not written:" << written.error();
        return std::nullopt;
    }
    return status;
}

} // namespace

void PingStation(ServerContext &context, qint64 stationId, QObject *owner,
                 std::function<void(const std::optional<QString> &status)> done, int timeoutMs)
{
    const Result<PcRow> station = PcTable::read(context.cafe, stationId);
    if (!station) {
        qCWarning(lcStations) << "ping: station not read:" << station.error();
        QTimer::singleShot(0, owner, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    auto *echo = new Ping::Echo(station->ip.trimmed(), timeoutMs, owner);
    const auto marked = [&context, stationId, pcNo = station->pcNo, echo,
                         done = std::move(done)](bool answered) {
        echo->deleteLater();
        done(markStation(context, stationId, pcNo, answered));
    };
    QObject::connect(echo, &Ping::Echo::finished, owner, marked);
}

} // namespace kuv
