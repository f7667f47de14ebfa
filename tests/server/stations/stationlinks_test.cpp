// A station's link through what the server hears: reports, acknowledgements, refusals,
// silence and commands left unanswered; each change announced once.

#include "server/stations/stationlinks.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

using State = StationLink::State;
using Reason = StationLink::Reason;
using Shows = StationStateReport::Shows;

const QDateTime T0(QDate(2026, 12, 13), QTime(10, 0, 0));
const QString IP = u"127.0.0.31"_s;

StationStateReport reportAt(qint64 offsetSeconds, Shows shows = Shows::InUse,
                            StationStateReport::Refusal refused = StationStateReport::Refusal::None)
{
    StationStateReport report;
    report.shows = shows;
    report.secondsLeft = 1740;
    report.clockMs = T0.toMSecsSinceEpoch() + offsetSeconds * 1000;
    report.refused = refused;
    report.who = u"maria"_s;
    return report;
}

// One thing heard (or not), `second` seconds after T0.
struct Event {
    qint64 second;
    std::function<void(StationLinks &, const QDateTime &)> happen;
};

Event report(qint64 second, qint64 clockOffset = 0,
             StationStateReport::Refusal refused = StationStateReport::Refusal::None)
{
    return {second, [=](StationLinks &links, const QDateTime &at) {
                StationStateReport r = reportAt(clockOffset, Shows::InUse, refused);
                r.clockMs += second * 1000;
                links.reportAccepted(IP, r, at);
            }};
}
Event ack(qint64 second)
{
    return {second, [](StationLinks &links, const QDateTime &at) { links.acknowledged(IP, at); }};
}
Event refused(qint64 second, Reason reason, std::optional<qint64> offset = std::nullopt)
{
    return {second, [=](StationLinks &links, const QDateTime &at) { links.refused(IP, reason, at, offset); }};
}
Event unanswered(qint64 second)
{
    return {second, [](StationLinks &links, const QDateTime &) { links.unreachable(IP); }};
}
Event silenceCheck(qint64 second)
{
    return {second, [](StationLinks &links, const QDateTime &at) { links.checkSilence(at); }};
}

struct LinkCase {
    const char *name;
    QList<Event> events;
    State state;
    Reason reason;
    int changes; // linkChanged signals over the whole case
    QString summary;
};

const LinkCase LINK_CASES[] = {
    {"NeverHeardIsUnknown", {silenceCheck(100)}, State::Unknown, Reason::None, 0, u"unknown"_s},
    {"ReportedIsOnline", {report(0)}, State::Online, Reason::None, 1, u"online"_s},
    {"AcknowledgedIsOnline", {ack(0)}, State::Online, Reason::None, 1, u"online"_s},
    {"ThreeReportsMissedIsOffline", {report(0), silenceCheck(45), silenceCheck(46), silenceCheck(60)},
     State::Offline, Reason::None, 2, u"offline"_s},
    {"TwoReportsMissedStaysOnline", {report(0), report(15), silenceCheck(59)}, State::Online,
     Reason::None, 1, u"online"_s},
    {"ReportAfterSilenceIsBackOnline", {report(0), silenceCheck(50), report(52)}, State::Online,
     Reason::None, 3, u"online"_s},
    {"UnansweredCommandsMarkUnreachableOnce", {report(0), unanswered(31), unanswered(35), silenceCheck(50)},
     State::Offline, Reason::Unreachable, 2, u"offline: unreachable"_s},
    {"AckEndsAnOutage", {report(0), unanswered(31), ack(32)}, State::Online, Reason::None, 3,
     u"online"_s},
    {"ClockFortySecondsAheadRefusesClock", {report(0, 40), report(15, 41)}, State::Refusing,
     Reason::Clock, 1, u"refusing: clock (+41 s)"_s},
    {"ClockThirtySecondsOffIsStillOnline", {report(0, -30)}, State::Online, Reason::None, 1,
     u"online"_s},
    {"StaleStampRefusesClockWithItsOffset", {refused(0, Reason::Clock, -40)}, State::Refusing,
     Reason::Clock, 1, u"refusing: clock (-40 s)"_s},
    {"WrongKey", {report(0), refused(15, Reason::WrongKey), refused(30, Reason::WrongKey)},
     State::Refusing, Reason::WrongKey, 2, u"refusing: wrong key"_s},
    {"UnsignedStation", {refused(0, Reason::Unsigned)}, State::Refusing, Reason::Unsigned, 1,
     u"refusing: unsigned"_s},
    {"StationRefusedOurCommand", {report(0, 0, StationStateReport::Refusal::WrongKey)},
     State::Refusing, Reason::WrongKey, 1, u"refusing: wrong key"_s},
    {"AckLeavesARefusalToTheNextReport", {refused(0, Reason::WrongKey), ack(1)}, State::Refusing,
     Reason::WrongKey, 1, u"refusing: wrong key"_s},
    {"RefusingStationUnansweredStaysRefusing", {refused(0, Reason::Unsigned), unanswered(31)},
     State::Refusing, Reason::Unsigned, 1, u"refusing: unsigned"_s},
    {"RefusingStationFallenSilentIsOffline", {refused(0, Reason::Unsigned), silenceCheck(46)},
     State::Offline, Reason::None, 2, u"offline"_s},
    {"ReportThatAgreesEndsARefusal", {refused(0, Reason::Clock, 40), report(15)}, State::Online,
     Reason::None, 2, u"online"_s},
};

class Link : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(Link, FollowsWhatIsHeard)
{
    const LinkCase &c = GetParam();
    StationLinks links;
    QSignalSpy changes(&links, &StationLinks::linkChanged);
    for (const Event &event : c.events)
        event.happen(links, T0.addSecs(event.second));

    const StationLink link = links.link(u" 127.0.0.31 "_s);
    EXPECT_EQ(link.state, c.state) << StationLink::stateText(link.state).toStdString();
    EXPECT_EQ(link.reason, c.reason) << StationLink::reasonText(link.reason).toStdString();
    EXPECT_EQ(link.summary(), c.summary);
    EXPECT_EQ(changes.size(), c.changes);
}

INSTANTIATE_TEST_SUITE_P(StationLinks, Link, ::testing::ValuesIn(LINK_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StationLinks, ReportTellsWhatTheStationShowsAndWhen)
{
    StationLinks links;
    QSignalSpy changed(&links, &StationLinks::changed);
    const QDateTime heard = T0.addSecs(5);
    StationStateReport locked = reportAt(3, Shows::Locked);
    locked.secondsLeft.reset();
    locked.who.clear();

    links.reportAccepted(IP, reportAt(3), heard);
    StationLink link = links.link(IP);
    EXPECT_EQ(link.lastHeard, heard);
    EXPECT_EQ(link.shows, Shows::InUse);
    EXPECT_EQ(link.secondsLeft, 1740);
    EXPECT_EQ(link.who, u"maria"_s);
    EXPECT_EQ(link.clockOffsetSeconds, -2) << "the report's clock 3 s after T0, read 5 s after";

    links.reportAccepted(IP, locked, heard);
    link = links.link(IP);
    EXPECT_EQ(link.shows, Shows::Locked);
    EXPECT_FALSE(link.secondsLeft);
    EXPECT_TRUE(link.who.isEmpty());
    EXPECT_EQ(changed.size(), 2) << "what it shows changed, its link did not";
    EXPECT_EQ(links.link(u"127.0.0.32"_s), StationLink()) << "another station is unknown";
}

} // namespace
