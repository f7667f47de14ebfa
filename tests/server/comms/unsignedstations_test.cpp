// Which stations ALLOW_UNSIGNED_STATIONS lets speak unsigned, and what a keyed café does
// with a station that has once spoken signed: nothing unsigned from its address is taken
// again, and it is answered and commanded signed, whatever the setting.

#include "common/cafekey.h"
#include "common/signedmessage.h"
#include "server/comms/stationsigning.h"
#include "server/comms/unsignedstations.h"
#include "support/manualclock.h"

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;
using Direction = SignedMessage::Direction;

namespace {

TEST(UnsignedStationsTest, TheSettingNamesStationsByAddressOrName)
{
    struct Case {
        const char *value;
        const char *ip;
        QStringList names;
        bool allowed;
    };
    const Case cases[] = {
        {"1", "10.0.0.5", {}, true},                // every station, as before the list
        {" 1 ", "10.0.0.5", {u"PC05"_s}, true},
        {"", "10.0.0.5", {u"PC05"_s}, false},
        {"0", "10.0.0.5", {u"PC05"_s}, false},
        {"10.0.0.5", "10.0.0.5", {}, true},
        {"10.0.0.6, 10.0.0.5 ", "10.0.0.5", {}, true},
        {"10.0.0.50", "10.0.0.5", {}, false},        // whole addresses only
        {"PC05", "10.0.0.5", {u"PC05"_s}, true},
        {"pc05", "10.0.0.5", {u" PC05 "_s}, true},    // names as the console shows them
        {"PC05", "10.0.0.5", {u"PC06"_s}, false},
        {"PC06,1", "10.0.0.5", {u"PC05"_s}, false},  // "1" means all only on its own
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.ip);
        EXPECT_EQ(UnsignedStations::parse(QString::fromLatin1(c.value)).allows(QString::fromLatin1(c.ip), c.names),
                  c.allowed);
    }
}

class NoDowngradeTest : public ::testing::Test
{
protected:
    const QString keyed = u"10.0.0.5"_s;
    const QString waiting = u"10.0.0.6"_s;
    const QByteArray request = "CALLS,COMPUTERIP10.0.0.5,PASSWORD";

    CafeKey key = CafeKey::generate();
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    QStringList logged;
    // The café allows every station unsigned: the old setting "1".
    StationSigning signing{key, clock, [](const QString &) { return true; },
                           [this](const QString &line) { logged.append(line); }};
    MessageSigner station{key, clock};
    MessageVerifier stationSide{key, clock};

    bool isSignedFor(const QByteArray &wire, Direction direction, const QString &ip)
    {
        return stationSide.verify(wire, direction, {QHostAddress(ip)}, u"server"_s).verdict
               == MessageVerifier::Verdict::Valid;
    }
};

TEST_F(NoDowngradeTest, AStationOnceHeardSignedIsNeverTakenOrAnsweredUnsignedAgain)
{
    ASSERT_TRUE(signing.acceptRequest(station.sign(request, Direction::Request, QHostAddress(keyed)), keyed));
    EXPECT_TRUE(signing.spokeSigned(keyed));

    // The customer's program at the station sends unsigned from its address.
    EXPECT_FALSE(signing.acceptRequest(request, keyed));
    EXPECT_FALSE(signing.checkStationDatagram("PROGLISTRUNNING", keyed).text);
    EXPECT_TRUE(logged.contains(u"request from 10.0.0.5 refused: unsigned"_s)) << logged.join(u'\n').toStdString();
    EXPECT_FALSE(logged.join(u'\n').contains(u"speaks unsigned"_s));
    EXPECT_TRUE(isSignedFor(signing.signReply("CALLNOTE,WAAYLANG", keyed), Direction::Reply, keyed));
    EXPECT_TRUE(isSignedFor(signing.signCommand("LOCK", keyed, PortId::ClientCommand), Direction::Command, keyed));
}

TEST_F(NoDowngradeTest, AStationStillWithoutItsKeyIsHeardAndAnsweredUnsigned)
{
    ASSERT_TRUE(signing.acceptRequest(request, waiting));
    EXPECT_FALSE(signing.spokeSigned(waiting));
    EXPECT_EQ(signing.signReply("CALLNOTE,WAAYLANG", waiting), QByteArray("CALLNOTE,WAAYLANG"));
    EXPECT_EQ(signing.signCommand("LOCK", waiting, PortId::ClientCommand), QByteArray("LOCK"));
    // Once it has its key, it is held to it.
    ASSERT_TRUE(signing.acceptRequest(station.sign(request, Direction::Request, QHostAddress(waiting)), waiting));
    EXPECT_FALSE(signing.acceptRequest(request, waiting));
    EXPECT_TRUE(isSignedFor(signing.signCommand("LOCK", waiting, PortId::ClientCommand), Direction::Command, waiting));
}

} // namespace
