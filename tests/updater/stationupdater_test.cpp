// The station updater on 127.0.0.2 with a dry-run station program: whom it obeys, starting
// and restarting the station program, and where it fetches a file from.

#include "common/ports.h"
#include "support/portoffset.h"
#include "support/programprocess.h"
#include "support/testfiles.h"
#include "updater/clientprogramrunner.h"
#include "updater/stationupdater.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using namespace kuvupdater;

using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.2"_s);
const QHostAddress STRANGER(u"127.0.0.3"_s);
const QHostAddress OTHER_SERVER(u"127.0.0.4"_s);
// Upper bound in milliseconds for a start of the station program. The spy returns as soon as the
// signal comes, so only a failing run waits this long.
constexpr int WAIT_MS = 20000;

// Sets KUV_PORT_OFFSET to one under which the updater's port on the station and the file
// listener's port on both server addresses are free.
bool chooseUpdaterPorts()
{
    constexpr int ATTEMPTS = 50;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const int offset = candidatePortOffset();
        // Binding is the test for a free port. These sockets live for one pass only, so the ports
        // are released again before the updater or a listener of the test binds them.
        QUdpSocket updater;
        QTcpServer file1;
        QTcpServer file2;
        if (updater.bind(STATION, quint16(basePort(PortId::Updater) + offset))
            && file1.listen(SERVER, quint16(basePort(PortId::File) + offset))
            && file2.listen(OTHER_SERVER, quint16(basePort(PortId::File) + offset))) {
            // Set only after all three binds succeeded, so a search that gives up leaves the
            // variable as it was.
            qputenv("KUV_PORT_OFFSET", QByteArray::number(offset));
            return true;
        }
    }
    return false;
}

class StationUpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // its folder or ports.
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(chooseUpdaterPorts());
        qputenv("KUV_REGISTRY", home.filePath(u"registry.reg"_s).toLocal8Bit());
    }

    // The updater gets the runner by reference, so the runner is made first and kept in the
    // fixture, where it outlives an updater held by the test body. A second call replaces the
    // runner, so the updater from the call before must be gone by then.
    std::unique_ptr<StationUpdater> makeUpdater(std::optional<QHostAddress> server)
    {
        UpdaterOptions options;
        options.bindAddress = STATION;
        options.serverAddress = server;
        options.clientProgram = builtProgram(u"client/client"_s);
        options.clientArguments = {u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, home.path()};
        options.clientFolder = home.path();
        client = std::make_unique<ClientProgramRunner>(options.clientProgram, options.clientArguments);
        auto updater = std::make_unique<StationUpdater>(options, *client);
        QString error;
        EXPECT_TRUE(updater->listen(&error)) << error.toStdString();
        return updater;
    }

    // The updater tells senders apart by address, so the socket is bound to the one to be played;
    // port 0 lets the system pick a free port.
    static void send(const QHostAddress &from, const QByteArray &datagram)
    {
        QUdpSocket socket;
        ASSERT_TRUE(socket.bind(from, 0));
        ASSERT_EQ(socket.writeDatagram(datagram, STATION, port(PortId::Updater)), datagram.size());
    }

    // Declared before the runner, so it is destroyed after it: the folder is still there while the
    // runner goes.
    QTemporaryDir home;
    std::unique_ptr<ClientProgramRunner> client;
};

TEST_F(StationUpdaterTest, StartsAndRestartsTheStationProgramForItsServerOnly)
{
    auto updater = makeUpdater(SERVER);
    QSignalSpy started(client.get(), &ClientProgramRunner::started);

    // Two datagrams that must start nothing: the right command from a wrong address, and an
    // unknown command from the right one.
    send(STRANGER, "STARTCLIENTPROG");
    send(SERVER, "NOCOMMAND");
    // Something that does not happen sends no signal, so the test lets the event loop run for a
    // fixed time and then looks.
    QTest::qWait(300);
    EXPECT_FALSE(client->isRunning());

    send(SERVER, "STARTCLIENTPROG");
    ASSERT_TRUE(started.wait(WAIT_MS));
    const qint64 first = client->processId();
    // A second start leaves the running program alone.
    send(SERVER, "STARTCLIENTPROG");
    QTest::qWait(300);
    EXPECT_EQ(started.count(), 1);

    send(STRANGER, "RESTARTCLIENTPROG");
    QTest::qWait(300);
    EXPECT_EQ(client->processId(), first);

    send(SERVER, "RESTARTCLIENTPROG");
    // wait() asks for a further emission, so the start counted above cannot satisfy it.
    ASSERT_TRUE(started.wait(WAIT_MS));
    EXPECT_TRUE(client->isRunning());
    EXPECT_NE(client->processId(), first);
}

struct SourceCase
{
    const char *name;
    std::optional<QHostAddress> server;
    QHostAddress sender;
    QHostAddress askedAt; // the file listener that is asked, or null when none is
};

TEST_F(StationUpdaterTest, FilesComeFromTheServerGivenElseFromTheSender)
{
    const SourceCase cases[] = {
        {"no server given: the sender", std::nullopt, OTHER_SERVER, OTHER_SERVER},
        {"server given, it sends", SERVER, SERVER, SERVER},
        {"server given, another sends: ignored", SERVER, OTHER_SERVER, QHostAddress()},
    };
    for (const SourceCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both addresses listen in every case, so a request to the wrong one is noticed too. New
        // listeners in each pass start without connections left from the last.
        QTcpServer atServer;
        QTcpServer atOther;
        ASSERT_TRUE(atServer.listen(SERVER, port(PortId::File)));
        ASSERT_TRUE(atOther.listen(OTHER_SERVER, port(PortId::File)));
        auto updater = makeUpdater(c.server);

        send(c.sender, "UPDATECLIENTANIMA");
        QTest::qWait(500);

        // Nothing accepts the connections, so a request stays pending. A null askedAt equals
        // neither address, so the third case expects both listeners to be left alone.
        EXPECT_EQ(atServer.hasPendingConnections(), c.askedAt == SERVER);
        EXPECT_EQ(atOther.hasPendingConnections(), c.askedAt == OTHER_SERVER);
    }
}

TEST_F(StationUpdaterTest, FilesGoWhereTheStationProgramReadsThem)
{
    auto updater = makeUpdater(SERVER);
    const struct {
        ProtocolFileRequest::File file;
        QString destination;
    } cases[] = {
        {ProtocolFileRequest::File::ClientProgram, builtProgram(u"client/client"_s)},
        {ProtocolFileRequest::File::Screen, QDir(home.path()).filePath(u"bg.jpg"_s)},
        {ProtocolFileRequest::File::Animation, QDir(home.path()).filePath(u"flash.swf"_s)},
    };
    // Asks for the path alone, without a transfer: the program replaces the file it is started
    // from, the pictures go into the client folder.
    for (const auto &c : cases)
        EXPECT_EQ(updater->destinationOf({c.file}), c.destination);
}

} // namespace
