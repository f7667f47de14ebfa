#pragma once

#include "common/standardoptions.h"

#include <QString>

namespace kuvupgrade {

inline const QString PROGRAM_NAME = QStringLiteral("kuvupgrade");
// The program with the upgrade window (package kuv-console), which kuvupgrade hands a run
// with a display over to.
inline const QString WINDOW_PROGRAM_NAME = QStringLiteral("kuvupgradewindow");

// What kuvupgrade's command line may hold (kuvupgradewindow takes the same), with its usage.
CommandLineShape upgradeCommandLine(const QString &version);

// Whether `folder` holds a café (var.ini). When not, says so on standard error, naming the
// folder: nothing, not even a lock, is left in it.
bool holdsCafe(const QString &folder);

} // namespace kuvupgrade
