// The command channel with its numbered delivery and the station reports it reads: real UDP
// sockets on 127.0.0.x stand for station programs, the clock moves by hand and the resends
// are asked for at once instead of waited for.

#include "common/protocolnumberedcommand.h"
#include "common/protocolstatereport.h"
#include "common/signedmessage.h"
#include "server/comms/clientchannel.h"
#include "server/comms/commanddelivery.h"
#include "server/comms/stationreports.h"
#include "server/comms/stationsigning.h"
#include "server/stations/stationlinks.h"
#include "support/portoffset.h"
#include "support/stationfixture.h"
#include "support/stationsocket.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

using Shows = StationStateReport::Shows;
using State = StationLink::State;
using Reason = StationLink::Reason;

const QHostAddress SERVER_ADDRESS(u"127.0.0.1"_s);
const QString STATION_IP = u"127.0.0.51"_s;
// Compared as a whole log message, so it matches only in tests that name their station PC01.
const QString UNREACHABLE_LINE = u"Station PC01 does not answer: unreachable"_s;

// Joins a real command channel to one socket that plays the station at 127.0.0.51. A report
// written by that socket passes through the channel to StationReports, which updates links and may
// send a correction back; the tests then read links, the log and the received datagrams. Time
// moves only when a test advances f.clock, while the sockets need the Qt event loop to run, which
// the waits in the helpers provide.
class StationReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The probe takes the server's command port and must be closed again before the channel
        // binds it.
        QUdpSocket probe;
        ASSERT_TRUE(bindAsServerCommandPort(probe, SERVER_ADDRESS));
        probe.close();
        channel = std::make_unique<ClientChannel>(f.status);
        QString error;
        ASSERT_TRUE(channel->bind(SERVER_ADDRESS, &error)) << error.toStdString();
        // Delivery runs on the manual clock, so a resend falls due when a test advances time, not
        // while it waits for a socket.
        channel->startDelivery(f.clock);
        reports = std::make_unique<StationReports>(*channel, links, f.cafe.db(), f.clock, f.log);
        ASSERT_TRUE(station.bind(QHostAddress(STATION_IP), port(PortId::ClientCommand)));
        // The loop empties the socket on each signal, because Qt does not emit readyRead again for
        // datagrams left unread.
        QObject::connect(&station, &QUdpSocket::readyRead, [this] {
            while (station.hasPendingDatagrams())
                received.append(station.receiveDatagram().data());
        });
    }

    // clockMs is the station's own clock in milliseconds since the epoch, while the fixture's
    // other time helpers count seconds.
    static QByteArray report(Shows shows, bool starting = false, qint64 clockMs = 0)
    {
        StationStateReport r;
        r.shows = shows;
        r.starting = starting;
        r.clockMs = clockMs;
        return r.build();
    }

    // Sends `datagram` from the station and waits until the channel has read it.
    void stationSays(const QByteArray &datagram)
    {
        // The spies must exist before the datagram is written. One signal of the three is enough
        // to end the wait, so this helper suits reports, acknowledgements and refusals alike, but
        // a datagram that raises none of them fails after five seconds.
        QSignalSpy reported(channel.get(), &ClientChannel::stateReported);
        QSignalSpy acked(channel.get(), &ClientChannel::acknowledgementReceived);
        QSignalSpy refused(channel.get(), &ClientChannel::stationRefused);
        station.writeDatagram(datagram, SERVER_ADDRESS, port(PortId::ServerCommand));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty() || !acked.isEmpty() || !refused.isEmpty(); }, 5000))
            << datagram.toStdString();
    }

    // What the station received before the end mark, numbered commands read to their text.
    QList<QByteArray> receivedUntilEnd()
    {
        // The mark follows everything sent earlier to the station, so its arrival shows that
        // nothing sent before it is still on the way. It may itself arrive numbered or signed,
        // hence the test on how a datagram ends instead of on equality.
        channel->sendDatagram(STATION_IP, END_MARK);
        const auto ended = [this] {
            return std::ranges::any_of(received, [](const QByteArray &d) { return d.endsWith(END_MARK); });
        };
        EXPECT_TRUE(QTest::qWaitFor(ended, 5000));
        QList<QByteArray> before;
        // The received list is not cleared, so a second call in one test would stop at the first
        // mark again and return the same datagrams.
        for (const QByteArray &datagram : std::as_const(received)) {
            if (datagram.endsWith(END_MARK))
                break;
            before.append(datagram);
        }
        return before;
    }

    static QList<QByteArray> texts(const QList<QByteArray> &datagrams)
    {
        QList<QByteArray> commands;
        for (const QByteArray &datagram : datagrams) {
            // A datagram that does not parse as numbered is kept as it is, so plain and numbered
            // commands can be compared in one list. Resent copies stay separate entries: START30
            // sent twice gives two.
            const std::optional<NumberedCommand> numbered = NumberedCommand::parse(datagram);
            commands.append(numbered ? numbered->command : datagram);
        }
        return commands;
    }

    // PC01, the station, in use for five minutes.
    void addInUse(const PcFields &fields)
    {
        // The station gets the test's address afterwards, because its reports come from STATION_IP
        // and have to lead to this row.
        const qint64 id = f.addStationInUse(u"PC01"_s, 5, fields);
        ASSERT_TRUE(PcTable::update(f.cafe.db(), id, {{PcColumn::IP, STATION_IP}}));
    }

    // The clock moves first, so that resendDue judges by the new time. Each call makes one resend
    // pass however many seconds it skips, which is why the tests that follow a whole series of
    // resends step one second at a time.
    void advanceSeconds(qint64 seconds)
    {
        f.clock.advanceSeconds(seconds);
        channel->delivery()->resendDue();
    }

    int logged(const QString &line) const
    {
        return int(std::ranges::count_if(f.log.entries(), [&](const ActivityLog::Entry &e) {
            return e.message == line;
        }));
    }

    // Members are destroyed from the last to the first, so reports goes before the channel and
    // links it was built on, and those go before the clock, database and log in the fixture.
    StationFixture f;
    // The station program: its command socket, which also sends its reports.
    QUdpSocket station;
    QList<QByteArray> received;
    StationLinks links;
    std::unique_ptr<ClientChannel> channel;
    std::unique_ptr<StationReports> reports;
};

