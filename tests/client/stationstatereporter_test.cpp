// The station's state reports as the server's command port on 127.0.0.1 receives them, from
// a lock screen on a recording shell and a hand-moved clock: what each field says, when a
// report goes at once, the regular reports on a short interval, and where they go.

#include "client/lockscreen.h"
#include "client/stationstatereporter.h"
#include "common/ctlreg.h"
#include "support/fakelockscreenwindow.h"
#include "support/manualclock.h"
#include "support/portoffset.h"
#include "support/programprocess.h"
#include "support/recordingshell.h"

#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <functional>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.61"_s);
const QHostAddress OTHER_SENDER(u"127.0.0.62"_s);
// The clock stands here until a test moves it, so the reported time and the seconds left can be
// compared exactly, with no tolerance.
const QDateTime START(QDate(2027, 1, 4), QTime(18, 0, 0));
constexpr int WAIT_MS = 5000;

using Shows = StationStateReport::Shows;
using Refusal = StationStateReport::Refusal;
using DelayedLock = StationActions::DelayedLock;

class StationStateReporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The receiving socket is bound before any reporter exists, because a datagram sent to an
        // unbound port is lost and the first report goes out at start.
        ASSERT_TRUE(bindAsServerCommandPort(server, SERVER));
        // Port 0 lets the system choose a free port. The address matters, since nextReport checks
        // that each report comes from it.
        ASSERT_TRUE(stationSocket.bind(STATION, 0));
        lockScreen.prepare();
    }

    void startReports(std::optional<QHostAddress> knownServer)
    {
        // Tests that need a signer or a short interval build the reporter themselves, because both
        // have to be set before start() sends the first report.
        reporter = std::make_unique<StationStateReporter>(lockScreen, clock, stationSocket, knownServer);
        reporter->start();
    }

    // The next report that arrives, with the address it came from.
    std::optional<StationStateReport> nextReport(QUdpSocket &at)
    {
        // A report that never comes gives nullopt after WAIT_MS, so the comparison in the test
        // fails instead of hanging. Text that does not parse ends the same way.
        if (!ProgramProcess::waitUntil([&] { return at.hasPendingDatagrams(); }, WAIT_MS))
            return std::nullopt;
        const QNetworkDatagram datagram = at.receiveDatagram();
        EXPECT_EQ(datagram.senderAddress(), STATION);
        return StationStateReport::parse(datagram.data());
    }
    std::optional<StationStateReport> nextReport() { return nextReport(server); }

    // Lets the event loop run its pending turn (where a change's report goes), then tells
    // whether anything arrived.
    bool anythingArrived(QUdpSocket &at)
    {
        // The second turn picks up work that the first one queued. Nothing waits here, so false
        // means only that no report has arrived by now.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return at.hasPendingDatagrams();
    }

    static StationStateReport report(Shows shows, std::optional<qint64> left, const QString &who,
                                     bool starting, Refusal refused, const QDateTime &at)
    {
        // The fields are filled by position, and the order differs from the parameters: the
        // refusal comes before the starting flag, and the name is last. The flag between starting
        // and the name is false in every report expected here.
        return {shows, left, at.toMSecsSinceEpoch(), refused, starting, false, who};
    }

    QTemporaryDir folder;
    ManualClock clock{START};
    RecordingShell shell;
    FakeLockScreenWindow window;
    ctlReg registry{folder.filePath(u"registry.reg"_s)};
    // Members are built in the order they are declared, so the window, shell, clock and registry
    // must stand above the lock screen that takes them.
    LockScreen lockScreen{window, shell, clock, registry, folder.path()};
    QUdpSocket server;
    QUdpSocket stationSocket;
    // Declared last so that it is destroyed first, while the lock screen, clock and socket it was
    // built with still exist.
    std::unique_ptr<StationStateReporter> reporter;
};

