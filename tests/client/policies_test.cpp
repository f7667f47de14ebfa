#include "client/policies.h"
#include "common/ctlreg.h"

#include <gtest/gtest.h>

#include <QList>
#include <QTemporaryDir>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

using Id = ProtocolCommand::Id;

const QString INTERNET_DEFAULT_USER =
    u"\\.DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s;
const QString INTERNET = u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s;
const QString NETWORK = u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network"_s;
const QString EXPLORER = u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"_s;
// The list is a subkey named RestrictRun, while the on/off switch is a value of the same name
// directly under the Explorer key; the two helpers below read them separately.
const QString RESTRICT_RUN_LIST =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\RestrictRun"_s;

struct Expected
{
    quint32 root;
    QString key;
    QString value;
    // No data means the value must be gone after the command, not merely 0.
    std::optional<qint32> data;
};

struct SwitchCase
{
    Id command;
    QList<Expected> values;
};

class PoliciesTest : public ::testing::Test
{
protected:
    // Declaration order matters: the registry's path comes from m_dir and the policies take
    // m_registry, so each must be built before the one that uses it.
    QTemporaryDir m_dir;
    ctlReg m_registry{m_dir.filePath(u"registry.reg"_s)};
    Policies m_policies{m_registry};
};

TEST_F(PoliciesTest, eachSwitchWritesItsRegistryValues)
{
    const quint32 HKCU = ctlReg::HKEY_CURRENT_USER;
    // The proxy commands must write both the .DEFAULT user's settings and the current user's; the
    // other rows touch one value. Disabling writes 0 except for NoDrives, which is removed: after
    // the seeded 7, fGetLong must return nullopt.
    const QList<SwitchCase> cases{
        {Id::ProxyEnable, {{ctlReg::HKEY_USERS, INTERNET_DEFAULT_USER, u"ProxyEnable"_s, 1},
                           {HKCU, INTERNET, u"ProxyEnable"_s, 1}}},
        {Id::ProxyDisable, {{ctlReg::HKEY_USERS, INTERNET_DEFAULT_USER, u"ProxyEnable"_s, 0},
                            {HKCU, INTERNET, u"ProxyEnable"_s, 0}}},
        {Id::NetSetEnable, {{HKCU, NETWORK, u"NoNetSetup"_s, 1}}},
        {Id::NetSetDisable, {{HKCU, NETWORK, u"NoNetSetup"_s, 0}}},
        {Id::EnableHideControlPanel, {{HKCU, EXPLORER, u"NoControlPanel"_s, 1}}},
        {Id::DisableHideControlPanel, {{HKCU, EXPLORER, u"NoControlPanel"_s, 0}}},
        {Id::EnableHideDrives, {{HKCU, EXPLORER, u"NoDrives"_s, 67108863}}},
        {Id::DisableHideDrives, {{HKCU, EXPLORER, u"NoDrives"_s, std::nullopt}}},
        {Id::EnableNoSaveDesktop, {{HKCU, EXPLORER, u"NoSaveSettings"_s, 1}}},
        {Id::DisableNoSaveDesktop, {{HKCU, EXPLORER, u"NoSaveSettings"_s, 0}}},
        {Id::EnablePrinterControl, {{HKCU, EXPLORER, u"NoPrinters"_s, 1}}},
        {Id::DisablePrinterControl, {{HKCU, EXPLORER, u"NoPrinters"_s, 0}}},
    };
    for (const SwitchCase &c : cases) {
        SCOPED_TRACE(ProtocolCommand::keyword(c.command).data());
        EXPECT_TRUE(Policies::isPolicySwitch(c.command));
        // Every value starts out set to something else, so each write is seen.
        for (const Expected &e : c.values)
            m_registry.fSaveSettingLong(e.root, e.key, e.value, 7);
        m_policies.applySwitch(c.command);
        for (const Expected &e : c.values) {
            SCOPED_TRACE(e.value.toStdString());
            EXPECT_EQ(m_registry.fGetLong(e.root, e.key, e.value), e.data);
        }
    }
}

TEST_F(PoliciesTest, otherCommandsAreNoSwitches)
{
    const QList<Id> others{Id::Lock, Id::Start, Id::AddProg, Id::EnableRestrictRun,
                           Id::DisableRestrictRun, Id::FreezeAllWindow, Id::StartBefore};
    for (const Id id : others) {
        EXPECT_FALSE(Policies::isPolicySwitch(id));
        m_policies.applySwitch(id);
    }
    // The registry file comes into being only with a first write, so its absence proves that none
    // of these commands stored anything.
    EXPECT_FALSE(QFile::exists(m_registry.filePath()));
}

