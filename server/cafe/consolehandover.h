#pragma once

#include <QString>

namespace kuv {

// The console (the server with its windows) is a program of its own, kuvconsole, so that
// the café core alone, `kuv --headless`, loads no widget library. kuv hands a console run
// over to it in the same process.
namespace ConsoleHandover {

inline const QString PROGRAM_NAME = QStringLiteral("kuvconsole");

// Where kuvconsole is: beside kuv (a build folder), or in the package's libexec folder
// (lib/kuv beside bin). Empty when neither has it.
QString consoleProgram(const QString &ownFolder);

// Replaces this process with kuvconsole, with the same arguments. Returns only when that
// failed, with the exit status to end on, having said why on standard error.
int handOver(char **argv);

} // namespace ConsoleHandover

} // namespace kuv
