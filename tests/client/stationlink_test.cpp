// The whole station program (`client --dry-run --key-file`, on 127.0.0.63, told its server
// 127.0.0.1) as the server's command port sees it: it starts locked and says so in a signed
// state report that asks for its usage; it reports why it refuses commands that are unsigned,
// signed with another key, too old or sent again; it takes up a usage from a numbered RESUME,
// acknowledges it, and carries a repeat out only once; killed (SIGKILL) and started again, it
// comes back locked and asking, until the server gives it back its usage.

#include "common/cafekey.h"
#include "common/clock.h"
#include "common/ports.h"
#include "common/protocolnumberedcommand.h"
#include "common/protocolstatereport.h"
#include "common/signedmessage.h"
#include "support/listenerports.h"
#include "support/manualclock.h"
#include "support/programprocess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString CLIENT = u"client/client"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.63"_s);
constexpr int WAIT_MS = 20000;
// The report's clock against the test's: the same machine, a moment apart.
constexpr qint64 CLOCK_TOLERANCE_MS = 5000;
// The seconds left, a second or two after the usage was taken up.
constexpr qint64 LEFT_TOLERANCE_SECONDS = 3;

using Direction = SignedMessage::Direction;
using Refusal = StationStateReport::Refusal;
using Shows = StationStateReport::Shows;

class StationLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        QFile keyFile(m_home.filePath(u"station.key"_s));
        ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(m_key.toText() + '\n');
        keyFile.close();
        keyFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {STATION}));
        ASSERT_TRUE(m_server.bind(SERVER, port(PortId::ServerCommand)));
        ASSERT_NO_FATAL_FAILURE(startStation());
    }

    void startStation()
    {
        // A new program's stamps start from its clock again; the reader in the server's place
        // is there before its first report, as the server is.
        m_verifier = std::make_unique<MessageVerifier>(m_key, m_clock);
        QProcessEnvironment env;
        env.insert(u"KUV_REGISTRY"_s, m_home.filePath(u"registry.reg"_s));
        m_station = std::make_unique<ProgramProcess>(
            CLIENT,
            QStringList{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, m_home.path(),
                        u"--server"_s, SERVER.toString(), u"--key-file"_s, m_home.filePath(u"station.key"_s)},
            env);
        ASSERT_TRUE(m_station->waitForStderr(u"commands and replies are taken only signed with the café key"_s))
            << m_station->standardError().toStdString();
    }

    void send(const QByteArray &datagram)
    {
        ASSERT_EQ(m_server.writeDatagram(datagram, STATION, port(PortId::ClientCommand)), datagram.size());
    }

    QByteArray signedCommand(const QByteArray &text) { return m_signer.sign(text, Direction::Command, STATION); }

    // The next datagram from the station whose text (signature checked) `wanted` takes.
    template<typename Wanted>
    QByteArray next(Wanted wanted)
    {
        QByteArray found;
        const bool arrived = ProgramProcess::waitUntil(
            [&] {
                while (found.isEmpty() && m_server.hasPendingDatagrams()) {
                    const QByteArray datagram = m_server.receiveDatagram().data();
                    const MessageVerifier::Result result =
                        m_verifier->verify(datagram, Direction::StationReply, {STATION}, STATION.toString());
                    EXPECT_EQ(result.verdict, MessageVerifier::Verdict::Valid) << datagram.constData();
                    if (wanted(result.text))
                        found = result.text;
                }
                return !found.isEmpty();
            },
            WAIT_MS);
        EXPECT_TRUE(arrived) << m_station->standardError().toStdString();
        return found;
    }

    StationStateReport nextReport()
    {
        const QByteArray text = next([](const QByteArray &t) { return t.startsWith("STATE"); });
        const std::optional<StationStateReport> report = StationStateReport::parse(text);
        EXPECT_TRUE(report) << text.constData();
        if (report)
            EXPECT_NEAR(report->clockMs, m_clock.now().toMSecsSinceEpoch(), CLOCK_TOLERANCE_MS);
        return report.value_or(StationStateReport{});
    }

    QByteArray nextAcknowledgement()
    {
        return next([](const QByteArray &t) { return t.startsWith("ACK"); });
    }

    // Takes up the member's usage with a numbered RESUME; true when it was acknowledged and
    // reported.
    void resume(qint64 number, qint64 minutes, const QString &who)
    {
        send(signedCommand(NumberedCommand{number, "RESUME" + QByteArray::number(minutes) + ",WHO"
                                                       + who.toUtf8()}
                               .build()));
        EXPECT_EQ(nextAcknowledgement(), CommandAcknowledgement{number}.build());
        const StationStateReport report = nextReport();
        EXPECT_EQ(report.shows, Shows::InUse);
        EXPECT_NEAR(report.secondsLeft.value_or(-100), minutes * 60, LEFT_TOLERANCE_SECONDS);
        EXPECT_EQ(report.who, who);
        EXPECT_FALSE(report.starting);
        EXPECT_EQ(report.refused, Refusal::None);
    }

    void expectStartingLocked()
    {
        const StationStateReport report = nextReport();
        EXPECT_EQ(report.shows, Shows::Locked);
        EXPECT_FALSE(report.secondsLeft);
        EXPECT_TRUE(report.starting);
        EXPECT_EQ(report.who, QString());
        EXPECT_EQ(report.refused, Refusal::None);
    }

    QTemporaryDir m_home;
    CafeKey m_key = CafeKey::generate();
    // The station program runs on the machine's clock: so do the signatures.
    SystemClock m_clock;
    MessageSigner m_signer{m_key, m_clock};
    std::unique_ptr<MessageVerifier> m_verifier;
    QUdpSocket m_server;
    std::unique_ptr<ProgramProcess> m_station;
};

