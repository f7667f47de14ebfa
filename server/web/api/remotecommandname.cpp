/*
 * Translates the command names used in API paths or bodies into the console's own commands,
 * through one fixed table.
 */
#include "server/web/api/remotecommandname.h"

namespace kuv {

namespace {

// A row sets either `quick` or `controlText`, not both. `name` is passed on as a bare pointer, so
// it has to be a string literal.
struct KnownName {
    const char *name;
    std::optional<QuickCommand> quick;
    const char *controlText;
};

const KnownName NAMES[] = {
    {"shutdown", QuickCommand::Shutdown, nullptr},
    {"restart", QuickCommand::Restart, nullptr},
    {"refresh", QuickCommand::Refresh, nullptr},
    {"enable-login", QuickCommand::EnableLogin, nullptr},
    {"freeze", std::nullopt, "Freeze client computer"},
    {"unfreeze", std::nullopt, "UnFreeze client computer"},
    {"restart-program", std::nullopt, "Restart client program"},
    {"start-program", std::nullopt, "Start client program"},
};

// The text must equal the list's entry letter for letter, capitals included; -1 means that the
// list has no such entry.
int controlIndex(const char *text)
{
    const QList<ControlEntry> &entries = controlEntries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).listText == QLatin1String(text))
            return int(i);
    }
    return -1;
}

} // namespace

std::optional<RemoteCommandName> remoteCommandNamed(const QString &name)
{
    for (const KnownName &known : NAMES) {
        // A quick command gets index -1, so callers should look at `quick` before the index.
        if (name == QLatin1String(known.name))
            return RemoteCommandName{known.name, known.quick,
                                     known.quick ? -1 : controlIndex(known.controlText)};
    }
    return std::nullopt;
}

} // namespace kuv
