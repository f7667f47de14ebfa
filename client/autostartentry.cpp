#include "autostartentry.h"

#include "client/policies.h"
#include "common/ctlreg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

// Characters that make an argument need quotes in an Exec line.
const auto RESERVED = u" \t\n\"'\\><~|&;$*?#()`"_s;

QString quoted(const QString &argument)
{
    if (!argument.isEmpty() && std::none_of(argument.begin(), argument.end(), [](QChar c) {
            return RESERVED.contains(c);
        }))
        return argument;
    QString escaped;
    for (QChar c : argument) {
        // Inside double quotes these four still need a backslash; the other reserved characters
        // need only the quotes.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return u'"' + escaped + u'"';
}

} // namespace

AutostartEntry::AutostartEntry(QString filePath, QString command)
    : m_filePath(std::move(filePath))
    , m_command(std::move(command))
{
}

QString AutostartEntry::defaultFilePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(u"autostart/"_s + FILE_NAME);
}

QString AutostartEntry::commandLine(const QString &program, const QStringList &arguments)
{
    // Quoting comes before the replacements below: a$b is first "a\$b", then "a\\$b" in the file,
    // while 50% gets no quotes and ends as 50%%.
    QStringList parts{quoted(program)};
    for (const QString &argument : arguments)
        parts += quoted(argument);
    // In a desktop entry a backslash is written twice and "%" introduces field codes.
    return parts.join(u' ').replace(u'\\', u"\\\\"_s).replace(u'%', u"%%"_s);
}

QString AutostartEntry::contents() const
{
    return u"[Desktop Entry]\n"
           u"Type=Application\n"
           u"Name=KUV station\n"
           u"Comment=Keeps the café station locked until a usage starts\n"
           u"Exec="_s
        + m_command
        + u"\n"
          u"Terminal=false\n"
          u"NoDisplay=true\n"
          u"X-GNOME-Autostart-enabled=true\n"_s;
}

bool AutostartEntry::runEntryPresent(const ctlReg &registry)
{
    return !registry.fGetstring(ctlReg::HKEY_LOCAL_MACHINE, Policies::RUN_KEY, Policies::AUTORUN_VALUE)
                .isEmpty();
}

bool AutostartEntry::write() const
{
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return false;
    // The old file is replaced only at commit, which fails if the write before it failed, so an
    // error leaves the old entry whole.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(contents().toUtf8());
    return file.commit();
}

AutostartEntry::Change AutostartEntry::follow(const ctlReg &registry)
{
    QFile existing(m_filePath);
    if (!runEntryPresent(registry)) {
        if (!existing.exists())
            return Change::None;
        return existing.remove() ? Change::Removed : Change::Failed;
    }
    // A missing or unreadable file counts as different and is written anew.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == contents().toUtf8())
        return Change::None;
    return write() ? Change::Written : Change::Failed;
}

} // namespace kuvclient