TEST_F(StationLinkTest, AStartingStationReportsItIsLockedAndWhyItRefusesCommands)
{
    expectStartingLocked();

    ManualClock behind(m_clock.now().addSecs(-40));
    MessageSigner staleSigner(m_key, behind);
    MessageSigner otherKeySigner(CafeKey::generate(), m_clock);
    const struct {
        const char *name;
        QByteArray datagram;
        Refusal refusal;
    } refused[] = {
        {"unsigned", "START30", Refusal::Unsigned},
        {"another key", otherKeySigner.sign("START30", Direction::Command, STATION), Refusal::WrongKey},
        {"40 s old", staleSigner.sign("START30", Direction::Command, STATION), Refusal::Clock},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        send(c.datagram);
        const StationStateReport report = nextReport();
        EXPECT_EQ(report.refused, c.refusal);
        EXPECT_EQ(report.shows, Shows::Locked);
        // Refused commands are not the server's word: the station still asks for its usage.
        EXPECT_TRUE(report.starting);
    }

    const QByteArray resumeMaria = signedCommand(NumberedCommand{41, "RESUME30,WHOmaria"}.build());
    send(resumeMaria);
    EXPECT_EQ(nextAcknowledgement(), "ACK41");
    StationStateReport report = nextReport();
    EXPECT_EQ(report.refused, Refusal::None);
    EXPECT_FALSE(report.starting);
    EXPECT_EQ(report.who, u"maria"_s);

    // The very same datagram again: replayed, refused, not acknowledged.
    send(resumeMaria);
    report = nextReport();
    EXPECT_EQ(report.refused, Refusal::Replayed);
    EXPECT_EQ(report.shows, Shows::InUse);
    // The server's own resend is signed anew: acknowledged again, carried out once.
    send(signedCommand(NumberedCommand{41, "RESUME30,WHOmaria"}.build()));
    EXPECT_EQ(nextAcknowledgement(), "ACK41");
    EXPECT_EQ(nextReport().refused, Refusal::None);
    EXPECT_EQ(m_station->standardError().count(u"carrying out RESUME"_s), 1)
        << m_station->standardError().toStdString();
}

TEST_F(StationLinkTest, AStationKilledMidUsageComesBackLockedUntilTheServerGivesItBack)
{
    expectStartingLocked();
    resume(51, 30, u"maria"_s);

    m_station->sendSignal(SIGKILL);
    ASSERT_EQ(m_station->waitForExit(), -2);
    while (m_server.hasPendingDatagrams())
        m_server.receiveDatagram();
    ASSERT_NO_FATAL_FAILURE(startStation());

    expectStartingLocked();
    resume(52, 25, u"maria"_s);
    // The member's usage shows her name, and her logout with it.
    EXPECT_TRUE(m_station->waitForStderr(u"window: Time left 0:25 - maria"_s))
        << m_station->standardError().toStdString();
}

} // namespace
