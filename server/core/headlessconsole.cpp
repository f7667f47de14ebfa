/*
 * Writes the start-up line to standard error in the local 8-bit encoding and flushes it.
 */
#include "server/core/headlessconsole.h"

#include <cstdio>

namespace kuv {

void HeadlessConsole::announceStarted(const QString &programFolder)
{
    const QString line = QStringLiteral("kuv: started in ") + programFolder;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace kuv
