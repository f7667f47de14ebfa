// A station update end to end: `kuv --headless` on 127.0.0.1 with a bg.jpg in its folder, and
// on 127.0.0.2 a `kuvupdater` that runs a dry-run station program. Send Control runs in the
// test's own process on the same café database, as the console's would; the station updater
// fetches the file from kuv's file listener.

#include "server/comms/channelstationsender.h"
#include "server/comms/clientchannel.h"
#include "server/comms/remotecommands.h"
#include "server/stations/stationoperations.h"
#include "support/consolefixture.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/testfiles.h"

#include "server/core/db/sqlrunner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
const QString UPDATER = u"updater/kuvupdater"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.2"_s);
constexpr int WAIT_MS = 20000;
constexpr int FILE_BYTES = 5000;
constexpr int SEND_CONTROL_SCREEN = 7;
constexpr int SEND_CONTROL_RESTART_PROGRAM = 4;

// An offset under which kuv's ports, the station program's and the station updater's are free.
bool choosePorts()
{
    constexpr int ATTEMPTS = 20;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        if (!chooseFreePortOffset(SERVER, {STATION}))
            return false;
        QUdpSocket updater;
        if (updater.bind(STATION, port(PortId::Updater)))
            return true;
    }
    return false;
}

QByteArray picture()
{
    QByteArray bytes(FILE_BYTES, Qt::Uninitialized);
    for (int i = 0; i < FILE_BYTES; ++i)
        bytes[i] = char((i * 7 + i / 251) % 256);
    return bytes;
}

class StationUpdateTest : public ::testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stationHome.isValid());
        writeFile(serverFile(), picture());
        keepServerOnLoopback(cafe.folder());
        QString error;
        ASSERT_TRUE(succeeded(runStatement(cafe.db(), u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                                                      u"VALUES ('PC02', ?, 0, 0, 0, '', 'STOP')"_s,
                                           {STATION.toString()}), &error))
            << error.toStdString();
        ASSERT_TRUE(choosePorts());

        kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(kuv->waitForStderr(u"kuv: started in"_s)) << kuv->standardError().toStdString();

        QProcessEnvironment env;
        env.insert(u"KUV_REGISTRY"_s, QDir(stationHome.path()).filePath(u"registry.reg"_s));
        const QStringList station{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s,
                                  stationHome.path(), u"--server"_s, SERVER.toString()};
        updater = std::make_unique<ProgramProcess>(
            UPDATER,
            QStringList{u"--bind"_s, STATION.toString(), u"--server"_s, SERVER.toString(), u"--client"_s,
                        builtProgram(u"client/client"_s), u"--home"_s, stationHome.path(),
                        u"--start-client"_s, u"--"_s}
                + station,
            env);
        ASSERT_TRUE(updater->waitForStderr(u"station program started"_s))
            << updater->standardError().toStdString();

        // Send Control as the console runs it. The channel's socket is not bound to the
        // command port, which kuv holds: its datagrams to 127.0.0.2 go out from 127.0.0.1.
        channel = std::make_unique<ClientChannel>(status);
        sender = std::make_unique<ChannelStationSender>(*channel);
        operations = std::make_unique<StationOperations>(context, *sender);
        commands = std::make_unique<RemoteCommands>(context, *channel, *operations);
    }

    QString serverFile() const { return QDir(cafe.folder()).filePath(u"bg.jpg"_s); }
    QString stationFile() const { return QDir(stationHome.path()).filePath(u"bg.jpg"_s); }

    QTemporaryDir stationHome;
    std::unique_ptr<ProgramProcess> kuv;
    std::unique_ptr<ProgramProcess> updater;
    std::unique_ptr<ClientChannel> channel;
    std::unique_ptr<ChannelStationSender> sender;
    std::unique_ptr<StationOperations> operations;
    std::unique_ptr<RemoteCommands> commands;
};

TEST_F(StationUpdateTest, UpdateClientScreensaverPutsTheServersPictureOnTheStation)
{
    commands->SendControl(SEND_CONTROL_SCREEN, WalkScope::SelectedOnly, u"PC02"_s);

    EXPECT_EQ(channel->remotePort(), PortId::ClientCommand);
    ASSERT_TRUE(updater->waitForStderr(u"bg.jpg installed"_s)) << updater->standardError().toStdString();
    EXPECT_EQ(readFile(stationFile()), picture());
    // Nothing but the station program's own files is left in its folder.
    const QStringList left = QDir(stationHome.path()).entryList(QDir::Files);
    EXPECT_TRUE(left.contains(u"bg.jpg"_s));
    for (const QString &name : left)
        EXPECT_FALSE(name.startsWith(u"bg.jpg."_s)) << name.toStdString();
}

TEST_F(StationUpdateTest, RestartClientProgramStartsTheStationProgramAgain)
{
    commands->SendControl(SEND_CONTROL_RESTART_PROGRAM, WalkScope::All, QString());

    ASSERT_TRUE(updater->waitForStderr(u"station program ended"_s)) << updater->standardError().toStdString();
    EXPECT_TRUE(ProgramProcess::waitUntil(
        [&] { return updater->standardError().count(u"station program started"_s) == 2; }, WAIT_MS));
}

// The file listener of the running server, asked directly: the file, then on its own after
// the pause, "FINISHED"; the connection stays open for the asker to close.
TEST_F(StationUpdateTest, TheFileListenerSendsTheFileThenFinishedAfterThreeSeconds)
{
    QTcpSocket asker;
    ASSERT_TRUE(asker.bind(STATION, 0));
    asker.connectToHost(SERVER, port(PortId::File));
    ASSERT_TRUE(asker.waitForConnected(WAIT_MS));
    QElapsedTimer clock;
    clock.start();
    asker.write("GIVEFILESCREEN");
    QByteArray received;
    qint64 fileCompleteAt = -1;
    const bool finished = ProgramProcess::waitUntil(
        [&] {
            received += asker.readAll();
            if (fileCompleteAt < 0 && received.size() >= FILE_BYTES)
                fileCompleteAt = clock.elapsed();
            return received.size() >= FILE_BYTES + 8;
        },
        WAIT_MS);
    ASSERT_TRUE(finished);
    EXPECT_EQ(received, picture() + "FINISHED");
    EXPECT_GE(clock.elapsed() - fileCompleteAt, 2500);
    EXPECT_EQ(asker.state(), QAbstractSocket::ConnectedState);
}

} // namespace
