/*
 * Checks the signing of messages between server and stations, and the key both sides share. A
 * signer writes a first line with a stamp, a check and perhaps a nonce, then the text; a verifier
 * with the same key judges form, signature, age and repetition, and gives text and nonce back.
 * Both take the time from a clock the tests move by hand, so each age limit is reached without
 * waiting. Signer and verifier remember earlier stamps, so the order of the calls inside a test
 * matters. The last test reads and stores keys as text, in a registry file and in a key file.
 */
#include "common/cafekey.h"
#include "support/manualclock.h"
#include "common/ctlreg.h"
#include "common/signedmessage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

using namespace Qt::StringLiterals;
using Direction = SignedMessage::Direction;
using Verdict = MessageVerifier::Verdict;

namespace {

const QHostAddress STATION(u"192.168.1.21"_s);
const QHostAddress OTHER_STATION(u"192.168.1.22"_s);
const QString SERVER = u"192.168.1.2"_s;
// Sixty-four hex digits give the 32 bytes of the key. fromText returns an optional that is
// dereferenced at once, so this text must stay a well-formed key.
const CafeKey KEY = *CafeKey::fromText("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray NONCE(SignedMessage::NONCE_BYTES, '\x5a');
const QByteArray OTHER_NONCE(SignedMessage::NONCE_BYTES, '\x5b');

// Gives each test a fresh signer and verifier on one common clock, so no stamp remembered in one
// test can make a message of another look repeated.
class SignedMessageTest : public ::testing::Test
{
protected:
    // The clock must stay declared before the signer and the verifier, since members are built in
    // this order and both are given it.
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(20, 0), QTimeZone::utc())};
    MessageSigner m_signer{KEY, m_clock};
    MessageVerifier m_verifier{KEY, m_clock};

    // Returns the verdict alone, for the usual case of one possible station. The verifier itself
    // takes a list of stations the message may belong to.
    Verdict verify(const QByteArray &message, Direction direction = Direction::Command,
                   const QHostAddress &station = STATION)
    {
        return m_verifier.verify(message, direction, {station}, SERVER).verdict;
    }
};

TEST_F(SignedMessageTest, ASignedMessageVerifiesOnceAndGivesItsTextBack)
{
    const QByteArray message = m_signer.sign("START30", Direction::Command, STATION);
    EXPECT_TRUE(message.startsWith("KUVSIG1 ")) << message.constData();
    EXPECT_TRUE(message.endsWith("\nSTART30"));
    // The message does not belong to the first station in the list, so the verifier must go on to
    // the next one before it calls the signature wrong.
    const MessageVerifier::Result result = m_verifier.verify(message, Direction::Command, {OTHER_STATION, STATION}, SERVER);
    EXPECT_EQ(result.verdict, Verdict::Valid);
    EXPECT_EQ(result.text, QByteArray("START30"));
    // Text with line breaks and commas travels whole.
    EXPECT_EQ(m_verifier.verify(m_signer.sign("LOGIN,a\nb,", Direction::Request, STATION), Direction::Request,
                                {STATION}, SERVER).text,
              QByteArray("LOGIN,a\nb,"));
}

TEST_F(SignedMessageTest, ANonceTravelsInTheSignatureLine)
{
    const QByteArray message = m_signer.sign("LOGINa,COMPUTERIP1,PASSWORDxx", Direction::Request, STATION, NONCE);
    // Split at spaces, the first line is the tag, the stamp, the check and the nonce in hex, which
    // makes the nonce index 3. Without a nonce the line has three parts and the result's nonce is
    // empty, as the last check here shows.
    EXPECT_EQ(message.left(message.indexOf('\n')).split(' ').value(3), NONCE.toHex());
    const MessageVerifier::Result result = m_verifier.verify(message, Direction::Request, {STATION}, SERVER);
    EXPECT_EQ(result.verdict, Verdict::Valid);
    EXPECT_EQ(result.nonce, NONCE);
    EXPECT_EQ(result.text, QByteArray("LOGINa,COMPUTERIP1,PASSWORDxx"));
    EXPECT_TRUE(m_verifier.verify(m_signer.sign("START30", Direction::Command, STATION), Direction::Command,
                                  {STATION}, SERVER).nonce.isEmpty());
}

// One message that must be refused. The function makes it when its turn comes, not when the table
// is built, because it may move the clock between signing and checking.
struct Forgery
{
    const char *name;
    std::function<QByteArray(MessageSigner &signer, ManualClock &clock)> make;
    Verdict verdict;
};

