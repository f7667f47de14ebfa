// What a station that disagrees with its PC row is sent: the row is the truth.

#include "server/stations/stationcorrection.h"

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

using Shows = StationStateReport::Shows;

// The kinds of PC row a report can meet. A case names one of them and rowOf() builds the row, so
// the table need not spell out start times, members and pauses.
enum class Usage { Idle, Anonymous, Member, PausedAnonymous, JustStarted };

// Must stay above REPORTED, which is computed from it: constants at namespace scope are
// initialised in the order they are defined.
const QDateTime STARTED(QDate(2026, 12, 13), QTime(10, 0, 0));
// When the reports arrive: ten minutes into the usage.
const QDateTime REPORTED = STARTED.addSecs(600);

// A row of the table: the usage and the report that meet, and the command that must come of it.
// The name also becomes the test's name, so it may hold only letters, digits and underscores.
struct CorrectionCase {
    const char *name;
    Usage usage;
    double remain;
    Shows shows;
    bool starting;
    PauseLocks pauseLocks;
    QByteArray command; // empty: none
    // Compared only when a command is expected; for the others it is left empty.
    const char *disagreement;
};

// A remainder of 25.4 is sent as START25, while 0.4 leaves no whole minute and gives no command. A
// locked station gets START for an anonymous usage but RESUME with the name for a member's; one
// that is just starting gets RESUME for both, with nothing after WHO when the usage is anonymous.
// The last test takes its member case by position, so the second entry must stay where it is.
const CorrectionCase CORRECTION_CASES[] = {
    {"CountingShownLockedIsStarted", Usage::Anonymous, 25.4, Shows::Locked, false, PauseLocks::No,
     "START25", "shows locked while in use"},
    {"MembersUsageShownLockedIsResumedWithTheMember", Usage::Member, 40, Shows::Locked, false,
     PauseLocks::No, "RESUME40,WHOmaria", "shows locked while in use"},
    {"CountingShownInUseAgrees", Usage::Anonymous, 25, Shows::InUse, false, PauseLocks::No, "", ""},
    {"CountingShownFrozenIsLeft", Usage::Anonymous, 25, Shows::Frozen, false, PauseLocks::No, "", ""},
    {"UsageJustStartedMayBeNewerThanTheReport", Usage::JustStarted, 30, Shows::Locked, false,
     PauseLocks::No, "", ""},
    {"StartingWhileTheUsageJustStartedResumes", Usage::JustStarted, 30, Shows::Locked, true,
     PauseLocks::No, "RESUME30,WHO", "starts while in use"},
    {"NoMinutesLeftIsLeftToTheTick", Usage::Anonymous, 0.4, Shows::Locked, false, PauseLocks::No, "", ""},
    {"IdleShownInUseIsLocked", Usage::Idle, 0, Shows::InUse, false, PauseLocks::No, "LOCK",
     "shows in use while idle"},
    {"IdleShownLockedAgrees", Usage::Idle, 0, Shows::Locked, false, PauseLocks::No, "", ""},
    {"IdleShownFrozenIsLeft", Usage::Idle, 0, Shows::Frozen, false, PauseLocks::No, "", ""},
    {"StartingWithAnonymousUsageResumesWithoutName", Usage::Anonymous, 12, Shows::Locked, true,
     PauseLocks::No, "RESUME12,WHO", "starts while in use"},
    {"StartingWithMembersUsageResumesWithTheMember", Usage::Member, 999999, Shows::Locked, true,
     PauseLocks::No, "RESUME999999,WHOmaria", "starts while in use"},
    {"StartingWithoutUsageStaysLocked", Usage::Idle, 0, Shows::Locked, true, PauseLocks::No, "", ""},
    {"StartingWithoutUsageShownInUseIsLocked", Usage::Idle, 0, Shows::InUse, true, PauseLocks::No,
     "LOCK", "shows in use while idle"},
    {"PauseThatLocksShownInUseIsLocked", Usage::PausedAnonymous, 20, Shows::InUse, false,
     PauseLocks::Yes, "LOCK", "shows in use while paused"},
    {"PauseThatLocksShownLockedAgrees", Usage::PausedAnonymous, 20, Shows::Locked, false,
     PauseLocks::Yes, "", ""},
    {"BookkeepingPauseShownInUseIsLeft", Usage::PausedAnonymous, 20, Shows::InUse, false,
     PauseLocks::No, "", ""},
    {"BookkeepingPauseShownLockedIsLeft", Usage::PausedAnonymous, 20, Shows::Locked, false,
     PauseLocks::No, "", ""},
};

PcRow rowOf(const CorrectionCase &c)
{
    PcRow row;
    row.pcNo = u"PC01"_s;
    row.ip = u"127.0.0.5"_s;
    row.remain = c.remain;
    // Returns before start is set: a null start is what makes the row idle.
    if (c.usage == Usage::Idle)
        return row;
    // JustStarted is FRESH_USAGE_SECONDS minus 1 seconds old when the report arrives, one second
    // inside the limit. The other usages are 600 seconds old.
    row.start = c.usage == Usage::JustStarted ? REPORTED.addSecs(1 - FRESH_USAGE_SECONDS) : STARTED;
    // The blank after the name is deliberate: the expected commands end in WHOmaria, so the name
    // must be trimmed before it is sent.
    row.member = c.usage == Usage::Member ? u"maria "_s : u"Anonymous"_s;
    row.memberFlag = c.usage == Usage::Member ? 1 : 0;
    // Paused five minutes into the usage, which is five minutes before the report arrives.
    if (c.usage == Usage::PausedAnonymous)
        row.pausedAt = row.start.addSecs(300);
    return row;
}

class Correction : public ::testing::TestWithParam<CorrectionCase>
{
};

TEST_P(Correction, BringsTheStationBackToItsRow)
{
    const CorrectionCase &c = GetParam();
    StationStateReport report;
    report.shows = c.shows;
    report.starting = c.starting;

    const std::optional<StationCorrection> correction = stationCorrection(rowOf(c), report, c.pauseLocks, REPORTED);

    if (c.command.isEmpty()) {
        // The text after << is evaluated only when the check fails, that is when correction holds
        // a value, so the dereference is valid there.
        EXPECT_FALSE(correction) << correction->command.toStdString();
        return;
    }
    // Stops the test before the lines below would dereference an empty optional.
    ASSERT_TRUE(correction);
    EXPECT_EQ(correction->command, c.command);
    EXPECT_EQ(correction->disagreement, QLatin1String(c.disagreement));
}

INSTANTIATE_TEST_SUITE_P(StationCorrection, Correction, ::testing::ValuesIn(CORRECTION_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The member pressed Member Logout while the server could not be reached: the station is
// locked for someone who has left, and its logout, not a RESUME, ends the usage. Once the
// logout is answered the same report would bring the usage back.
TEST(StationCorrection, AStationLockedForAMemberWhoLeftStaysLockedUntilTheLogout)
{
    // The member's usage shown locked, which the table expects to be answered with
    // RESUME40,WHOmaria.
    const CorrectionCase member = CORRECTION_CASES[1];
    StationStateReport report;
    report.shows = Shows::Locked;
    report.logoutHeld = true;
    EXPECT_FALSE(stationCorrection(rowOf(member), report, PauseLocks::No, REPORTED));

    // Row, report and time are otherwise the same in both calls, so the flag alone decides between
    // no command and a correction.
    report.logoutHeld = false;
    EXPECT_TRUE(stationCorrection(rowOf(member), report, PauseLocks::No, REPORTED));
}

} // namespace
