#include "server/cafe/consolehandover.h"

#include "common/programfolder.h"
#include "common/programhandover.h"

#include <QStringList>

namespace kuv {

namespace ConsoleHandover {

int handOver(char **argv)
{
    QStringList arguments;
    for (char **argument = argv; *argument != nullptr; ++argument)
        arguments.append(QString::fromLocal8Bit(*argument));
    return ProgramHandover::handOver(
        PROGRAM_NAME, argv, programFolder(arguments),
        QStringLiteral("kuv: the console program %1 is not installed (package kuv-console); "
                       "kuv --headless runs the server without windows")
            .arg(PROGRAM_NAME));
}

} // namespace ConsoleHandover

} // namespace kuv
