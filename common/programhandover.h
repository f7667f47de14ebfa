#pragma once

#include <QString>

// A program whose windows live in another program (kuv and kuvconsole, kuvupgrade and
// kuvupgradewindow), so that the program without windows loads no widget library: it hands
// a run with windows over to the other one in the same process.
namespace ProgramHandover {

// Where the program `name` is: beside `ownFolder` (a build folder), or in the packages'
// libexec folder (lib/kuv beside bin). Empty when neither has it.
QString siblingProgram(const QString &ownFolder, const QString &name);

// Replaces this process with the program `name`, with the same arguments and the program
// folder this one chose (KUV_HOME), since the other program lives in another folder.
// Returns only when that failed, with the exit status to end on, having said why on
// standard error (`missing`: what to say when the program is not installed).
int handOver(const QString &name, char **argv, const QString &programFolder, const QString &missing);

} // namespace ProgramHandover