TEST_F(StationStateReporterTest, AStartingProgramReportsAtOnceThatItIsLockedAndStarting)
{
    startReports(SERVER);
    // The starting flag is true because no command has been obeyed yet. A locked station has no
    // seconds left to report.
    EXPECT_EQ(nextReport(), report(Shows::Locked, std::nullopt, QString(), true, Refusal::None, START));
}

TEST_F(StationStateReporterTest, EachChangeIsReportedAtOnceWithTheFieldsItChanged)
{
    startReports(SERVER);
    ASSERT_TRUE(nextReport());
    // An obeyed command clears the starting flag. That alone counts as a change, so a report
    // follows although the lock stays up.
    reporter->commandObeyed(SERVER);
    EXPECT_EQ(nextReport(), report(Shows::Locked, std::nullopt, QString(), false, Refusal::None, START));

    // The steps run in order on the same lock screen and reporter, so each expected report also
    // carries what the earlier steps left behind.
    struct Step {
        const char *name;
        std::function<void()> change;
        StationStateReport expected;
    };
    // The countdown of 30 minutes is 1800 s, so 90 s later 1710 s are left.
    const QDateTime later = START.addSecs(90);
    const QList<Step> steps{
        {"start",
         [&] {
             lockScreen.HideLockScreen();
             lockScreen.StartCountdown(u"30"_s);
         },
         report(Shows::InUse, 1800, QString(), false, Refusal::None, START)},
        {"the member's login",
         [&] { reporter->setMember(u"maria"_s); },
         report(Shows::InUse, 1800, u"maria"_s, false, Refusal::None, START)},
        {"a refused command, 90 s on",
         [&] {
             // Moving the clock sends nothing by itself. The refusal causes the report, which then
             // carries the new time and the seconds left at that time, with the usage and the
             // member unchanged.
             clock.setNow(later);
             reporter->commandRefused(Refusal::Clock, SERVER);
         },
         report(Shows::InUse, 1710, u"maria"_s, false, Refusal::Clock, later)},
        {"LOCK freezes, ends the countdown and the member's usage",
         [&] {
             // The obeyed command clears the refusal of the step before. All four calls happen
             // before the event loop runs again, so they are expected to give one report of the
             // final state, in which the member's name is gone without a call to setMember.
             reporter->commandObeyed(SERVER);
             lockScreen.switchDelayedLock(DelayedLock::On);
             lockScreen.endCountdown();
             lockScreen.FreezeAllWindow();
         },
         report(Shows::Frozen, std::nullopt, QString(), false, Refusal::None, later)},
        {"the lock comes up", [&] { lockScreen.ShowLockScreen(); },
         report(Shows::Locked, std::nullopt, QString(), false, Refusal::None, later)},
        {"open time",
         [&] {
             // A countdown of 9999 is open time: the station is in use, but the report has no
             // seconds left. The next step starts 45 minutes over it, and 2700 s appear.
             lockScreen.HideLockScreen();
             lockScreen.StartCountdown(u"9999"_s);
         },
         report(Shows::InUse, std::nullopt, QString(), false, Refusal::None, later)},
        {"a new countdown with nothing else new",
         [&] { lockScreen.StartCountdown(u"45"_s); },
         report(Shows::InUse, 2700, QString(), false, Refusal::None, later)},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // The expected report is taken off the socket first, so whatever is still found afterwards
        // is a surplus one.
        EXPECT_EQ(nextReport(), step.expected);
        // One report for all the steps of one change.
        EXPECT_FALSE(anythingArrived(server));
    }
}

TEST_F(StationStateReporterTest, TheSecondsLeftAndTheClockMovingAreNoChange)
{
    startReports(SERVER);
    ASSERT_TRUE(nextReport());
    lockScreen.HideLockScreen();
    lockScreen.StartCountdown(u"10"_s);
    ASSERT_TRUE(nextReport());
    // The time left falls from 600 s to 570 s. The two calls below set what already holds, no
    // member and no freeze, so none of the three may cause a report.
    clock.advanceSeconds(30);
    reporter->setMember(QString());
    lockScreen.UnfreezeAllWindow();
    EXPECT_FALSE(anythingArrived(server));
}

