/*
 * Reads and raises the process's soft RLIMIT_NOFILE and divides what it allows into a connection
 * cap per listener.
 */
#include "server/core/descriptorlimit.h"

#include <QLoggingCategory>

#include <sys/resource.h>

#include <algorithm>
#include <climits>

namespace kuv {

namespace {

Q_LOGGING_CATEGORY(lcDescriptors, "kuv.descriptors")

int asInt(rlim_t value)
{
    return value == RLIM_INFINITY || value > rlim_t(INT_MAX) ? INT_MAX : int(value);
}

} // namespace

int DescriptorLimit::current()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    return asInt(limit.rlim_cur);
}

int DescriptorLimit::raise()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return current();
    if (limit.rlim_cur != limit.rlim_max) {
        const rlim_t before = limit.rlim_cur;
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            qCWarning(lcDescriptors) << "descriptor limit stays" << asInt(before);
    }
    // Read again from the system, so a refused setrlimit gives the limit still in force.
    return current();
}

int DescriptorLimit::connectionsPerListener(int limit, int wanted)
{
    // A limit below RESERVED counts as RESERVED, so the share never goes negative; 65536 gives
    // (65536 - 256) / 3 = 21760.
    const int share = (std::max(limit, RESERVED) - RESERVED) / LISTENERS;
    return std::clamp(share, 16, wanted);
}

} // namespace kuv
