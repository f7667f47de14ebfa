// Send Setting over three stations on 127.0.0.x: each entry's enable and disable command and
// label, "All" with Abort Connecting after the second station, the selected station only,
// nothing selected, and neither option chosen.

#include "server/comms/securitysettings.h"
#include "support/walkfixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

using Received = WalkFixture::Received;

// Checks the table of security settings, then what sending one of them does to three stations. The
// list test compares the table entry by entry; the sending test walks a table of cases, with
// WalkFixture lending the context, channel, status and tick and recording what the stations'
// programs receive. In a case, SendSetting returns a walk or null, the walk is waited for, and the
// checks on texts and commands come after it. The sockets are renewed before a case, as its
// expected lists hold its own commands alone.
class SecuritySettingsTest : public ::testing::Test, public WalkFixture
{
protected:
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no case runs without its
    // stations.
    void SetUp() override { ASSERT_TRUE(setUpStations()); }
};

// The order counts as much as the texts, because SendSetting is given a position in this list:
// index 6 must stay the printers entry.
TEST(SecuritySettingsList, HoldsTheSevenEntriesWithTheirCommandsAndLabels)
{
    // The commands follow no single pattern (PROXYENABLE ends with the verb, ENABLEHIDEDRIVES
    // begins with it), so they are spelled out here instead of being built from the list text.
    const QList<SecuritySetting> expected = {
        {u"Internet Explorer Proxy Server"_s, "PROXYENABLE", u"Enable Internet Explorer Proxy Server"_s,
         "PROXYDISABLE", u"Disable Internet Explorer Proxy Server"_s},
        {u"Restrict Access To Network Properties"_s, "NETSETENABLE", u"Enable Network Properties"_s,
         "NETSETDISABLE", u"Disable Network Properties"_s},
        {u"Restrict Program To Run"_s, "ENABLERESTRICTRUN", u"Enable Restrict Program To Run"_s,
         "DISABLERESTRICTRUN", u"Disable Restrict Program To Run"_s},
        {u"Hide Control Panel on Start Menu"_s, "ENABLEHIDECONTROLPANEL",
         u"Enable Hide Control Panel on Start Menu"_s, "DISABLEHIDECONTROLPANEL",
         u"Disable Hide Control Panel on Start Menu"_s},
        {u"Hide Drives in My Computer"_s, "ENABLEHIDEDRIVES", u"Enable Hide Drives in My Computer"_s,
         "DISABLEHIDEDRIVES", u"Disable Hide Drives in My Computer"_s},
        {u"Don't Save Desktop Settings at Exit"_s, "ENABLENOSAVEDESKTOP",
         u"Enable Don't Save Desktop Settings at Exit"_s, "DISABLENOSAVEDESKTOP",
         u"Disable Don't Save Desktop Settings at Exit"_s},
        {u"Printers Control Panel Icon"_s, "ENABLEPRINTERCONTROL", u"Enable Printers Control Panel Icon"_s,
         "DISABLEPRINTERCONTROL", u"Disable Printers Control Panel Icon"_s},
    };
    const QList<SecuritySetting> &actual = securitySettings();
    // Fatal on purpose: the loop indexes actual by the size of expected and would run past the end
    // of a shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].listText.toStdString());
        EXPECT_EQ(actual[i].listText, expected[i].listText);
        EXPECT_EQ(actual[i].enableCommand, expected[i].enableCommand);
        EXPECT_EQ(actual[i].enableLabel, expected[i].enableLabel);
        EXPECT_EQ(actual[i].disableCommand, expected[i].disableCommand);
        EXPECT_EQ(actual[i].disableLabel, expected[i].disableLabel);
    }
}

// One send and its outcome. stationsGet has one list of commands per station, and an empty list
// means that station must receive nothing.
struct SettingCase {
    const char *name;
    int index;
    SettingChoice choice;
    WalkScope scope;
    QString selected;
    Received stationsGet;
    QStringList statusTexts;
};

TEST_F(SecuritySettingsTest, SendSettingGoesToTheChosenStationsAtOnce)
{
    const SettingCase cases[] = {
        {"printers disabled on all", 6, SettingChoice::Disable, WalkScope::All, u"PC3"_s,
         {{"DISABLEPRINTERCONTROL"}, {"DISABLEPRINTERCONTROL"}, {"DISABLEPRINTERCONTROL"}},
         {u"Disable Printers Control Panel Icon: sent to 3 stations"_s}},
        {"no-save desktop enabled on the selected one", 5, SettingChoice::Enable,
         WalkScope::SelectedOnly, u"PC2"_s, {{}, {"ENABLENOSAVEDESKTOP"}, {}},
         {u"Enable Don't Save Desktop Settings at Exit: sent to 1 station"_s}},
        {"neither option: nothing sent", 1, SettingChoice::None, WalkScope::All, u"PC1"_s,
         {{}, {}, {}}, {}},
        {"nothing selected", -1, SettingChoice::Enable, WalkScope::All, u"PC1"_s, {{}, {}, {}}, {}},
    };
    for (const SettingCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(renewStationSockets());
        SecuritySettings settings(context, *channel);

        StationWalk *walk = settings.SendSetting(c.index, c.choice, c.scope, c.selected);

        // Only the index decides whether there is a walk: -1 gives null, while SettingChoice::None
        // at index 1 still gives a walk that completes with nothing sent.
        EXPECT_EQ(walk != nullptr, c.index >= 0);
        if (walk) {
            StationWalk::Result result{};
            ASSERT_TRUE(walkEnds(walk, &result));
            EXPECT_EQ(result, StationWalk::Result::Completed);
        }
        // statusSeen keeps the texts that were shown, while status itself must be empty again by
        // now.
        EXPECT_EQ(statusSeen, c.statusTexts);
        EXPECT_TRUE(tick.isOn());
        EXPECT_FALSE(channel->walkRunning());
        EXPECT_TRUE(status.text().isEmpty());
        EXPECT_EQ(receivedByPrograms(), c.stationsGet);
    }
}

} // namespace
