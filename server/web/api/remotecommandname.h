#pragma once

#include "server/comms/remotecommands.h"

#include <QString>

#include <optional>

namespace kuv {

// A remote command as the API names it: a quick-access item, or an entry of the Send Control
// list (by its index).
struct RemoteCommandName {
    const char *name;
    std::optional<QuickCommand> quick;
    int controlIndex = -1;
};

// The command the API calls `name`; nothing for a name it does not know.
std::optional<RemoteCommandName> remoteCommandNamed(const QString &name);

} // namespace kuv
