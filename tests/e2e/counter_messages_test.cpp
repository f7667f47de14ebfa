// The counter and the customer at a station, end to end: `kuv --headless` on 127.0.0.1, a
// station program (`client --dry-run`) on 127.0.0.2, and "Send Message..." run in the test's
// own process on the same café database, as the console runs it. The station's journal
// shows what its message window says; its "Call staff" reaches the server's activity log
// and marks the station on the web station page.

#include "common/ports.h"
#include "server/comms/channelstationsender.h"
#include "server/comms/clientchannel.h"
#include "server/comms/remotecommands.h"
#include "server/core/db/sqlrunner.h"
#include "server/stations/pctable.h"
#include "server/stations/stationoperations.h"
#include "support/consolefixture.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/webconsolepost.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
const QString CLIENT = u"client/client"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.2"_s);
constexpr int WAIT_MS = 20000;
constexpr int RESEND_MS = 300;
const QString WINDOW_LINE = u"message Message from the counter: maria "_s;

class CounterMessagesTest : public ::testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stationHome.isValid());
        keepServerOnLoopback(cafe.folder());
        QFile ini(cafe.folder() + u"/var.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("ALLOWEDHOSTS=127.0.0.1\n");
        ini.close();
        QString error;
        ASSERT_TRUE(succeeded(runStatement(cafe.db(), u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                                                      u"VALUES ('PC02', ?, 0, 0, 0, '', 'STOP')"_s,
                                           {STATION.toString()}), &error))
            << error.toStdString();
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {STATION}));

        kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(kuv->waitForStderr(u"kuv: started in"_s)) << kuv->standardError().toStdString();
        QProcessEnvironment env;
        env.insert(u"KUV_REGISTRY"_s, stationHome.filePath(u"registry.reg"_s));
        station = std::make_unique<ProgramProcess>(
            CLIENT,
            QStringList{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, stationHome.path(),
                        u"--server"_s, SERVER.toString()},
            env);
        ASSERT_TRUE(station->started());
        ASSERT_TRUE(counter.bind(SERVER, 0));
        // The station answers once its command socket is bound.
        ASSERT_TRUE(ProgramProcess::waitUntil(
            [&] {
                counter.writeDatagram("PROGLISTRUNNING", STATION, port(PortId::ClientCommand));
                return station->waitForStderr(u"carrying out PROGLISTRUNNING"_s, RESEND_MS);
            },
            WAIT_MS))
            << station->standardError().toStdString();

        // "Send Message..." as the console runs it, by the administrator maria. The channel's
        // socket is not bound to the command port, which kuv holds.
        session.userName = u"maria"_s;
        channel = std::make_unique<ClientChannel>(status);
        sender = std::make_unique<ChannelStationSender>(*channel);
        operations = std::make_unique<StationOperations>(context, *sender);
        commands = std::make_unique<RemoteCommands>(context, *channel, *operations);
    }

    // The web console's station page as an administrator sees it.
    QString stationPage()
    {
        return webConsolePost(SERVER, port(PortId::Web),
                              {{u"WEBUSERNAME"_s, u"admin"_s}, {u"WEBPASSWORD"_s, TempCafe::ADMIN_PASSWORD}});
    }

    QTemporaryDir stationHome;
    std::unique_ptr<ProgramProcess> kuv;
    std::unique_ptr<ProgramProcess> station;
    QUdpSocket counter;
    std::unique_ptr<ClientChannel> channel;
    std::unique_ptr<ChannelStationSender> sender;
    std::unique_ptr<StationOperations> operations;
    std::unique_ptr<RemoteCommands> commands;
};

