#pragma once

#include <QString>

namespace kuv {

class RemoteCommands;
class StationLinks;
class StationOperations;
class StationWaker;
struct ServerContext;

// What the administration API works with: the server's long-lived services, handed in by
// the one place that makes the web listener, so they can be wired to another owner there.
struct AdminApiServices {
    ServerContext &context;
    StationOperations &stations;
    // The remote commands; none where the server has no command channel.
    RemoteCommands *commands = nullptr;
    // What each station was last heard to show; none where nobody listens to the stations.
    const StationLinks *links = nullptr;
    // Wakes switched-off stations; none where the server has no command channel.
    StationWaker *waker = nullptr;
};

} // namespace kuv
