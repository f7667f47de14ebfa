// The server's side of sealed passwords: a keyed station's sealed login is opened and its
// echo sealed; an older keyed station that signs but does not seal is answered as before;
// nothing a customer can send without the key (an unsigned request where unsigned stations
// are allowed, a sealed part that does not open) brings a station's echo out in clear.

#include "common/passwordseal.h"
#include "common/signedmessage.h"
#include "server/comms/stationsigning.h"
#include "support/manualclock.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace kuv;
using namespace Qt::StringLiterals;
using Direction = SignedMessage::Direction;

namespace {

const QString STATION = u"10.0.0.5"_s;
const QByteArray LOGIN = "LOGINmaria,COMPUTERIP10.0.0.5,PASSWORDsecret";
const QByteArray ACCEPTED = "PASSWORDsecret,START45";

class SealedRequestsTest : public ::testing::Test
{
protected:
    // A keyed station of today: it seals.
    QByteArray sealedLogin(const QByteArray &request = LOGIN)
    {
        const QByteArray nonce = PasswordSeal::newNonce();
        return stationSigner.sign(seal.sealRequest(request, nonce), Direction::Request, QHostAddress(STATION), nonce);
    }
    // A keyed station of an older release: it signs only.
    QByteArray signedLogin() { return stationSigner.sign(LOGIN, Direction::Request, QHostAddress(STATION)); }

    // The reply as the station reads it: its text once verified, opened where it was sealed.
    std::optional<QByteArray> readReply(const QByteArray &reply)
    {
        const MessageVerifier::Result result =
            stationVerifier.verify(reply, Direction::Reply, {QHostAddress(STATION)}, u"server"_s);
        if (result.verdict != MessageVerifier::Verdict::Valid)
            return std::nullopt;
        return result.nonce.isEmpty() ? std::optional(result.text) : seal.openReply(result.text, result.nonce);
    }

    ManualClock clock{QDateTime(QDate(2027, 1, 4), QTime(22, 0), QTimeZone::utc())};
    CafeKey key = CafeKey::generate();
    PasswordSeal seal{key};
    MessageSigner stationSigner{key, clock};
    MessageVerifier stationVerifier{key, clock};
    bool allowUnsigned = false;
    QStringList log;
    StationSigning signing{key, clock, [this](const QString &) { return allowUnsigned; }, [this](const QString &line) { log.append(line); }};
};

TEST_F(SealedRequestsTest, ASealedLoginIsOpenedAndItsEchoSealed)
{
    const QByteArray wire = sealedLogin();
    EXPECT_FALSE(wire.contains("secret"));
    EXPECT_EQ(signing.acceptRequest(wire, STATION), LOGIN);
    const QByteArray reply = signing.signReply(ACCEPTED, STATION);
    EXPECT_FALSE(reply.contains("secret")) << reply.toStdString();
    EXPECT_EQ(readReply(reply), ACCEPTED);
    // Replies without a password go as they always did.
    EXPECT_TRUE(signing.signReply("LOGOUTKO,WAAYLANG", STATION).endsWith("\nLOGOUTKO,WAAYLANG"));
}

TEST_F(SealedRequestsTest, AnOlderKeyedStationIsAnsweredAsItSpeaks)
{
    EXPECT_EQ(signing.acceptRequest(sealedLogin(), STATION), LOGIN);
    clock.advanceSeconds(1);
    // The station's program was put back to an older release: signed, unsealed.
    EXPECT_EQ(signing.acceptRequest(signedLogin(), STATION), LOGIN);
    const QByteArray reply = signing.signReply(ACCEPTED, STATION);
    EXPECT_TRUE(reply.endsWith('\n' + ACCEPTED)) << reply.toStdString();
    EXPECT_EQ(readReply(reply), ACCEPTED);
}

TEST_F(SealedRequestsTest, NothingSentWithoutTheKeyBringsTheEchoOutInClear)
{
    allowUnsigned = true;
    ASSERT_TRUE(signing.acceptRequest(sealedLogin(), STATION));
    const QByteArray wrongSeal = [&] {
        QByteArray forged = sealedLogin();
        const qsizetype at = forged.indexOf("PASSWORD") + 8;
        forged[at] = forged.at(at) == 'a' ? 'b' : 'a';
        return forged;
    }();
    struct Case {
        const char *what;
        QByteArray request;
        bool taken;
    };
    const Case cases[] = {
        // Refused: the station has spoken signed, so nothing unsigned from its address is taken.
        {"an unsigned login from the station's address", LOGIN, false},
        {"an unsigned call from the station's address", "CALLS,COMPUTERIP10.0.0.5,PASSWORD", false},
        {"a sealed login with a changed byte", wrongSeal, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clock.advanceSeconds(1);
        EXPECT_EQ(signing.acceptRequest(c.request, STATION).has_value(), c.taken);
        const QByteArray reply = signing.signReply(ACCEPTED, STATION);
        EXPECT_FALSE(reply.contains("secret")) << reply.toStdString();
        EXPECT_EQ(readReply(reply), ACCEPTED);
    }
}

TEST_F(SealedRequestsTest, ASealedPartThatDoesNotOpenIsRefusedAndSaysSo)
{
    const CafeKey otherKey = CafeKey::generate();
    const PasswordSeal otherSeal(otherKey);
    // Signed with the café key, sealed with another.
    const QByteArray nonce = PasswordSeal::newNonce();
    const QByteArray wire = stationSigner.sign(otherSeal.sealRequest(LOGIN, nonce), Direction::Request,
                                               QHostAddress(STATION), nonce);
    EXPECT_FALSE(signing.acceptRequest(wire, STATION));
    EXPECT_TRUE(log.contains(u"request from 10.0.0.5 refused: its sealed password does not open"_s)) << log.join(u'\n').toStdString();
}

} // namespace
