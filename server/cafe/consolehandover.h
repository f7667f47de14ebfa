#pragma once

#include <QString>

namespace kuv {

// The console (the server with its windows) is a program of its own, kuvconsole (package
// kuv-console), so that the café core alone, `kuv --headless`, loads no widget library. kuv
// hands a console run over to it in the same process.
namespace ConsoleHandover {

inline const QString PROGRAM_NAME = QStringLiteral("kuvconsole");

// Replaces this process with kuvconsole, with the same arguments, on the program folder kuv
// chose. Returns only when that failed, with the exit status to end on, having said why on
// standard error.
int handOver(char **argv);

} // namespace ConsoleHandover

} // namespace kuv