TEST_F(SignedMessageTest, ForgedChangedMisdirectedStaleAndUnsignedMessagesAreRefused)
{
    // This clock stays at the start time while the rows below move the fixture's. The row with the
    // other key therefore comes before the first row that moves time, or its stamp would be old as
    // well as its signature wrong.
    ManualClock otherClock(m_clock.now());
    MessageSigner wrongKey(CafeKey::generate(), otherClock);
    const QList<Forgery> forgeries{
        {"unsigned", [](MessageSigner &, ManualClock &) { return QByteArray("START999999"); }, Verdict::Unsigned},
        {"another key",
         [&](MessageSigner &, ManualClock &) { return wrongKey.sign("START999999", Direction::Command, STATION); },
         Verdict::WrongSignature},
        {"text changed",
         [](MessageSigner &s, ManualClock &) {
             // The text is changed after signing, so the first line still carries the check made
             // for START30.
             return s.sign("START30", Direction::Command, STATION).replace("START30", "START99");
         },
         Verdict::WrongSignature},
        {"for another station",
         [](MessageSigner &s, ManualClock &) { return s.sign("START30", Direction::Command, OTHER_STATION); },
         Verdict::WrongSignature},
        {"turned round (a request sent back as a command)",
         [](MessageSigner &s, ManualClock &) { return s.sign("START30", Direction::Request, STATION); },
         Verdict::WrongSignature},
        {"31 seconds old",
         [](MessageSigner &s, ManualClock &c) {
             const QByteArray old = s.sign("START30", Direction::Command, STATION);
             // The clock is not wound back here: later rows are signed at the new time, 31 seconds
             // on, by a signer that shares this clock.
             c.advanceSeconds(31);
             return old;
         },
         Verdict::Stale},
        {"stamped 31 seconds ahead",
         [](MessageSigner &s, ManualClock &c) {
             c.advanceSeconds(31);
             const QByteArray ahead = s.sign("START30", Direction::Command, STATION);
             // Winding the clock back puts the stamp 31 seconds ahead of the verifier. It also
             // brings the clock back to where the next row expects it.
             c.advanceSeconds(-31);
             return ahead;
         },
         Verdict::Stale},
        {"stamped 6 seconds ahead",
         [](MessageSigner &s, ManualClock &c) {
             // Six seconds ahead is already too much, though a message may be much older than
             // that. The limit ahead lies between the 4.9 and 5.1 seconds tried further down.
             c.advanceSeconds(6);
             const QByteArray ahead = s.sign("START30", Direction::Command, STATION);
             c.advanceSeconds(-6);
             return ahead;
         },
         Verdict::Stale},
        {"no line break", [](MessageSigner &, ManualClock &) { return QByteArray("KUVSIG1 1 ab"); }, Verdict::Malformed},
        {"short check",
         [](MessageSigner &, ManualClock &) { return QByteArray("KUVSIG1 1765742400000 abcd\nSTART30"); },
         Verdict::Malformed},
        {"no stamp",
         [](MessageSigner &s, ManualClock &) {
             QByteArray m = s.sign("START30", Direction::Command, STATION);
             // The tag and its space take 8 characters, so the stamp runs from index 8 to the next
             // space. Only the stamp is replaced, which leaves the number of fields right.
             return m.replace(8, m.indexOf(' ', 8) - 8, "x");
         },
         Verdict::Malformed},
        {"nonce changed",
         [](MessageSigner &s, ManualClock &) {
             return s.sign("START30", Direction::Command, STATION, NONCE).replace(NONCE.toHex(), OTHER_NONCE.toHex());
         },
         Verdict::WrongSignature},
        {"nonce taken off",
         [](MessageSigner &s, ManualClock &) {
             // Taking the space away together with the nonce leaves a well-formed line of three
             // parts. Only a signature that covers the nonce can refuse it.
             return s.sign("START30", Direction::Command, STATION, NONCE).replace(' ' + NONCE.toHex(), "");
         },
         Verdict::WrongSignature},
        {"nonce put in",
         [](MessageSigner &s, ManualClock &) {
             QByteArray m = s.sign("START30", Direction::Command, STATION);
             // The first line break ends the signature line, so the nonce lands where a real one
             // would stand. The check was made without it and no longer fits.
             return m.insert(m.indexOf('\n'), ' ' + NONCE.toHex());
         },
         Verdict::WrongSignature},
        {"short nonce",
         [](MessageSigner &s, ManualClock &) {
             return s.sign("START30", Direction::Command, STATION, NONCE).replace(NONCE.toHex(), "abcd");
         },
         Verdict::Malformed},
        {"a fourth field",
         [](MessageSigner &s, ManualClock &) {
             QByteArray m = s.sign("START30", Direction::Command, STATION, NONCE);
             // A signed message with a nonce is already full: anything after the nonce is an error
             // of form, found whatever the signature says.
             return m.insert(m.indexOf('\n'), " 00");
         },
         Verdict::Malformed},
    };
    for (const Forgery &forgery : forgeries) {
        SCOPED_TRACE(forgery.name);
        // The message is made before the verifier looks at the time, so any change a row makes to
        // the clock counts for its own verdict.
        EXPECT_EQ(verify(forgery.make(m_signer, m_clock)), forgery.verdict);
    }
}

