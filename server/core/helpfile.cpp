/*
 * Looks for the help file in the program folder and passes it to the desktop as a local file URL.
 */
#include "server/core/helpfile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kuv {

namespace HelpFile {

QString path(const QString &programFolder)
{
    const QString candidate = QDir(programFolder).filePath(FILE_NAME);
    // A folder of that name does not count, and the empty result makes open() return false.
    return QFileInfo(candidate).isFile() ? candidate : QString();
}

bool open(const QString &programFolder)
{
    const QString file = path(programFolder);
    if (file.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

} // namespace HelpFile

} // namespace kuv
