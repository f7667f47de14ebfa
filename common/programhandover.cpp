#include "common/programhandover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace ProgramHandover {

namespace {

constexpr int EXIT_NOT_HANDED_OVER = 1;

QString ownFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

} // namespace

QString siblingProgram(const QString &ownFolder, const QString &name)
{
    const QDir own(ownFolder);
    for (const QString &candidate : {own.filePath(name), own.filePath(QStringLiteral("../lib/kuv/") + name)}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return QString();
}

int handOver(const QString &name, char **argv, const QString &programFolder, const QString &missing)
{
    const QString program = siblingProgram(ownFolder(), name);
    if (program.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return EXIT_NOT_HANDED_OVER;
    }
    qputenv("KUV_HOME", QFile::encodeName(programFolder));
    const QByteArray path = QFile::encodeName(program);
    ::execv(path.constData(), argv);
    std::fprintf(stderr, "cannot start %s: %s\n", path.constData(), std::strerror(errno));
    return EXIT_NOT_HANDED_OVER;
}

} // namespace ProgramHandover
