#include "client/policies.h"

#include "common/ctlreg.h"

#include <algorithm>
#include <array>
#include <optional>

namespace kuvclient {

namespace {

using Id = ProtocolCommand::Id;

// This path is used below HKEY_USERS, so it has to name the profile itself; the paths used below
// HKEY_CURRENT_USER do not.
constexpr QLatin1String INTERNET_SETTINGS_DEFAULT_USER{
    "\\.DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"};
constexpr QLatin1String INTERNET_SETTINGS{
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"};
constexpr QLatin1String NETWORK_POLICIES{
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network"};
constexpr QLatin1String EXPLORER_POLICIES{
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"};

// Every drive letter A to Z.
constexpr qint32 ALL_DRIVES = 67108863;

// One registry write of a policy switch; no value means the value is removed.
struct PolicyWrite
{
    Id command;
    quint32 root;
    QLatin1String keyPath;
    QLatin1String valueName;
    std::optional<qint32> data;
};

// In the order they are written; the proxy switches write two keys.
constexpr std::array<PolicyWrite, 14> POLICY_WRITES{{
    {Id::ProxyEnable, ctlReg::HKEY_USERS, INTERNET_SETTINGS_DEFAULT_USER, QLatin1String("ProxyEnable"), 1},
    {Id::ProxyEnable, ctlReg::HKEY_CURRENT_USER, INTERNET_SETTINGS, QLatin1String("ProxyEnable"), 1},
    {Id::ProxyDisable, ctlReg::HKEY_USERS, INTERNET_SETTINGS_DEFAULT_USER, QLatin1String("ProxyEnable"), 0},
    {Id::ProxyDisable, ctlReg::HKEY_CURRENT_USER, INTERNET_SETTINGS, QLatin1String("ProxyEnable"), 0},
    {Id::NetSetEnable, ctlReg::HKEY_CURRENT_USER, NETWORK_POLICIES, QLatin1String("NoNetSetup"), 1},
    {Id::NetSetDisable, ctlReg::HKEY_CURRENT_USER, NETWORK_POLICIES, QLatin1String("NoNetSetup"), 0},
    {Id::EnableHideControlPanel, ctlReg::HKEY_CURRENT_USER, EXPLORER_POLICIES, QLatin1String("NoControlPanel"), 1},
    {Id::DisableHideControlPanel, ctlReg::HKEY_CURRENT_USER, EXPLORER_POLICIES, QLatin1String("NoControlPanel"), 0},
    {Id::EnableHideDrives, ctlReg::HKEY_CURRENT_USER, EXPLORER_POLICIES, QLatin1String("NoDrives"), ALL_DRIVES},
    {Id::DisableHideDrives, ctlReg::HKEY_CURRENT_USER, EXPLORER_POLICIES, QLatin1String("NoDrives"), std::nullopt},
    {Id::EnableNoSaveDesktop, ctlReg::HKEY_CURRENT_USER, EXPLORER_POLICIES, QLatin1String("NoSaveSettings"), 1},
    {Id::DisableNoSaveDesktop, ctlReg::HKEY_CURRENT_USER, EXPLORER_POLICIES, QLatin1String("NoSaveSettings"), 0},
    {Id::EnablePrinterControl, ctlReg::HKEY_CURRENT_USER, EXPLORER_POLICIES, QLatin1String("NoPrinters"), 1},
    {Id::DisablePrinterControl, ctlReg::HKEY_CURRENT_USER, EXPLORER_POLICIES, QLatin1String("NoPrinters"), 0},
}};

// The name RestrictRun serves twice under the Explorer key: as a value that switches the policy on
// or off, and as a subkey that holds the numbered file names. This is the path of the subkey.
QString restrictRunListKey()
{
    return Policies::EXPLORER_POLICIES_KEY + QLatin1Char('\\') + Policies::RESTRICT_RUN;
}

} // namespace

Policies::Policies(ctlReg &registry)
    : m_registry(registry)
{
}

bool Policies::isPolicySwitch(ProtocolCommand::Id id)
{
    return std::any_of(POLICY_WRITES.begin(), POLICY_WRITES.end(),
                       [id](const PolicyWrite &write) { return write.command == id; });
}

void Policies::applySwitch(ProtocolCommand::Id id)
{
    // The loop goes on after a match because a command can have two rows: ProxyEnable writes 1
    // under HKEY_USERS and again under HKEY_CURRENT_USER.
    for (const PolicyWrite &write : POLICY_WRITES) {
        if (write.command != id)
            continue;
        // A stored 0 is still data and is written. DisableNoSaveDesktop sets NoSaveSettings to 0,
        // while DisableHideDrives has no data and deletes NoDrives. EnableHideDrives writes
        // 67108863, which is 2^26 - 1, one bit for each of the 26 letters.
        if (write.data)
            m_registry.fSaveSettingLong(write.root, write.keyPath, write.valueName, *write.data);
        else
            m_registry.fDeleteValue(write.root, write.keyPath, write.valueName);
    }
}

void Policies::enableRestrictRun(const QStringList &allowedFileNames)
{
    // The old list has to go first because the new one may be shorter. After a list of "1" to "5",
    // a call with one file name writes only "1" and "2", and "3" to "5" would otherwise stay
    // allowed.
    m_registry.fDeleteKey(ctlReg::HKEY_CURRENT_USER, EXPLORER_POLICIES_KEY, RESTRICT_RUN);
    m_registry.fSaveSettingLong(ctlReg::HKEY_CURRENT_USER, EXPLORER_POLICIES_KEY, RESTRICT_RUN, 1);
    const QString listKey = restrictRunListKey();
    m_registry.fSaveString(ctlReg::HKEY_CURRENT_USER, listKey, QStringLiteral("1"), STATION_PROGRAM_FILE);
    // Numbering starts at 2 because "1" is the station program. With no file names given, the
    // station program is the only entry.
    int n = 2;
    for (const QString &fileName : allowedFileNames)
        m_registry.fSaveString(ctlReg::HKEY_CURRENT_USER, listKey, QString::number(n++), fileName);
}

void Policies::disableRestrictRun()
{
    // The list may stay because enableRestrictRun deletes it before it writes a new one.
    m_registry.fSaveSettingLong(ctlReg::HKEY_CURRENT_USER, EXPLORER_POLICIES_KEY, RESTRICT_RUN, 0);
}

void Policies::moveAutorun(StartPoint startPoint, const QString &programFolder)
{
    const bool before = startPoint == StartPoint::BeforeLogon;
    const QLatin1String leave = before ? RUN_KEY : RUNSERVICES_KEY;
    const QLatin1String enter = before ? RUNSERVICES_KEY : RUN_KEY;
    // The entry is removed from one key before it is written under the other, so that the program
    // is not entered in both. BeforeLogon deletes it from Run and writes it to RunServices;
    // AfterLogon does the reverse.
    m_registry.fDeleteValue(ctlReg::HKEY_LOCAL_MACHINE, leave, AUTORUN_VALUE);
    m_registry.fSaveString(ctlReg::HKEY_LOCAL_MACHINE, enter, AUTORUN_VALUE, autorunData(programFolder));
}

QString Policies::autorunData(const QString &programFolder)
{
    return programFolder + QStringLiteral("/client");
}

} // namespace kuvclient
