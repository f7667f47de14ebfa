#include "server/cafe/consolehandover.h"

#include "common/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace kuv {

namespace ConsoleHandover {

namespace {

constexpr int EXIT_NO_CONSOLE = 1;

QString ownFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace

QString consoleProgram(const QString &ownFolder)
{
    const QDir own(ownFolder);
    for (const QString &candidate :
         {own.filePath(PROGRAM_NAME), own.filePath(QStringLiteral("../lib/kuv/") + PROGRAM_NAME)}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return QString();
}

int handOver(char **argv)
{
    const QString program = consoleProgram(ownFolder());
    if (program.isEmpty()) {
        std::fprintf(stderr, "kuv: the console program %s is not installed beside kuv; "
                             "kuv --headless runs the server without windows\n",
                     qPrintable(PROGRAM_NAME));
        return EXIT_NO_CONSOLE;
    }
    // The console works on the folder this program chose: kuvconsole lives in another
    // folder, and its own would be another café.
    QStringList arguments;
    for (char **argument = argv; *argument != nullptr; ++argument)
        arguments.append(QString::fromLocal8Bit(*argument));
    qputenv("KUV_HOME", QFile::encodeName(programFolder(arguments)));
    const QByteArray path = QFile::encodeName(program);
    ::execv(path.constData(), argv);
    std::fprintf(stderr, "kuv: cannot start %s: %s\n", path.constData(), std::strerror(errno));
    return EXIT_NO_CONSOLE;
}

} // namespace ConsoleHandover

} // namespace kuv