TEST_F(CounterMessagesTest, TheStationShowsTheCountersMessagesAsPlainText)
{
    const struct {
        const char *name;
        QString text;
        QString shown; // as the window shows it (the journal line ends with it)
    } cases[] = {
        {"plain", u"Your time is almost up"_s, u"Your time is almost up"_s},
        {"markup", u"<b>Free</b> coffee & <script>alert(1)</script>"_s,
         u"<b>Free</b> coffee & <script>alert(1)</script>"_s},
        {"control characters", u"bell\a escape\x1b[2J end"_s, u"bell  escape [2J end"_s},
        {"another language", u"Caf\u00e9 \u00a1Gracias! \u4f60\u597d"_s, u"Caf\u00e9 \u00a1Gracias! \u4f60\u597d"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StationWalk *walk = commands->SendMessage(c.text, WalkScope::SelectedOnly, u"PC02"_s);
        ASSERT_TRUE(walk);
        QSignalSpy walked(walk, &StationWalk::finished);
        EXPECT_TRUE(station->waitForStderr(WINDOW_LINE, WAIT_MS)) << station->standardError().toStdString();
        EXPECT_TRUE(station->waitForStderr(c.shown, WAIT_MS)) << station->standardError().toStdString();
        // The next message starts its walk once this one's has ended.
        ASSERT_TRUE(!walked.isEmpty() || walked.wait(WAIT_MS));
    }
    EXPECT_EQ(log.entries().first().message, u"Send Message -> PC02"_s);

    // What the console cannot send, a hostile sender may: the station refuses it cleanly and
    // goes on.
    counter.writeDatagram("MESSAGEmallory,caf\xe9 \xff", STATION, port(PortId::ClientCommand));
    EXPECT_TRUE(station->waitForStderr(u"MESSAGE of 21 bytes refused"_s, WAIT_MS))
        << station->standardError().toStdString();
    const QByteArray huge = "MESSAGEmallory," + QByteArray(10 * 1024, 'x');
    counter.writeDatagram(huge, STATION, port(PortId::ClientCommand));
    EXPECT_TRUE(station->waitForStderr(u"datagram of %1 bytes from \"127.0.0.1\" set aside"_s.arg(huge.size()), WAIT_MS))
        << station->standardError().toStdString();
    ASSERT_TRUE(commands->SendMessage(u"Still here"_s, WalkScope::All, QString()));
    EXPECT_TRUE(station->waitForStderr(u"Still here"_s, WAIT_MS));
    EXPECT_TRUE(station->isRunning());
}

TEST_F(CounterMessagesTest, TheCustomersCallReachesTheServerAndMarksTheStation)
{
    // Started in the café's table, so the server sees the usage the station shows and leaves
    // it open.
    ASSERT_TRUE(runStatement(cafe.db(), u"UPDATE PC SET SETMIN = 30 WHERE PCNO = 'PC02'"_s));
    const Result<QList<PcRow>> rows = PcTable::readByIp(cafe.db(), STATION.toString());
    ASSERT_TRUE(rows && rows->size() == 1);
    ConsoleInputs inputs;
    inputs.userName = u"maria"_s;
    operations->StartStation(rows->first().id, 0, inputs);
    ASSERT_TRUE(station->waitForStderr(u"window: Time left 0:30"_s, WAIT_MS))
        << station->standardError().toStdString();
    EXPECT_FALSE(stationPage().contains(u"CALLS STAFF"_s));

    station->writeInput("click cmdCallStaff\n");
    EXPECT_TRUE(kuv->waitForStderr(u"Call staff -> PC02"_s, WAIT_MS)) << kuv->standardError().toStdString();
    EXPECT_TRUE(station->waitForStderr(u"call noted by the server"_s, WAIT_MS))
        << station->standardError().toStdString();
    const QString page = stationPage();
    EXPECT_TRUE(page.contains(u"<tr bgcolor=#FFC83D>"_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"CALLS STAFF"_s)) << page.toStdString();

    // Within the minute the button is off: a second press is not made.
    station->writeInput("click cmdCallStaff\n");
    EXPECT_TRUE(station->waitForStderr(u"script: cannot click cmdCallStaff"_s, WAIT_MS))
        << station->standardError().toStdString();
    EXPECT_EQ(kuv->standardError().count(u"Call staff -> PC02"_s), 1);
}

} // namespace