TEST_F(SignedMessageTest, AMessageSentAgainIsRefusedButStampsRiseWithinOneMillisecond)
{
    // The clock stands still between these two calls. The second message passes only because the
    // signer gives it a higher stamp than the first, not the bare time twice.
    const QByteArray first = m_signer.sign("LOCK", Direction::Command, STATION);
    const QByteArray second = m_signer.sign("REFRESH", Direction::Command, STATION);
    EXPECT_EQ(verify(first), Verdict::Valid);
    EXPECT_EQ(verify(second), Verdict::Valid);
    EXPECT_EQ(verify(second), Verdict::Replayed);
    // The older of the two is refused as well: the verifier compares with the last stamp it took,
    // so a message overtaken by a newer one of its direction counts as repeated.
    EXPECT_EQ(verify(first), Verdict::Replayed);
    // Stamps are kept per direction: a reply stamped before the last command still counts.
    const QByteArray reply = m_signer.sign("LOGOUTKO", Direction::Reply, STATION);
    // The reply was signed before this command but is checked after it. One last stamp for both
    // directions would refuse it.
    EXPECT_EQ(verify(m_signer.sign("LOCK", Direction::Command, STATION)), Verdict::Valid);
    EXPECT_EQ(verify(reply, Direction::Reply), Verdict::Valid);
}

