// The file listener over real TCP on 127.0.0.x: the three requests, the pieces of a file and
// the separate "FINISHED", refusals that close the connection, a large file sent between
// other events, a station that hangs up in the middle of a file, and with the café key the
// file's check after "FINISHED".

#include "common/clock.h"
#include "common/signedmessage.h"
#include "server/comms/server/filerequesthandler.h"
#include "server/comms/stationsigning.h"
#include "server/comms/server/server.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kuv;

using namespace Qt::StringLiterals;

namespace {

const QString SERVER_IP = u"127.0.0.1"_s;
const QHostAddress STATION(u"127.0.0.7"_s);
// A ceiling for a transfer that hangs, generous for a loaded machine: an 8 MiB file goes in
// 2 KiB pieces with other events in between.
constexpr int WAIT_MS = 60000;
constexpr int PAUSE_MS = 300;

// The bytes 0, 1, 2, ... 255, 0, 1, ... so that a piece out of place shows.
QByteArray numbered(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// A station updater's connection: everything it receives, read by read, with the time of
// each read.
struct UpdaterConnection
{
    QTcpSocket socket;
    QList<QByteArray> reads;
    QList<qint64> readAt;
    QElapsedTimer clock;
    bool closedByServer = false;

    UpdaterConnection()
    {
        clock.start();
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            reads.append(socket.readAll());
            readAt.append(clock.elapsed());
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closedByServer = true; });
    }

    QByteArray received() const { return reads.join(); }
    // As the updater takes it: the bytes held end with "FINISHED", whether it came in a read
    // of its own or, on a busy machine, with the file's last bytes.
    bool finished() const { return received().endsWith("FINISHED"); }
};

class FileRequestHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.StartServer(0, SERVER_IP));
        handler.setFinishedPause(PAUSE_MS);
        QObject::connect(&handler, &FileRequestHandler::pieceSent,
                         [this](qint16 index, qsizetype bytes) { pieces[index].append(bytes); });
    }

    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }

    std::unique_ptr<UpdaterConnection> request(const QByteArray &message)
    {
        auto updater = std::make_unique<UpdaterConnection>();
        EXPECT_TRUE(updater->socket.bind(STATION, 0));
        updater->socket.connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
        EXPECT_TRUE(updater->socket.waitForConnected(WAIT_MS));
        updater->socket.write(message);
        return updater;
    }

    void waitForFinished(UpdaterConnection &updater)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return updater.finished(); }, WAIT_MS));
    }

    QTemporaryDir folder;
    Server server;
    FileRequestHandler handler{server, folder.path()};
    std::map<qint16, QList<qsizetype>> pieces;
};

struct PieceCase
{
    const char *name;
    qsizetype size;
    QList<qsizetype> pieces;
};

TEST_F(FileRequestHandlerTest, AFileGoesOutInPiecesThenFinishedAfterThePause)
{
    const PieceCase cases[] = {
        {"5000 bytes", 5000, {2048, 2048, 904}},
        {"exactly two pieces", 4096, {2048, 2048}},
        {"one short piece", 10, {10}},
        {"empty file", 0, {}},
    };
    for (const PieceCase &c : cases) {
        SCOPED_TRACE(c.name);
        pieces.clear();
        const QByteArray content = numbered(c.size);
        writeFile(path(u"bg.jpg"_s), content);

        auto updater = request("GIVEFILESCREEN");
        waitForFinished(*updater);

        EXPECT_EQ(pieces[2], c.pieces);
        EXPECT_EQ(updater->received(), content + "FINISHED");
        // "FINISHED" arrives on its own, after the pause.
        const qint64 lastPieceAt = updater->reads.size() > 1 ? updater->readAt.at(updater->readAt.size() - 2) : 0;
        if (c.size > 0) {
            EXPECT_GE(updater->readAt.last() - lastPieceAt, PAUSE_MS - 50);
        }
        // The updater closes the connection, not the server.
        EXPECT_FALSE(updater->closedByServer);
        QSignalSpy closed(&server, &Server::SocketClosed);
        updater->socket.disconnectFromHost();
        ASSERT_TRUE(closed.wait(WAIT_MS));
    }
}

