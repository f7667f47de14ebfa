#pragma once

#include "server/comms/clientchannel.h"
#include "server/core/ticktimer.h"

#include <QString>

namespace kuv {

struct ServerContext;

// The frame of a console operation that walks over the stations (Send Control, Send
// Setting): while it lives the tick is off and "Abort Connecting" is shown, which the console
// also reads as "a walk runs" and so locks its tabs and send buttons; at its end the status
// bar is cleared, the button hidden and the tick switched on again.
class ConsoleWalk
{
public:
    ConsoleWalk(ServerContext &context, ClientChannel &channel);
    ~ConsoleWalk();
    ConsoleWalk(const ConsoleWalk &) = delete;
    ConsoleWalk &operator=(const ConsoleWalk &) = delete;

    // Walks the PC table as it is now, in its stored order.
    void walk(const WalkCommand &command, WalkScope scope, const QString &selectedName);

private:
    ServerContext &m_context;
    ClientChannel &m_channel;
    TickPause m_tickPaused;
};

} // namespace kuv
