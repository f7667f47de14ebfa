#include "server/comms/consolewalk.h"

#include "server/comms/clientchannel.h"
#include "server/comms/stationaddress.h"
#include "server/core/servercontext.h"

#include <QLoggingCategory>

namespace kuv {

Q_LOGGING_CATEGORY(lcConsoleWalk, "kuv.consolewalk")

StationWalk *startConsoleWalk(ServerContext &context, ClientChannel &channel,
                              const WalkCommand &command, WalkScope scope,
                              const QString &selectedName)
{
    if (channel.walkRunning()) {
        qCInfo(lcConsoleWalk) << "a walk over the stations runs already; no second one starts";
        return nullptr;
    }
    QString error;
    const std::optional<QList<StationAddress>> stations = readStationAddresses(context.cafe, &error);
    if (!stations) {
        qCWarning(lcConsoleWalk) << "stations not read for the walk:" << error;
        return nullptr;
    }
    return channel.WalkStations(*stations, command, scope, selectedName);
}

} // namespace kuv
