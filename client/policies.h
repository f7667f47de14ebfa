#pragma once

#include "common/protocolcommand.h"

#include <QString>
#include <QStringList>

class ctlReg;

namespace kuvclient {

// The station's registry work for the server's commands: the desktop policy switches, the
// RestrictRun list of allowed programs, and the autorun entry that decides whether the
// station program starts before or after the log-on. All of it goes to the station's
// registry store; nothing reports a failure.
class Policies
{
public:
    // The autorun entry: value "ZopClientMorvi" under the Run key (started after the log-on)
    // or the RunServices key (started before it).
    static constexpr QLatin1String AUTORUN_VALUE{"ZopClientMorvi"};
    static constexpr QLatin1String RUN_KEY{"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"};
    static constexpr QLatin1String RUNSERVICES_KEY{
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices"};

    // Where the RestrictRun policy lives, below HKEY_CURRENT_USER.
    static constexpr QLatin1String EXPLORER_POLICIES_KEY{
        "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"};
    static constexpr QLatin1String RESTRICT_RUN{"RestrictRun"};
    // The station program itself is always allowed to run.
    static constexpr QLatin1String STATION_PROGRAM_FILE{"client.exe"};

    enum class StartPoint { BeforeLogon, AfterLogon };

    explicit Policies(ctlReg &registry);

    // Whether the command is one of the twelve policy switches.
    static bool isPolicySwitch(ProtocolCommand::Id id);

    // Writes (or removes) the registry values of a policy switch; other commands write
    // nothing.
    void applySwitch(ProtocolCommand::Id id);

    // ENABLERESTRICTRUN: the old list goes, the policy is switched on, and the list becomes
    // "1" = client.exe followed by the given file names as "2", "3", ...
    void enableRestrictRun(const QStringList &allowedFileNames);

    // DISABLERESTRICTRUN: switches the policy off; the list stays.
    void disableRestrictRun();

    // STARTBEFORE / STARTAFTER: the autorun entry leaves one key and is written under the
    // other.
    void moveAutorun(StartPoint startPoint, const QString &programFolder);

    // The data of the autorun entry: the station program in the program folder.
    static QString autorunData(const QString &programFolder);

private:
    ctlReg &m_registry;
};

} // namespace kuvclient
