#pragma once

#include <QString>

class ctlReg;

namespace kuv {

// Starting the server program with the machine: the autorun entry "ZopServerMorvi" in the
// registry store's Run key, and for Linux desktops an XDG autostart entry written alongside
// it (kuv-server.desktop).
namespace Autorun {

inline const QString RUN_KEY = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
inline const QString ENTRY_NAME = QStringLiteral("ZopServerMorvi");
inline const QString PROGRAM_NAME = QStringLiteral("kuv");
inline const QString DESKTOP_FILE_NAME = QStringLiteral("kuv-server.desktop");

// $XDG_CONFIG_HOME/autostart (by default ~/.config/autostart).
QString defaultAutostartFolder();

// The desktop entry that starts program; empty when the path cannot be written in one
// (it holds a control character such as a line break).
QString desktopEntry(const QString &program);

} // namespace Autorun

enum class AutorunResult {
    AlreadyRegistered, // an entry named "ZopServerMorvi" exists; nothing was touched
    Registered,        // the entry was written now
    NotWritten,        // the registry store could not be written; the program won't autostart
};

// Registers the program to start with the machine unless an entry is already there: a value
// whose name, trimmed, is exactly "ZopServerMorvi" stops it, even when it names another
// folder. Otherwise writes "ZopServerMorvi" := programFolder + "/kuv" (the executable) and,
// when autostartFolder is not empty, a kuv-server.desktop there that starts the same
// executable, unless such a file exists already. Failures are silent, as for every
// registry write.
AutorunResult RunAsService(ctlReg &registry, const QString &programFolder,
                           const QString &autostartFolder = QString());

} // namespace kuv