// The last stamps are gone with a restart; what was signed before the receiver started is
// refused all the same, while a sender a little ahead or behind is still heard.
TEST_F(SignedMessageTest, AMessageSignedBeforeTheReceiverStartedIsRefused)
{
    const QByteArray captured = m_signer.sign("START30", Direction::Command, STATION);
    m_clock.advanceSeconds(10);
    // A new verifier knows no earlier stamps. At 10 seconds the message is still young enough, so
    // only the verifier's own start time can tell it was signed before.
    MessageVerifier restarted(KEY, m_clock);
    EXPECT_EQ(restarted.verify(captured, Direction::Command, {STATION}, SERVER).verdict, Verdict::Replayed);
    struct Case {
        const char *name;
        qint64 senderOffsetMs;
        Verdict verdict;
    };
    // The offsets count from the moment the verifier is made. At 0 the stamp equals the start and
    // passes; at -100 it lies 100 ms before the start and is refused as a repeat, not as too old.
    const Case cases[] = {
        {"in step", 0, Verdict::Valid},
        {"4.9 s ahead", 4900, Verdict::Valid},
        {"5.1 s ahead", 5100, Verdict::Stale},
        {"behind, but stamped after the start", -100, Verdict::Replayed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.advanceMilliseconds(1);
        MessageVerifier fresh(KEY, m_clock);
        ManualClock sender(m_clock.now().addMSecs(c.senderOffsetMs));
        MessageSigner signer(KEY, sender);
        EXPECT_EQ(fresh.verify(signer.sign("LOCK", Direction::Command, STATION), Direction::Command, {STATION}, SERVER)
                      .verdict,
                  c.verdict);
    }
}

// A sender whose clock ran ahead and is set right is heard again at once, not once its
// clock has caught up with its old stamps.
TEST_F(SignedMessageTest, ASenderWhoseClockIsSetBackIsHeardAgainAtOnce)
{
    // The signer has now stamped 40 seconds ahead. If it only ever counted up from its last stamp,
    // it would go on being refused for 40 seconds after its clock is set right.
    ManualClock sender(m_clock.now().addSecs(40));
    MessageSigner signer(KEY, sender);
    EXPECT_EQ(verify(signer.sign("PROGLISTRUNNING", Direction::StationReply, STATION), Direction::StationReply), Verdict::Stale);
    sender.setNow(m_clock.now());
    EXPECT_EQ(verify(signer.sign("PROGLISTRUNNING", Direction::StationReply, STATION), Direction::StationReply), Verdict::Valid);
    // Within what a receiver takes ahead, stamps rise on as before.
    sender.advanceMilliseconds(-3000);
    const QByteArray first = signer.sign("A", Direction::Command, STATION);
    const QByteArray second = signer.sign("B", Direction::Command, STATION);
    // The stamp starts at index 8 and has 13 digits, as milliseconds since 1970 do at this date.
    EXPECT_GT(second.mid(8, 13).toLongLong(), first.mid(8, 13).toLongLong());
}

// A receiver started with its clock ahead and then set right takes what is sent after the
// correction, and still refuses what was signed before it started.
TEST_F(SignedMessageTest, AReceiverStartedWithItsClockAheadHearsAgainOnceItIsSetRight)
{
    // With T as the time of this signature, the receiver really starts at T+2 s but its clock
    // shows T+42 s. Once that clock is right, LOCK is signed at T+3 s and must pass, so the start
    // time cannot stay at T+42 s; the message from T must still be refused.
    const QByteArray captured = m_signer.sign("START30", Direction::Command, STATION);
    m_clock.advanceSeconds(2);
    // The receiver needs a clock of its own here, as the signer goes on using the fixture's, which
    // is right all along.
    ManualClock receiverClock(m_clock.now().addSecs(40));
    MessageVerifier receiver(KEY, receiverClock);
    receiverClock.setNow(m_clock.now());
    m_clock.advanceSeconds(1);
    receiverClock.setNow(m_clock.now());
    EXPECT_EQ(receiver.verify(m_signer.sign("LOCK", Direction::Command, STATION), Direction::Command, {STATION}, SERVER)
                  .verdict,
              Verdict::Valid);
    EXPECT_EQ(receiver.verify(captured, Direction::Command, {STATION}, SERVER).verdict, Verdict::Replayed);
}

TEST(CafeKey, IsReadFromHexTextFilesAndTheRegistryAndRefusedOtherwise)
{
    const CafeKey made = CafeKey::generate();
    EXPECT_EQ(made.bytes().size(), CafeKey::BYTES);
    // Two keys made one after the other must differ, so a key cannot come from anything fixed.
    EXPECT_NE(made.bytes(), CafeKey::generate().bytes());
    ASSERT_TRUE(CafeKey::fromText(made.toText() + "\n"));
    EXPECT_EQ(CafeKey::fromText(made.toText())->bytes(), made.bytes());
    // The length must be exact: 63 and 65 digits are refused like an empty text, and so are 64
    // characters that are not hex. The line break accepted above is the kind a text file ends
    // with.
    for (const QByteArray &bad : {QByteArray(), made.toText().left(63), made.toText() + "0",
                                  QByteArray(64, 'g')})
        EXPECT_FALSE(CafeKey::fromText(bad)) << bad.constData();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ctlReg registry(dir.filePath(u"registry.reg"_s));
    // Nothing is stored yet, so the read gives no key rather than an empty one.
    EXPECT_FALSE(CafeKey::fromRegistry(registry, u"SOFTWARE\\Kuvalon\\Server"_s));
    made.saveTo(registry, u"SOFTWARE\\Kuvalon\\Server"_s);
    EXPECT_EQ(CafeKey::fromRegistry(registry, u"SOFTWARE\\Kuvalon\\Server"_s)->bytes(), made.bytes());

    QString why;
    EXPECT_FALSE(CafeKey::fromFile(dir.filePath(u"missing.key"_s), &why));
    EXPECT_TRUE(why.contains(u"missing.key"_s)) << why.toStdString();
    QFile file(dir.filePath(u"station.key"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a key\n");
    // Closing writes out what QFile still holds in its buffer. Left open, the file could look
    // empty to the reader below.
    file.close();
    EXPECT_FALSE(CafeKey::fromFile(file.fileName(), &why));
    EXPECT_TRUE(why.contains(u"not a café key"_s)) << why.toStdString();
}

} // namespace
