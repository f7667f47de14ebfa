#pragma once

#include <QString>

namespace kuv {

class RemoteCommands;
class StationOperations;
struct ServerContext;

// What the administration API works with: the server's long-lived services, handed in by
// the one place that makes the web listener, so they can be wired to another owner there.
struct AdminApiServices {
    ServerContext &context;
    StationOperations &stations;
    // The remote commands; none where the server has no command channel.
    RemoteCommands *commands = nullptr;
};

} // namespace kuv
