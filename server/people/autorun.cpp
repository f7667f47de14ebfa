#include "server/people/autorun.h"

#include "common/ctlreg.h"
#include "server/people/peoplelog.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace kuv {

namespace {

bool alreadyRegistered(const ctlReg &registry)
{
    QStringList names;
    int count = 0;
    registry.EnumValues(ctlReg::HKEY_LOCAL_MACHINE, Autorun::RUN_KEY, names, count);
    // Names are taken from index 1 up to count; the second bound keeps at() inside a shorter list.
    for (int i = 1; i <= count && i < names.size(); ++i) {
        if (names.at(i).trimmed() == Autorun::ENTRY_NAME)
            return true;
    }
    return false;
}

// A path as one argument of a desktop entry's Exec key: quoted, with the characters that
// are special inside quotes escaped, then the backslashes escaped once more for the
// key's string value, and '%' doubled so it is not taken for a field code.
QString execArgument(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // Must follow the loop, so that the backslashes added there are doubled too: a$b becomes a\$b
    // and then a\\$b, and a single backslash in the path ends as four.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

bool writeDesktopEntry(const QString &folder, const QString &program)
{
    const QString entry = Autorun::desktopEntry(program);
    if (entry.isEmpty())
        return false;
    const QString filePath = QDir(folder).filePath(Autorun::DESKTOP_FILE_NAME);
    // An existing file counts as success and is left as it is, whatever program it names.
    if (QFileInfo::exists(filePath))
        return true;
    if (!QDir().mkpath(folder))
        return false;
    // QSaveFile replaces the target only in commit(), so a failed write leaves no partial entry.
    // commit() also reports earlier write errors, which is why write() is not tested.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(entry.toUtf8());
    return file.commit();
}

} // namespace

QString Autorun::defaultAutostartFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart"));
}

QString Autorun::desktopEntry(const QString &program)
{
    // A line break in the path would end the Exec line and begin another, so a path with control
    // characters gets an empty text, which writeDesktopEntry() takes as failure.
    for (const QChar c : program) {
        if (c.category() == QChar::Other_Control)
            return {};
    }
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=KUV Server\n"
                          "Comment=Computer café server\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program));
}

AutorunResult RunAsService(ctlReg &registry, const QString &programFolder,
                           const QString &autostartFolder)
{
    if (alreadyRegistered(registry))
        return AutorunResult::AlreadyRegistered;

    const QString program = QDir(programFolder).filePath(Autorun::PROGRAM_NAME);
    registry.fSaveString(ctlReg::HKEY_LOCAL_MACHINE, Autorun::RUN_KEY, Autorun::ENTRY_NAME, program);
    // Only a value that reads back the same counts as registered.
    if (registry.fGetstring(ctlReg::HKEY_LOCAL_MACHINE, Autorun::RUN_KEY, Autorun::ENTRY_NAME)
        != program)
        return AutorunResult::NotWritten;

    // An empty folder skips the desktop entry without a warning.
    if (!autostartFolder.isEmpty() && !writeDesktopEntry(autostartFolder, program))
        qCWarning(lcPeople) << "autostart entry not written in" << autostartFolder;
    return AutorunResult::Registered;
}

} // namespace kuv