TEST_F(FileRequestHandlerTest, EachRequestNamesItsFile)
{
    const struct {
        QByteArray request;
        QString file;
    } cases[] = {
        {"GIVEFILE", u"client.exe"_s},
        {"GIVEFILESCREEN", u"bg.jpg"_s},
        {"GIVEFILEANIMA", u"flash.swf"_s},
    };
    for (const auto &c : cases)
        writeFile(path(c.file), c.file.toLatin1() + " content");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        auto updater = request(c.request);
        waitForFinished(*updater);
        EXPECT_EQ(updater->received(), c.file.toLatin1() + " contentFINISHED");
    }
}

// A request that comes in two pieces is put together first.
TEST_F(FileRequestHandlerTest, ARequestInPiecesIsPutTogether)
{
    writeFile(path(u"flash.swf"_s), "animation");
    auto updater = request("GIVEFI");
    QTest::qWait(100);
    updater->socket.write("LEANIMA");
    waitForFinished(*updater);
    EXPECT_EQ(updater->received(), QByteArray("animationFINISHED"));
}

// "GIVEFILE" is itself a request, and the start of "GIVEFILESCREEN": it is taken whole only
// once no longer request can follow.
TEST_F(FileRequestHandlerTest, GivefileWaitsForTheRestOfALongerRequest)
{
    writeFile(path(u"client.exe"_s), "program");
    writeFile(path(u"bg.jpg"_s), "picture");
    QSignalSpy arrived(&server, &Server::DataArrival);
    auto updater = request("GIVEFILE");
    ASSERT_TRUE(arrived.wait(WAIT_MS));
    updater->socket.write("SCREEN");
    waitForFinished(*updater);
    EXPECT_EQ(updater->received(), QByteArray("pictureFINISHED"));

    // Alone, it is client.exe once the rest has not come.
    auto alone = request("GIVEFILE");
    waitForFinished(*alone);
    EXPECT_EQ(alone->received(), QByteArray("programFINISHED"));
}

TEST_F(FileRequestHandlerTest, AnIdleConnectionIsClosed)
{
    handler.setIdleLimit(PAUSE_MS * 3);
    writeFile(path(u"bg.jpg"_s), "picture");
    const struct {
        const char *name;
        QByteArray message;
    } cases[] = {
        {"nothing sent", ""},
        {"an updater that never closes after FINISHED", "GIVEFILESCREEN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto updater = request(c.message);
        EXPECT_TRUE(QTest::qWaitFor([&] { return updater->closedByServer; }, WAIT_MS));
        EXPECT_EQ(updater->received(), c.message.isEmpty() ? QByteArray() : QByteArray("pictureFINISHED"));
    }
}

TEST_F(FileRequestHandlerTest, AnythingElseOrAFileThatCannotBeReadClosesTheConnection)
{
    writeFile(path(u"bg.jpg"_s), "picture");
    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"flash.swf"_s));
    const struct {
        const char *name;
        QByteArray message;
    } cases[] = {
        {"longer than a request", "GIVEFILES"},
        {"lower case", "givefilescreen"},
        {"something else", "LOGINbob"},
        {"client.exe missing", "GIVEFILE"},
        {"flash.swf not a file", "GIVEFILEANIMA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto updater = request(c.message);
        EXPECT_TRUE(QTest::qWaitFor([&] { return updater->closedByServer; }, WAIT_MS));
        QTest::qWait(PAUSE_MS + 100);
        EXPECT_EQ(updater->received(), QByteArray());
    }
    EXPECT_TRUE(pieces.empty());
}

