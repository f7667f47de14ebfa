#pragma once

#include <QString>
#include <QStringList>

class ctlReg;

namespace kuvclient {

// The station program's entry in the desktop's autostart folder: a .desktop file in
// $XDG_CONFIG_HOME/autostart, which session managers start at log-on. It follows the
// "Run" autorun entry of the registry store (started after the log-on), so STARTAFTER and
// STARTBEFORE decide whether the desktop starts the station program.
class AutostartEntry
{
public:
    static constexpr QLatin1String FILE_NAME{"kuv-client.desktop"};

    // `command` is the Exec line (see commandLine).
    AutostartEntry(QString filePath, QString command);

    // $XDG_CONFIG_HOME/autostart/kuv-client.desktop (~/.config when unset).
    static QString defaultFilePath();

    // An Exec line that starts `program` with `arguments`, each quoted where the desktop
    // entry rules ask for it.
    static QString commandLine(const QString &program, const QStringList &arguments);

    QString filePath() const { return m_filePath; }
    // The text of the file.
    QString contents() const;

    // The registry store's Run entry for the station program is there (not empty).
    static bool runEntryPresent(const ctlReg &registry);

    enum class Change { None, Written, Removed, Failed };
    // Writes the file when the Run entry is there (and the file differs), removes it when
    // the entry is not.
    Change follow(const ctlReg &registry);

private:
    bool write() const;

    QString m_filePath;
    QString m_command;
};

} // namespace kuvclient