TEST_F(StationStateReporterTest, ReportsFollowTheIntervalWithTheCountdownAndTheClock)
{
    reporter = std::make_unique<StationStateReporter>(lockScreen, clock, stationSocket, SERVER);
    // Set before start(), and short enough that the waits below see regular reports rather than
    // ones caused by a change.
    reporter->setInterval(std::chrono::milliseconds(50));
    lockScreen.HideLockScreen();
    lockScreen.StartCountdown(u"2"_s);
    reporter->start();
    EXPECT_EQ(nextReport(), report(Shows::InUse, 120, QString(), true, Refusal::None, START));
    // Of the 120 s, 100 are left after 20 and 45 after 75. After 130 the countdown is 10 s past
    // its end and the report says 0, not a negative number, with the station still in use.
    for (const qint64 seconds : {20, 75, 130}) {
        SCOPED_TRACE(seconds);
        // The reporter runs in this thread, so it sends nothing between this line and the end of
        // the draining loop. The next report to arrive is therefore made with the new time.
        clock.setNow(START.addSecs(seconds));
        // Those sent before the clock moved.
        while (server.hasPendingDatagrams())
            server.receiveDatagram();
        // Nothing changed but the time: the report comes with the interval.
        EXPECT_EQ(nextReport(),
                  report(Shows::InUse, qMax<qint64>(0, 120 - seconds), QString(), true, Refusal::None,
                         START.addSecs(seconds)));
    }
}

TEST_F(StationStateReporterTest, WithoutItsServerTheStationReportsWhereItsLastCommandCameFrom)
{
    QUdpSocket otherServer;
    // Both servers listen on the same port number and differ only in address, so the address alone
    // decides which one gets a report.
    ASSERT_TRUE(otherServer.bind(OTHER_SENDER, port(PortId::ServerCommand)));
    startReports(std::nullopt);
    EXPECT_FALSE(anythingArrived(server));

    // Even a refused command tells the station where to report, and its sender learns the reason.
    // The starting flag stays set until a command is obeyed.
    reporter->commandRefused(Refusal::Unsigned, SERVER);
    EXPECT_EQ(nextReport(), report(Shows::Locked, std::nullopt, QString(), true, Refusal::Unsigned, START));
    // The latest sender replaces the earlier one, so the report goes to the second server and the
    // first gets nothing more.
    reporter->commandObeyed(OTHER_SENDER);
    EXPECT_EQ(nextReport(otherServer), report(Shows::Locked, std::nullopt, QString(), false, Refusal::None, START));
    EXPECT_FALSE(anythingArrived(server));
}

TEST_F(StationStateReporterTest, AKnownServerGetsTheReportsWhoeverSendsCommands)
{
    QUdpSocket otherServer;
    ASSERT_TRUE(otherServer.bind(OTHER_SENDER, port(PortId::ServerCommand)));
    startReports(SERVER);
    ASSERT_TRUE(nextReport());
    // Clearing the starting flag makes a report due. Waiting for it at the known server first
    // means the check of the other socket comes after the report was sent.
    reporter->commandObeyed(OTHER_SENDER);
    EXPECT_TRUE(nextReport());
    EXPECT_FALSE(anythingArrived(otherServer));
}

TEST_F(StationStateReporterTest, ReportsGoOutThroughTheSigner)
{
    reporter = std::make_unique<StationStateReporter>(lockScreen, clock, stationSocket, SERVER);
    // Set before start() so that the first report already passes through it.
    reporter->setSigner([](const QByteArray &text) { return "SIGNED " + text; });
    reporter->start();
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return server.hasPendingDatagrams(); }, WAIT_MS));
    // The raw datagram is compared, because the signer gets the whole built report and what it
    // returns is sent unaltered.
    EXPECT_EQ(server.receiveDatagram().data(),
              "SIGNED " + report(Shows::Locked, std::nullopt, QString(), true, Refusal::None, START).build());
}

} // namespace
