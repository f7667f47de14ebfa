// Station ping: the address value of dotted texts, numeric addresses only (no name is ever
// looked up), one ICMP echo answered by the loopback, and texts without an address that are
// "DEAD" without any echo request leaving. Every echo goes to 127.0.0.0/8.

#include "server/comms/ping.h"
#include "server/comms/pingstation.h"
#include "server/stations/stationstatus.h"
#include "support/icmpprobe.h"
#include "support/stationfixture.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// One text and the number Ping::AddressValue must return for it. The tables further down also
// cover lookup, the echo itself and the station row it marks.
struct AddressCase {
    const char *text;
    quint32 value; // 0: no address
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// raw bytes. The quotes keep the empty text visible.
void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class AddressValue : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(AddressValue, TakesTheFirstPartAsTheLowestByte)
{
    EXPECT_EQ(Ping::AddressValue(QString::fromLatin1(GetParam().text)), GetParam().value);
}

const AddressCase ADDRESS_CASES[] = {
    {"10.0.0.5", 0x0500000Au},
    {"127.0.0.1", 0x0100007Fu},
    {"192.168.1.254", 0xFE01A8C0u},
    {"255.255.255.255", 0xFFFFFFFFu},
    {"010.000.0.5", 0x0500000Au},
    // No address: the console must not fail on any of them.
    {"", 0},
    {"N/A", 0},
    {"10.0.5", 0},
    {"10.0.0.5.7", 0},
    {"256.0.0.5", 0},
    {"10.0.0.1000", 0},
    {"10.0.0.-5", 0},
    {"+10.0.0.5", 0},
    {"10.a.0.5", 0},
    {"10..0.5", 0},
    {"10.0.0.5.", 0},
    {"0x0A.0.0.5", 0},
    {"pc1.cafe.example", 0},
    {"99999999999.0.0.1", 0},
};

INSTANTIATE_TEST_SUITE_P(Ping, AddressValue, ::testing::ValuesIn(ADDRESS_CASES));

TEST(HostAddresses, NumericAddressesOnlyAndNoNameIsLookedUp)
{
    // The result is the normalised text: outer spaces go, and "010" comes back as "10".
    EXPECT_EQ(Ping::HostAddresses(u"  127.0.0.5 "_s), QStringList{u"127.0.0.5"_s});
    EXPECT_EQ(Ping::HostAddresses(u"010.0.0.5"_s), QStringList{u"10.0.0.5"_s});
    for (const QString &name : {u"localhost"_s, u"pc1.cafe.example"_s, u"PC01"_s, u"0.0.0.0"_s,
                                u"N/A"_s, QString()})
        EXPECT_TRUE(Ping::HostAddresses(name).isEmpty()) << name.toStdString();
}

// Shared by the next two tests, so a text added here is checked both for its result and for
// sending nothing.
const char *const WITHOUT_ADDRESS[] = {"N/A", "", "   ", "10.0.0.5.7", "300.1.1.1",
                                       "localhost", "0.0.0.0", "pc1.cafe.example"};

TEST(PingHost, TextsWithoutAnAddressAreDead)
{
    for (const char *text : WITHOUT_ADDRESS) {
        const QString host = QString::fromLatin1(text);
        EXPECT_FALSE(Ping::PingHost(host, Ping::ECHO_TIMEOUT_MS)) << text;
        Ping::EchoReply reply;
        // Starting from Success makes the last check meaningful: it passes only if SendEcho itself
        // wrote the failure into the reply.
        reply.status = Ping::EchoStatus::Success; // cleared by the echo
        // A failure is returned as the negated status, so the sign alone tells it from a success,
        // which is zero or more.
        EXPECT_EQ(Ping::SendEcho(host, reply, Ping::ECHO_TIMEOUT_MS),
                  -qint64(Ping::EchoStatus::BadDestination))
            << text;
        EXPECT_EQ(reply.status, Ping::EchoStatus::BadDestination) << text;
    }
}

TEST(PingHost, TextsWithoutAnAddressSendNoEcho)
{
    // The counter is the whole machine's: another test's echo may fall into one round, but an
    // echo of our own would fall into every one.
    constexpr int ROUNDS = 5;
    for (int round = 0; round < ROUNDS; ++round) {
        const std::optional<qint64> before = echoRequestsSent();
        if (!before)
            GTEST_SKIP() << "/proc/net/snmp has no OutEchos counter: whether an echo left is unknown";
        for (const char *text : WITHOUT_ADDRESS) {
            Ping::PingHost(QString::fromLatin1(text), Ping::ECHO_TIMEOUT_MS);
            Ping::EchoReply reply;
            Ping::SendEcho(QString::fromLatin1(text), reply, Ping::ECHO_TIMEOUT_MS);
        }
        // One round with an unchanged counter is proof enough. A second reading that fails is an
        // empty optional, which differs from before and so does not pass the round.
        if (echoRequestsSent() == before)
            return;
    }
    ADD_FAILURE() << "echo requests left in every round";
}

TEST(PingHost, TheLoopbackAnswersOneEcho)
{
    // Without a socket the ping must still come back as false, so that much is checked before the
    // skip.
    if (!icmpSocketAvailable()) {
        EXPECT_FALSE(Ping::PingHost(u"127.0.0.1"_s, Ping::ECHO_TIMEOUT_MS));
        GTEST_SKIP() << NO_ICMP_SOCKET;
    }
    const std::optional<qint64> before = echoRequestsSent();

    EXPECT_TRUE(Ping::PingHost(u"127.0.0.1"_s, Ping::ECHO_TIMEOUT_MS));
    Ping::EchoReply reply;
    EXPECT_GE(Ping::SendEcho(u" 127.0.0.5 "_s, reply, Ping::ECHO_TIMEOUT_MS), 0);

    EXPECT_EQ(reply.status, Ping::EchoStatus::Success);
    EXPECT_EQ(reply.address, Ping::AddressValue(u"127.0.0.5"_s));
    EXPECT_EQ(reply.data, QByteArray("Echo This"));
    // PingHost and SendEcho each add one echo, hence the 2. If the second reading fails,
    // value_or(0) makes the check fail, not pass.
    if (before) {
        EXPECT_GE(echoRequestsSent().value_or(0), *before + 2); // other tests may ping too
    }
}

struct StationPingCase {
    const char *name;
    const char *ip;
    // A reference, so the object a case names must live as long as the parameters; the table uses
    // StationStatus constants.
    const QString &status;
    // Set for the cases that expect an answer; the others must be DEAD even on a machine without
    // an ICMP socket.
    bool needsIcmp;
};

void PrintTo(const StationPingCase &c, std::ostream *os)
{
    *os << c.name;
}

class StationPing : public ::testing::TestWithParam<StationPingCase>
{
protected:
    StationFixture f;
};

TEST_P(StationPing, MarksTheRowAndLogsTheOutcome)
{
    const StationPingCase &c = GetParam();
    if (c.needsIcmp && !icmpSocketAvailable())
        GTEST_SKIP() << NO_ICMP_SOCKET;
    const qint64 id = f.addStation(u"PC07"_s, QString::fromLatin1(c.ip),
                                   {{PcColumn::STATUS, StationStatus::OPEN}});
    const qint64 other = f.addStation(u"PC08"_s, u"127.0.0.8"_s, {{PcColumn::STATUS, StationStatus::OPEN}});
    f.tick.switchOn();

    QObject owner;
    std::optional<std::optional<QString>> written;
    PingStation(f.context, id, &owner, [&](const std::optional<QString> &status) { written = status; });
    // The ping returns at once: the row is marked only once the echo has ended.
    EXPECT_FALSE(written.has_value());
    EXPECT_EQ(f.station(id)[u"STATUS"_s].toString(), StationStatus::OPEN);
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, 5000));
    EXPECT_EQ(*written, c.status);

    EXPECT_EQ(f.station(id)[u"STATUS"_s].toString(), c.status);
    EXPECT_EQ(f.station(other)[u"STATUS"_s].toString(), StationStatus::OPEN);
    EXPECT_EQ(f.logMessages(), QStringList{u"Pinging computer -> PC07 "_s + c.status});
    EXPECT_TRUE(f.tick.isOn());
}

const StationPingCase STATION_PING_CASES[] = {
    {"Loopback", "127.0.0.1", StationStatus::ALIVE, true},
    {"PaddedAddressIsTrimmed", "  127.0.0.7  ", StationStatus::ALIVE, true},
    {"NewStationWithoutAddress", "N/A", StationStatus::DEAD, false},
    {"EmptyAddress", "", StationStatus::DEAD, false},
    {"TooManyParts", "127.0.0.1.9", StationStatus::DEAD, false},
    {"PartAbove255", "127.0.0.256", StationStatus::DEAD, false},
    {"Name", "pc07.cafe.example", StationStatus::DEAD, false},
};

// GoogleTest allows only letters, digits and underscores in these names and needs them unique,
// which is why the table's names have no spaces.
INSTANTIATE_TEST_SUITE_P(Ping, StationPing, ::testing::ValuesIn(STATION_PING_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