TEST_F(PoliciesTest, hiddenDrivesShownAgainLeaveNoValueBehind)
{
    m_policies.applySwitch(Id::EnableHideDrives);
    m_policies.applySwitch(Id::DisableHideDrives);
    QStringList names;
    int count = 0;
    m_registry.EnumValues(ctlReg::HKEY_CURRENT_USER, EXPLORER, names, count);
    EXPECT_FALSE(names.contains(u"NoDrives"_s));
}

// The allowed-program list as value name -> file name, in value order.
QList<std::pair<QString, QString>> restrictRunList(const ctlReg &registry)
{
    QStringList names;
    int count = 0;
    registry.EnumValues(ctlReg::HKEY_CURRENT_USER, RESTRICT_RUN_LIST, names, count);
    QList<std::pair<QString, QString>> list;
    // EnumValues fills names from index 1 and leaves an empty string at index 0, so the entries
    // sit at 1 to count.
    for (int i = 1; i <= count; ++i)
        list.append({names[i], registry.fGetstring(ctlReg::HKEY_CURRENT_USER, RESTRICT_RUN_LIST, names[i])});
    return list;
}

std::optional<qint32> restrictRunSwitch(const ctlReg &registry)
{
    return registry.fGetLong(ctlReg::HKEY_CURRENT_USER, EXPLORER, u"RestrictRun"_s);
}

TEST_F(PoliciesTest, restrictRunListsTheStationProgramFirstThenTheAllowedFiles)
{
    m_policies.enableRestrictRun({u"a.exe"_s, u"b.exe"_s, u"c.exe"_s});
    // The second call has to replace the first list: four values (client.exe plus three files)
    // shrink to three, numbered again from 1.
    m_policies.enableRestrictRun({u"game.exe"_s, u"mail"_s});
    EXPECT_EQ(restrictRunSwitch(m_registry), 1);
    // The old list is gone: no "4" is left of the first one.
    const QList<std::pair<QString, QString>> expected{
        {u"1"_s, u"client.exe"_s}, {u"2"_s, u"game.exe"_s}, {u"3"_s, u"mail"_s}};
    EXPECT_EQ(restrictRunList(m_registry), expected);
}

TEST_F(PoliciesTest, restrictRunWithNoAllowedFilesLeavesTheStationProgramAlone)
{
    m_policies.enableRestrictRun({});
    const QList<std::pair<QString, QString>> expected{{u"1"_s, u"client.exe"_s}};
    EXPECT_EQ(restrictRunList(m_registry), expected);
}

TEST_F(PoliciesTest, disablingRestrictRunKeepsTheList)
{
    m_policies.enableRestrictRun({u"game.exe"_s});
    m_policies.disableRestrictRun();
    EXPECT_EQ(restrictRunSwitch(m_registry), 0);
    EXPECT_EQ(restrictRunList(m_registry).size(), 2);
}

struct AutorunCase
{
    const char *name;
    Policies::StartPoint startPoint;
    QString writtenKey;
    QString removedKey;
};

TEST_F(PoliciesTest, autorunEntryMovesBetweenRunAndRunServices)
{
    const QString run = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
    const QString runServices = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices"_s;
    const QList<AutorunCase> cases{
        {"before_logon", Policies::StartPoint::BeforeLogon, runServices, run},
        {"after_logon", Policies::StartPoint::AfterLogon, run, runServices},
    };
    const quint32 HKLM = ctlReg::HKEY_LOCAL_MACHINE;
    for (const AutorunCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one registry. In the second, RunServices already holds the entry
        // written by the first, and this line overwrites it with "old", so each case starts with a
        // stale entry to remove.
        m_registry.fSaveString(HKLM, c.removedKey, u"ZopClientMorvi"_s, u"old"_s);
        m_registry.fSaveString(HKLM, c.removedKey, u"Other"_s, u"kept"_s);
        m_policies.moveAutorun(c.startPoint, u"/opt/kuv"_s);
        // moveAutorun gets the folder and adds the program name itself: /opt/kuv becomes
        // /opt/kuv/client.
        EXPECT_EQ(m_registry.fGetstring(HKLM, c.writtenKey, u"ZopClientMorvi"_s), u"/opt/kuv/client"_s);
        QStringList names;
        int count = 0;
        m_registry.EnumValues(HKLM, c.removedKey, names, count);
        // Only the station's own entry may disappear; its neighbour "Other" must survive. The
        // leading empty string is the unused index 0 of EnumValues.
        EXPECT_EQ(names, (QStringList{QString(), u"Other"_s}));
    }
}

} // namespace