// Without a report first, the channel has no sign that the station can acknowledge. Forty seconds
// of resend passes must therefore leave one plain copy of each command and no outage in the log.
TEST_F(StationReportsTest, StationThatNeverReportedGetsEachCommandOncePlain)
{
    f.addStation(u"PC01"_s, STATION_IP);
    channel->sendDatagram(STATION_IP, "LOCK");
    channel->sendDatagram(STATION_IP, "START30");
    for (int i = 0; i < 40; ++i)
        advanceSeconds(1);

    EXPECT_EQ(receivedUntilEnd(), (QList<QByteArray>{"LOCK", "START30"}));
    EXPECT_EQ(links.link(STATION_IP).state, State::Unknown);
    EXPECT_EQ(logged(UNREACHABLE_LINE), 0);
}

TEST_F(StationReportsTest, ReportedStationGetsNumberedCommandsSentAgainUntilAcknowledged)
{
    f.addStation(u"PC01"_s, STATION_IP);
    stationSays(report(Shows::Locked, false, f.clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(links.link(STATION_IP).state, State::Online);

    channel->sendDatagram(STATION_IP, "START30");
    advanceSeconds(1);
    // Both copies must have arrived before they are indexed: the one sent at once and the one
    // resent after a second.
    ASSERT_TRUE(QTest::qWaitFor([this] { return received.size() == 2; }, 5000));
    const std::optional<NumberedCommand> first = NumberedCommand::parse(received[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->command, "START30");
    EXPECT_EQ(received[1], received[0]) << "sent again with the same number";

    // Both copies carry the same number, so a single acknowledgement settles the command. The
    // forty seconds that follow would reveal any further copy.
    stationSays(CommandAcknowledgement{first->number}.build());
    EXPECT_FALSE(channel->delivery()->hasPending(STATION_IP));
    for (int i = 0; i < 40; ++i)
        advanceSeconds(1);
    EXPECT_EQ(texts(receivedUntilEnd()), (QList<QByteArray>{"START30", "START30"}));
}

// The station reports first, so on its usual port its commands would be numbered. Switching the
// remote port to the updater must turn that off and leave nothing waiting for an acknowledgement.
TEST_F(StationReportsTest, UpdaterCommandsAreNeverNumbered)
{
    StationSocket updater(STATION_IP, PortId::Updater);
    ASSERT_TRUE(updater.bound());
    stationSays(report(Shows::Locked, false, f.clock.now().toMSecsSinceEpoch()));
    channel->setRemotePort(PortId::Updater);
    channel->sendDatagram(STATION_IP, "UPDATECLIENTPROG");
    channel->sendDatagram(STATION_IP, END_MARK);
    EXPECT_EQ(updater.receivedUntilEnd(), QList<QByteArray>{"UPDATECLIENTPROG"});
    EXPECT_FALSE(channel->delivery()->hasPending(STATION_IP));
}

// Two commands two seconds apart both run out of resends, yet the outage is logged once. Each is
// seen six times: the first sending and five resends.
TEST_F(StationReportsTest, StationUnansweredPastTheLastResendIsLoggedUnreachableOnce)
{
    f.addStation(u"PC01"_s, STATION_IP);
    stationSays(report(Shows::Locked, false, f.clock.now().toMSecsSinceEpoch()));

    channel->sendDatagram(STATION_IP, "LOCK");
    advanceSeconds(2);
    channel->sendDatagram(STATION_IP, "REFRESH");
    for (int i = 0; i < 45; ++i)
        advanceSeconds(1);

    EXPECT_EQ(logged(UNREACHABLE_LINE), 1);
    EXPECT_EQ(links.link(STATION_IP).summary(), u"offline: unreachable"_s);
    const QList<QByteArray> commands = texts(receivedUntilEnd());
    EXPECT_EQ(commands.count("LOCK"), 6);
    EXPECT_EQ(commands.count("REFRESH"), 6);

    // Heard again: back online, and the next outage is logged again.
    stationSays(report(Shows::Locked, false, f.clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(logged(u"Station PC01 is back online"_s), 1);
    // The log keeps its earlier lines, so the second outage raises the count from 1 to 2.
    channel->sendDatagram(STATION_IP, "LOCK");
    for (int i = 0; i < 35; ++i)
        advanceSeconds(1);
    EXPECT_EQ(logged(UNREACHABLE_LINE), 2);
}

// The clock stands still between the reports, so no resend can add a copy: a second START25 could
// only come from a second correction. The 25 is the REMAIN value of the row.
TEST_F(StationReportsTest, StationShowingLockedWhileInUseIsStartedOnceWhileTheStartIsPending)
{
    addInUse({{PcColumn::REMAIN, 25.0}});
    const QString line = u"Correction -> PC01 shows locked while in use: START25"_s;

    stationSays(report(Shows::Locked, false, f.clock.now().toMSecsSinceEpoch()));
    stationSays(report(Shows::Locked, false, f.clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(logged(line), 1) << "no second correction while the first waits for its answer";
    EXPECT_EQ(texts(receivedUntilEnd()), QList<QByteArray>{"START25"});
}

TEST_F(StationReportsTest, StartingStationTakesUpTheMembersUsage)
{
    addInUse({{PcColumn::REMAIN, 55.0}, {PcColumn::MEMBER, u"maria"_s}, {PcColumn::MEMBERFLAG, 1}});
    stationSays(report(Shows::Locked, true, f.clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(logged(u"Correction -> PC01 starts while in use: RESUME55,WHOmaria"_s), 1);
    EXPECT_EQ(texts(receivedUntilEnd()), QList<QByteArray>{"RESUME55,WHOmaria"});
}

// In a café with a key: what a station's refused report says about its link, and that it
// is never obeyed.
struct RefusalCase {
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    // How the station signs its report: with the café key or another, its clock off by.
    enum class Signs { Unsigned, OtherKey, CafeKey } signs;
    // Positive when the station's clock is ahead of the server's.
    qint64 clockOffsetSeconds;
    State state;
    Reason reason;
    // Empty where the signature itself fails, as the station's clock is then not shown.
    std::optional<qint64> shownOffset;
};

// Offsets of 40 and -45 seconds are refused but still shown on the link, because the key was
// right; 2 seconds is accepted.
const RefusalCase REFUSAL_CASES[] = {
    {"Unsigned", RefusalCase::Signs::Unsigned, 0, State::Refusing, Reason::Unsigned, std::nullopt},
    {"WrongKey", RefusalCase::Signs::OtherKey, 0, State::Refusing, Reason::WrongKey, std::nullopt},
    {"ClockAhead", RefusalCase::Signs::CafeKey, 40, State::Refusing, Reason::Clock, 40},
    {"ClockBehind", RefusalCase::Signs::CafeKey, -45, State::Refusing, Reason::Clock, -45},
    {"Valid", RefusalCase::Signs::CafeKey, 2, State::Online, Reason::None, 2},
};

class SignedReports : public StationReportsTest, public ::testing::WithParamInterface<RefusalCase>
{
protected:
    // The base set-up creates the channel, so it must run before signing is attached to it.
    void SetUp() override
    {
        StationReportsTest::SetUp();
        channel->setSigning(&signing);
    }

    // The signer runs on a clock shifted from the server's, so the offset affects the signature
    // and not just the report's text.
    QByteArray signedBy(const CafeKey &stationKey, const QByteArray &text, qint64 offsetSeconds)
    {
        ManualClock stationClock(f.clock.now().addSecs(offsetSeconds));
        MessageSigner signer(stationKey, stationClock);
        return signer.sign(text, SignedMessage::Direction::StationReply, QHostAddress(STATION_IP));
    }

    // Declared before signing, whose initializer uses it. The first callback answers false for
    // every station, so an unsigned report is refused.
    CafeKey key = CafeKey::generate();
    StationSigning signing{key, f.clock, [](const QString &) { return false; }, [this](const QString &line) { f.log.LogWindow(line); }};
};

TEST_P(SignedReports, RefusedReportTellsTheLinkWhyAndIsNeverObeyed)
{
    const RefusalCase &c = GetParam();
    addInUse({{PcColumn::REMAIN, 25.0}});
    // The same offset goes into the report text here and into the signing clock below, as on a
    // station whose clock is really wrong.
    const qint64 stationClockMs = f.clock.now().addSecs(c.clockOffsetSeconds).toMSecsSinceEpoch();
    const QByteArray text = report(Shows::Locked, false, stationClockMs);
    const QByteArray datagram = c.signs == RefusalCase::Signs::Unsigned ? text
        : signedBy(c.signs == RefusalCase::Signs::CafeKey ? key : CafeKey::generate(), text,
                   c.clockOffsetSeconds);

    stationSays(datagram);
    const StationLink link = links.link(STATION_IP);
    EXPECT_EQ(link.state, c.state);
    EXPECT_EQ(link.reason, c.reason);
    EXPECT_EQ(link.clockOffsetSeconds, c.shownOffset);
    const bool obeyed = c.state == State::Online;
    EXPECT_EQ(channel->delivery()->acknowledges(STATION_IP), obeyed);

    const QList<QByteArray> got = receivedUntilEnd();
    if (!obeyed) {
        EXPECT_TRUE(got.isEmpty()) << "no correction for a refused report";
        return;
    }
    // Signed around the numbered text.
    ASSERT_EQ(got.size(), 1);
    // Plays the station's side: the signature is checked first, and the numbered command is then
    // parsed from the verified text.
    MessageVerifier verifier(key, f.clock);
    const MessageVerifier::Result checked =
        verifier.verify(got[0], SignedMessage::Direction::Command, {QHostAddress(STATION_IP)}, u"server"_s);
    ASSERT_EQ(checked.verdict, MessageVerifier::Verdict::Valid);
    const std::optional<NumberedCommand> numbered = NumberedCommand::parse(checked.text);
    ASSERT_TRUE(numbered) << checked.text.toStdString();
    EXPECT_EQ(numbered->command, "START25");
}

INSTANTIATE_TEST_SUITE_P(StationReports, SignedReports, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StationReportsTest, ReplayedReportIsNeitherTakenNorShown)
{
    const CafeKey key = CafeKey::generate();
    StationSigning signing{key, f.clock, [](const QString &) { return false; }, [](const QString &) {}};
    channel->setSigning(&signing);
    ManualClock stationClock(f.clock.now());
    MessageSigner signer(key, stationClock);
    const auto signedReport = [&](Shows shows) {
        return signer.sign(report(shows, false, f.clock.now().toMSecsSinceEpoch()),
                           SignedMessage::Direction::StationReply, QHostAddress(STATION_IP));
    };
    const QByteArray first = signedReport(Shows::Locked);
    stationSays(first);
    ASSERT_EQ(links.link(STATION_IP).state, State::Online);
    QSignalSpy reported(channel.get(), &ClientChannel::stateReported);
    QSignalSpy refused(channel.get(), &ClientChannel::stationRefused);

    // Written directly, since a dropped replay raises no signal and stationSays would wait in
    // vain.
    station.writeDatagram(first, SERVER_ADDRESS, port(PortId::ServerCommand));
    // A fresh report behind it: once it is read, so is the replay (the loopback keeps order).
    stationSays(signedReport(Shows::InUse));

    // The spies started after the first report, so the one counted is the fresh InUse report; an
    // accepted replay would make it two.
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(refused.size(), 0);
    EXPECT_EQ(links.link(STATION_IP).state, State::Online);
    EXPECT_EQ(links.link(STATION_IP).shows, Shows::InUse);
}

// The second check finds the station already offline and must not log it again.
TEST_F(StationReportsTest, SilentStationIsLoggedOfflineOnce)
{
    f.addStation(u"PC01"_s, STATION_IP);
    stationSays(report(Shows::Locked, false, f.clock.now().toMSecsSinceEpoch()));
    f.clock.advanceSeconds(StationLinks::SILENCE_SECONDS + 1);
    reports->checkSilence();
    reports->checkSilence();
    EXPECT_EQ(logged(u"Station PC01 is offline: no report for 45 s"_s), 1);
    EXPECT_EQ(links.link(STATION_IP).state, State::Offline);
}

} // namespace
