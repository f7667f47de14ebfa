#pragma once

#include "server/comms/stationwalk.h"

#include <QString>

namespace kuv {

class ClientChannel;
struct ServerContext;

// Starts a console walk (Send Control, Send Setting, Send Message) over the PC table as it is
// now, in its stored order, and returns it at once. Null, and nothing started, when the
// table cannot be read or another walk runs.
StationWalk *startConsoleWalk(ServerContext &context, ClientChannel &channel,
                              const WalkCommand &command, WalkScope scope,
                              const QString &selectedName);

} // namespace kuv
