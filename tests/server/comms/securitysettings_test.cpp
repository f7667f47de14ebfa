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

class SecuritySettingsTest : public ::testing::Test, public WalkFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(setUpStations()); }
};

TEST(SecuritySettingsList, HoldsTheSevenEntriesWithTheirCommandsAndLabels)
{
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

struct SettingCase {
    const char *name;
    int index;
    SettingChoice choice;
    WalkScope scope;
    QString selected;
    int abortAfter;
    Received stationsGet;
    QStringList statusTexts;
    int waits;
};

TEST_F(SecuritySettingsTest, SendSettingWalksTheChosenStationsTwoSecondsApart)
{
    const SettingCase cases[] = {
        {"printers disabled on all, aborted after the second", 6, SettingChoice::Disable,
         WalkScope::All, u"PC3"_s, 2, {{"DISABLEPRINTERCONTROL"}, {"DISABLEPRINTERCONTROL"}, {}},
         {u"PC1Disable Printers Control Panel Icon"_s, u"PC2Disable Printers Control Panel Icon"_s}, 2},
        {"no-save desktop enabled on the selected one", 5, SettingChoice::Enable,
         WalkScope::SelectedOnly, u"PC2"_s, 0, {{}, {"ENABLENOSAVEDESKTOP"}, {}},
         {u"PC2Enable Don't Save Desktop Settings at Exit"_s}, 1},
        {"proxy enabled on all", 0, SettingChoice::Enable, WalkScope::All, u"PC1"_s, 0,
         {{"PROXYENABLE"}, {"PROXYENABLE"}, {"PROXYENABLE"}},
         {u"PC1Enable Internet Explorer Proxy Server"_s, u"PC2Enable Internet Explorer Proxy Server"_s,
          u"PC3Enable Internet Explorer Proxy Server"_s}, 3},
        {"neither option: only the waits", 1, SettingChoice::None, WalkScope::All, u"PC1"_s, 0,
         {{}, {}, {}}, {{}, {}, {}}, 3},
        {"nothing selected", -1, SettingChoice::Enable, WalkScope::All, u"PC1"_s, 0, {{}, {}, {}}, {}, 0},
    };
    for (const SettingCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(renewStationSockets());
        SecuritySettings settings(context, *channel);
        duringWait = [&](int waitNumber) {
            EXPECT_TRUE(channel->walkRunning());
            if (waitNumber == c.abortAfter)
                channel->abortWalk();
        };

        StationWalk *walk = settings.SendSetting(c.index, c.choice, c.scope, c.selected);

        EXPECT_EQ(walk != nullptr, c.index >= 0);
        if (walk) {
            StationWalk::Result result{};
            ASSERT_TRUE(walkEnds(walk, &result));
            EXPECT_EQ(result, c.abortAfter ? StationWalk::Result::Aborted : StationWalk::Result::Completed);
        }

        // As vectors: Qt 6.4 compares two empty QList<double>s with memcmp on null pointers,
        // which the undefined-behaviour sanitizer stops.
        EXPECT_EQ(std::vector<double>(waited.cbegin(), waited.cend()), std::vector<double>(c.waits, 2.0));
        if (c.choice != SettingChoice::None) {
            EXPECT_EQ(statusDuringWaits, c.statusTexts);
        }
        EXPECT_TRUE(tick.isOn());
        EXPECT_FALSE(channel->walkRunning());
        EXPECT_TRUE(status.text().isEmpty());
        EXPECT_EQ(receivedByPrograms(), c.stationsGet);
    }
}

} // namespace
