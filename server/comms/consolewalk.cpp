#include "server/comms/consolewalk.h"

#include "server/comms/stationaddress.h"
#include "server/core/servercontext.h"
#include "server/core/statustext.h"

#include <QLoggingCategory>

namespace kuv {

Q_LOGGING_CATEGORY(lcConsoleWalk, "kuv.consolewalk")

ConsoleWalk::ConsoleWalk(ServerContext &context, ClientChannel &channel)
    : m_context(context)
    , m_channel(channel)
    , m_tickPaused(*context.tick)
{
    m_channel.setAbortConnectingVisible(true);
}

ConsoleWalk::~ConsoleWalk()
{
    m_context.status->clear();
    m_channel.setAbortConnectingVisible(false);
}

void ConsoleWalk::walk(const WalkCommand &command, WalkScope scope, const QString &selectedName)
{
    QString error;
    const std::optional<QList<StationAddress>> stations = readStationAddresses(m_context.cafe, &error);
    if (!stations) {
        qCWarning(lcConsoleWalk) << "stations not read for the walk:" << error;
        return;
    }
    m_channel.WalkStations(*stations, command, scope, selectedName);
}

} // namespace kuv
