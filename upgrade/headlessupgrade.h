#pragma once

#include <QString>
#include <QTextStream>

class Clock;

namespace kuvupgrade {

// "kuvupgrade --run": the upgrade without a window. Prints the database, the backup copy
// and every step on out and ends with "KUV DATABASE Upgrade DONE"; what went wrong goes to
// err. Returns the program's exit status (upgradeexitcode.h).
int runHeadlessUpgrade(const QString &programFolder, const QString &developmentFolder,
                       const Clock &clock, QTextStream &out, QTextStream &err);

} // namespace kuvupgrade
