#include "common/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString HOME_OPTION = QStringLiteral("--home");

QString homeArgument(const QStringList &arguments)
{
    const QString withValue = HOME_OPTION + QLatin1Char('=');
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // A "--home" that comes last has no value and is passed over, so the next source decides.
        if (arguments[i] == HOME_OPTION && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(withValue))
            return arguments[i].mid(withValue.size());
    }
    return {};
}

// The same folder before and after the application object exists.
QString executableFolder()
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString path = self.canonicalFilePath();
    if (!path.isEmpty())
        return QFileInfo(path).absolutePath();
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

} // namespace

QString programFolder(const QStringList &arguments)
{
    QString folder = homeArgument(arguments);
    if (folder.isEmpty())
        folder = qEnvironmentVariable("KUV_HOME");
    if (folder.isEmpty())
        folder = executableFolder();
    // A relative folder is resolved against the current directory at the time of the call.
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString developmentFolder()
{
    return qEnvironmentVariable("KUV_DEV_HOME");
}
