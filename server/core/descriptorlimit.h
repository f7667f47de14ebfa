#pragma once

namespace kuv {

// The process's limit of open descriptors. Every connection of the listeners takes one, and
// a listener out of them cannot accept: the server raises its soft limit to the hard one at
// start (the packaged unit sets 65536), and its listeners take their caps from what it got.
struct DescriptorLimit {
    // Descriptors kept back for everything but the listeners' connections: the databases,
    // the command socket, report jobs, hash workers, files being sent, a reload.
    static constexpr int RESERVED = 256;
    static constexpr int LISTENERS = 3;

    // Raises the soft limit as far as the hard one allows; the soft limit in force after.
    static int raise();
    static int current();
    // The connections each listener may hold under `limit`, at most `wanted`.
    static int connectionsPerListener(int limit, int wanted);
};

} // namespace kuv