// A large file goes out a part at a time: other events run between its parts, and the
// connection's send buffer never holds much more than its limit.
TEST_F(FileRequestHandlerTest, ALargeFileLeavesRoomForOtherEvents)
{
    const QByteArray content = numbered(8 * 1024 * 1024 + 77);
    writeFile(path(u"client.exe"_s), content);
    int otherEvents = 0;
    qsizetype piecesBeforeFirstEvent = -1;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] {
        if (otherEvents++ == 0)
            piecesBeforeFirstEvent = pieces[2].size();
    });
    other.start(0);
    qint64 mostWaiting = 0;
    QObject::connect(&handler, &FileRequestHandler::pieceSent,
                     [&](qint16 index) { mostWaiting = std::max(mostWaiting, server.GetBytesToSend(index)); });

    auto updater = request("GIVEFILE");
    waitForFinished(*updater);
    other.stop();

    EXPECT_EQ(updater->received(), content + "FINISHED");
    const QList<qsizetype> &sent = pieces[2];
    EXPECT_EQ(sent.size(), content.size() / 2048 + 1);
    EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](qsizetype n) { return n <= 2048; }));
    EXPECT_GT(otherEvents, 1);
    EXPECT_LT(piecesBeforeFirstEvent, sent.size());
    EXPECT_LE(mostWaiting, FileRequestHandler::SEND_BUFFER_BYTES + 2048);
}

// An updater that hangs up in the middle of a file ends that transfer: the next connection,
// which gets the same index, receives its own file and nothing of the first one's. The first
// updater reads nothing, so the file cannot have gone out whole before it hangs up.
TEST_F(FileRequestHandlerTest, AHangUpEndsTheTransferAndNothingReachesTheNextConnection)
{
    constexpr qsizetype LARGE = 32 * 1024 * 1024;
    writeFile(path(u"client.exe"_s), numbered(LARGE));
    writeFile(path(u"bg.jpg"_s), "picture");
    QTcpSocket first;
    first.setReadBufferSize(1024);
    ASSERT_TRUE(first.bind(STATION, 0));
    first.connectToHost(QHostAddress(SERVER_IP), quint16(server.ServerPort()));
    ASSERT_TRUE(first.waitForConnected(WAIT_MS));
    first.write("GIVEFILE");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pieces[2].isEmpty(); }, WAIT_MS));
    QTest::qWait(100);
    QSignalSpy closed(&server, &Server::SocketClosed);
    first.abort();
    ASSERT_TRUE(closed.wait(WAIT_MS));
    const qsizetype piecesOfFirst = pieces[2].size();
    EXPECT_LT(piecesOfFirst * 2048, LARGE);

    auto second = request("GIVEFILESCREEN");
    waitForFinished(*second);
    QTest::qWait(PAUSE_MS + 200);

    EXPECT_EQ(second->received(), QByteArray("pictureFINISHED"));
    EXPECT_EQ(pieces[2].size(), piecesOfFirst + 1);
}

// With the café key, the check of the whole file follows "FINISHED" on its own, after a
// pause longer than an updater without the key waits; it verifies for that file and station.
TEST_F(FileRequestHandlerTest, WithTheCafeKeyTheFilesCheckFollowsFinishedAfterItsPause)
{
    const CafeKey key = CafeKey::generate();
    SystemClock clock;
    StationSigning signing(key, clock, [](const QString &) { return false; }, [](const QString &) {});
    handler.setSigning(&signing);
    const QByteArray file = numbered(5000);
    writeFile(path(u"bg.jpg"_s), file);
    // The updater's verifier is there before it asks: it takes nothing signed before it began.
    MessageVerifier verifier(key, clock);

    const std::unique_ptr<UpdaterConnection> updater = request("GIVEFILESCREEN");
    waitForFinished(*updater);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater->reads.last() != "FINISHED"; }, WAIT_MS));
    EXPECT_EQ(updater->received().left(file.size() + 8), file + "FINISHED");
    EXPECT_GE(updater->readAt.last() - updater->readAt.at(updater->reads.size() - 2),
              FileRequestHandler::CHECK_PAUSE_MS - 100);
    const QByteArray check = updater->reads.last();
    EXPECT_EQ(verifier.verify(check + file, SignedMessage::Direction::File, {STATION}, u"s"_s).verdict,
              MessageVerifier::Verdict::Valid)
        << check.constData();
    EXPECT_EQ(verifier.verify(check + file.left(10), SignedMessage::Direction::File, {STATION}, u"t"_s).verdict,
              MessageVerifier::Verdict::WrongSignature);
}

} // namespace
