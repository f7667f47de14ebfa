// The station program as a whole: started with --dry-run on 127.0.0.2, commanded with
// datagrams from 127.0.0.1 (the server's side) and from 127.0.0.2 itself; a station told its
// server's address (127.0.0.4) is attacked from 127.0.0.1 and from its own address.

#include "common/ctlreg.h"
#include "common/ports.h"
#include "common/protocolcommand.h"
#include "common/protocolkeywords.h"
#include "support/portoffset.h"
#include "support/programprocess.h"
#include "support/stationreports.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Runs the real client program once per test and checks its reactions through four traces: its UDP
// answers, its stderr log, its proglist.ini and its registry file. SetUp binds the server-side and
// station-side sockets, starts the process and polls until it answers. From then on tests go
// through command(), which ends each batch with PROGLISTRUNNING as a barrier, so files and log may
// be read once it returns. The log and both files build up over a test, so the order of steps and
// table rows matters. A derived fixture reruns this set-up with a station that has been given its
// server's address.
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.2"_s);
// Used for two waits in runningPrograms(), the answer and then its log line, so one call can take
// about twice this long.
constexpr int REPLY_WAIT_MS = 3000;
constexpr int START_WAIT_MS = 20000;
// How long each probe for a station that is still starting waits for its answer.
constexpr int START_PROBE_MS = 100;

// The root key is left out, so one path serves both HKEY_CURRENT_USER and, with ".DEFAULT\" put in
// front, HKEY_USERS.
const QString INTERNET = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s;
const QString EXPLORER = u"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"_s;

class ClientCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry file, the program list and the station's --home all live in this folder, so
        // each test begins without any state from the one before.
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(bindAsServerCommandPort(m_server, serverAddress()));
        // The station's own socket for its self-commands; replies to it come to the server
        // command port of the station's address.
        ASSERT_TRUE(m_self.bind(STATION, m_server.localPort()));

        // Points the station at the same registry file that the tests open with ctlReg, which is
        // how they see what it wrote and plant values beforehand.
        QProcessEnvironment env;
        env.insert(u"KUV_REGISTRY"_s, registryPath());
        m_client = std::make_unique<ProgramProcess>(
            u"client/client"_s,
            QStringList{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, m_home.path()}
                + extraArguments(),
            env);
        ASSERT_TRUE(m_client->started());
        // The station answers once its command socket is bound.
        const bool answering = ProgramProcess::waitUntil(
            [&] { return runningPrograms(m_server, START_PROBE_MS).has_value(); }, START_WAIT_MS);
        ASSERT_TRUE(answering) << m_client->standardError().toStdString();
    }

    // Both hooks are called from SetUp(), after construction has finished, so an override in a
    // derived fixture takes effect. Called from a constructor they would still resolve to these
    // versions.
    virtual QStringList extraArguments() const { return {}; }
    virtual QHostAddress serverAddress() const { return SERVER; }

    // How often the station's log says it carried out `keyword` from `sender`.
    qsizetype timesCarriedOut(QLatin1String keyword, const QHostAddress &sender)
    {
        return m_client->standardError().count(u"carrying out "_s + keyword + u" from "_s
                                               + sender.toString() + u'\n');
    }

    // Looks at the whole log since the station started, so once true it stays true for the rest of
    // the test. A check that a keyword was refused must come before any step where the same sender
    // has it accepted.
    bool carriedOut(QLatin1String keyword, const QHostAddress &sender)
    {
        return timesCarriedOut(keyword, sender) > 0;
    }

    QString registryPath() const { return m_home.filePath(u"registry.reg"_s); }
    QString progListPath() const { return m_home.filePath(u"proglist.ini"_s); }

    // The assertion leaves this helper alone; the caller goes on after a failed send, with the
    // test already marked as failed.
    void send(QUdpSocket &from, const QByteArray &datagram)
    {
        ASSERT_EQ(from.writeDatagram(datagram, STATION, port(PortId::ClientCommand)), datagram.size());
    }

    // Asks for the running programs and waits for the reply; nothing when none came.
    std::optional<QByteArray> runningPrograms(QUdpSocket &from, int timeoutMs = REPLY_WAIT_MS)
    {
        // An earlier probe may have given up before its answer came, as the 100 ms ones in SetUp()
        // can. Left in the queue, that late answer would be taken for the reply to this request.
        while (from.hasPendingDatagrams())
            from.receiveDatagram();
        // Earlier requests from this sender are already in the log, so the new line is recognised
        // by the count rising above this value; a plain carriedOut() would be true at once.
        const qsizetype before = timesCarriedOut(Keyword::PROGLISTRUNNING, from.localAddress());
        send(from, "PROGLISTRUNNING");
        const std::optional<QByteArray> answer = nextStationAnswer(from, timeoutMs);
        if (!answer)
            return std::nullopt;
        // The log line goes out before the reply; wait until it has been read as well, so
        // the log holds everything the station did before answering.
        const auto logged = [&] {
            return timesCarriedOut(Keyword::PROGLISTRUNNING, from.localAddress()) > before;
        };
        // An answer without its log line counts as failure, since callers rely on the log being
        // complete up to this point.
        if (!ProgramProcess::waitUntil(logged, REPLY_WAIT_MS))
            return std::nullopt;
        return answer;
    }

    // Sends the datagrams from the server's side, then waits until the station has handled
    // them: it handles datagrams in order, so its answer to PROGLISTRUNNING comes after.
    void command(const QList<QByteArray> &datagrams, QUdpSocket *from = nullptr)
    {
        // With another socket the closing PROGLISTRUNNING also comes from that sender. The call
        // therefore fails for a sender the station ignores; such datagrams need send() and a later
        // command() from an accepted one.
        QUdpSocket &socket = from ? *from : m_server;
        for (const QByteArray &datagram : datagrams)
            send(socket, datagram);
        ASSERT_TRUE(runningPrograms(socket).has_value());
    }

    // A missing or unreadable file gives an empty array, which differs from a cleared list: that
    // still holds the "[PROGGY LIST]" line.
    QByteArray progListFile() const
    {
        QFile file(progListPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_home;
    QUdpSocket m_server;
    QUdpSocket m_self;
    // Declared last and so destroyed first, while the sockets and the home folder still exist.
    std::unique_ptr<ProgramProcess> m_client;
};

TEST_F(ClientCommandsTest, answersRunningProgramsToTheSendersServerPort)
{
    const std::optional<QByteArray> reply = runningPrograms(m_server);
    ASSERT_TRUE(reply.has_value());
    // Without a desktop there are no windows: the reply is the keyword alone.
    EXPECT_EQ(*reply, QByteArray("PROGLISTRUNNING"));
}

// One step of a running sequence: `file` is the entire proglist.ini expected after this row and
// all rows before it.
struct ProgListCase
{
    const char *name;
    QList<QByteArray> datagrams;
    QByteArray file;
};

TEST_F(ClientCommandsTest, programListCommandsEditProglistIni)
{
    // The rows build on each other and cannot be reordered. TUX is dropped because tux is already
    // listed, whatever the label and folder, while the NoLabel entry is kept both times it is
    // sent. "Broken,/bin" has two fields instead of three and leaves the file as it was.
    const QList<ProgListCase> cases{
        {"clear", {"CLEARPROGLIST"}, "[PROGGY LIST]\n"},
        {"add", {"ADDPROGGames,/opt/games,tux"}, "[PROGGY LIST]\nGames,/opt/games,tux\n"},
        {"duplicate_in_other_case", {"ADDPROGOther,/usr/games,TUX"}, "[PROGGY LIST]\nGames,/opt/games,tux\n"},
        {"no_label_twice", {"ADDPROGNoLabel,/bin,calc", "ADDPROGNoLabel,/bin,calc"},
         "[PROGGY LIST]\nGames,/opt/games,tux\nNoLabel,/bin,calc\nNoLabel,/bin,calc\n"},
        {"bad_entry_refused", {"ADDPROGBroken,/bin"},
         "[PROGGY LIST]\nGames,/opt/games,tux\nNoLabel,/bin,calc\nNoLabel,/bin,calc\n"},
        {"clear_again", {"CLEARPROGLIST"}, "[PROGGY LIST]\n"},
    };
    for (const ProgListCase &c : cases) {
        SCOPED_TRACE(c.name);
        command(c.datagrams);
        EXPECT_EQ(progListFile(), c.file);
    }
}

// `data` without a value means fGetLong() must find no number there after the command, so the
// planted one has to be gone.
struct RegistryCase
{
    QByteArray datagram;
    quint32 root;
    QString key;
    QString value;
    std::optional<qint32> data;
};

TEST_F(ClientCommandsTest, policyCommandsWriteTheRegistry)
{
    const quint32 HKCU = ctlReg::HKEY_CURRENT_USER;
    const QString network = u"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network"_s;
    // PROXYENABLE has two rows because the one command must write under both roots, and each row
    // checks one place.
    const QList<RegistryCase> cases{
        {"PROXYENABLE", ctlReg::HKEY_USERS, u".DEFAULT\\"_s + INTERNET, u"ProxyEnable"_s, 1},
        {"PROXYENABLE", HKCU, INTERNET, u"ProxyEnable"_s, 1},
        {"PROXYDISABLE", HKCU, INTERNET, u"ProxyEnable"_s, 0},
        {"NETSETENABLE", HKCU, network, u"NoNetSetup"_s, 1},
        {"NETSETDISABLE", HKCU, network, u"NoNetSetup"_s, 0},
        {"ENABLEHIDECONTROLPANEL", HKCU, EXPLORER, u"NoControlPanel"_s, 1},
        {"DISABLEHIDECONTROLPANEL", HKCU, EXPLORER, u"NoControlPanel"_s, 0},
        {"ENABLEHIDEDRIVES", HKCU, EXPLORER, u"NoDrives"_s, 67108863},
        {"DISABLEHIDEDRIVES", HKCU, EXPLORER, u"NoDrives"_s, std::nullopt},
        {"ENABLENOSAVEDESKTOP", HKCU, EXPLORER, u"NoSaveSettings"_s, 1},
        {"DISABLENOSAVEDESKTOP", HKCU, EXPLORER, u"NoSaveSettings"_s, 0},
        {"ENABLEPRINTERCONTROL", HKCU, EXPLORER, u"NoPrinters"_s, 1},
        {"DISABLEPRINTERCONTROL", HKCU, EXPLORER, u"NoPrinters"_s, 0},
    };
    // One reader serves all rows, so fGetLong() has to pick up changes made to the file after this
    // object was created.
    const ctlReg registry(registryPath());
    for (const RegistryCase &c : cases) {
        SCOPED_TRACE(c.datagram.constData());
        // The value starts out as something else, so the command's write is seen.
        ctlReg(registryPath()).fSaveSettingLong(c.root, c.key, c.value, 7);
        command({c.datagram});
        EXPECT_EQ(registry.fGetLong(c.root, c.key, c.value), c.data);
    }
}

TEST_F(ClientCommandsTest, restrictRunAllowsTheListedPrograms)
{
    // The list is rebuilt and the restriction switched on in one batch, which works because the
    // station handles datagrams in order: both entries are in place when ENABLERESTRICTRUN reads
    // them.
    command({"CLEARPROGLIST", "ADDPROGGames,/opt/games,tux", "ADDPROGNoLabel,/bin,calc",
             "ENABLERESTRICTRUN"});
    const ctlReg registry(registryPath());
    const QString list = EXPLORER + u"\\RestrictRun"_s;
    EXPECT_EQ(registry.fGetLong(ctlReg::HKEY_CURRENT_USER, EXPLORER, u"RestrictRun"_s), 1);
    QStringList names;
    int count = 0;
    registry.EnumValues(ctlReg::HKEY_CURRENT_USER, list, names, count);
    // EnumValues() fills the list from index 1 and leaves an empty entry at 0, so three values
    // give four names. Value 1 is the station's own client.exe, which no ADDPROG named; tux and
    // calc follow in list order as 2 and 3.
    EXPECT_EQ(names, (QStringList{QString(), u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(registry.fGetstring(ctlReg::HKEY_CURRENT_USER, list, u"1"_s), u"client.exe"_s);
    EXPECT_EQ(registry.fGetstring(ctlReg::HKEY_CURRENT_USER, list, u"2"_s), u"tux"_s);
    EXPECT_EQ(registry.fGetstring(ctlReg::HKEY_CURRENT_USER, list, u"3"_s), u"calc"_s);

    command({"DISABLERESTRICTRUN"});
    EXPECT_EQ(registry.fGetLong(ctlReg::HKEY_CURRENT_USER, EXPLORER, u"RestrictRun"_s), 0);
}

TEST_F(ClientCommandsTest, obeysItselfOnlyForTheRunningProgramsAndEndTask)
{
    // Sent by the server so that the file exists with its bare header; an ADDPROG wrongly accepted
    // from the station itself would then show as an extra line.
    command({"CLEARPROGLIST"});
    command({"ADDPROGSelf,/x,self", "PROXYENABLE", "SHUTDOWN", "COMPUTERNAMEX", "ENDTASKnone"}, &m_self);
    // The reply to its own PROGLISTRUNNING came back to the station's address (command()).
    EXPECT_EQ(progListFile(), QByteArray("[PROGGY LIST]\n"));
    // Nothing in this test plants the value, so its absence shows that PROXYENABLE was not obeyed.
    EXPECT_EQ(ctlReg(registryPath()).fGetLong(ctlReg::HKEY_CURRENT_USER, INTERNET, u"ProxyEnable"_s),
              std::nullopt);
    EXPECT_TRUE(carriedOut(Keyword::PROGLISTRUNNING, STATION));
    EXPECT_TRUE(carriedOut(Keyword::ENDTASK, STATION));
    const QString log = m_client->standardError();
    EXPECT_FALSE(log.contains(u"dry-run: power off"_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"dry-run: host name"_s)) << log.toStdString();
    for (const QLatin1String keyword : {Keyword::ADDPROG, Keyword::PROXYENABLE, Keyword::SHUTDOWN,
                                        Keyword::COMPUTERNAME})
        EXPECT_FALSE(carriedOut(keyword, STATION)) << keyword.data();
}

struct MatchCase
{
    const char *name;
    QByteArray datagram;
    QLatin1String keyword;
    bool carriedOut;
};

TEST_F(ClientCommandsTest, trimmedCommandsAllowSpacesExactOnesDoNot)
{
    // The two rows expecting refusal of REFRESH and LOGINENABLE come before any accepted one.
    // Moving "refresh" to the top would make "REFRESH " look carried out, because carriedOut()
    // searches the whole log.
    const QList<MatchCase> cases{
        {"refresh_trailing_space", "REFRESH ", Keyword::REFRESH, false},
        {"loginenable_trailing_space", "LOGINENABLE ", Keyword::LOGINENABLE, false},
        {"lock_trailing_spaces", "LOCK   ", Keyword::LOCK, true},
        {"unlock_spaces", " UNLOCK ", Keyword::UNLOCK, true},
        {"refresh", "REFRESH", Keyword::REFRESH, true},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        command({c.datagram});
        EXPECT_EQ(carriedOut(c.keyword, SERVER), c.carriedOut) << m_client->standardError().toStdString();
    }
}

struct PowerCase
{
    const char *name;
    QByteArray datagram;
    QString logLine; // empty: nothing may be logged
};

TEST_F(ClientCommandsTest, trimmedAndExactCommandsFromTheServer)
{
    // The argument follows its keyword without a separator: COMPUTERNAMEPC07 gives the host name
    // PC07. Under --dry-run the power commands are just logged, so the same process is still there
    // to answer the rows after SHUTDOWN and RESTART.
    const QList<PowerCase> cases{
        {"shutdown_with_spaces", "  SHUTDOWN  ", u"dry-run: power off"_s},
        {"restart_with_spaces", "RESTART ", u"dry-run: reboot"_s},
        {"computername", "COMPUTERNAMEPC07", u"dry-run: host name \"PC07\""_s},
        {"setdate", "SETDATE2026-12-13", u"dry-run: date 2026-12-13"_s},
        {"settime", "SETTIME18:30:15", u"dry-run: time 18:30:15"_s},
    };
    for (const PowerCase &c : cases) {
        SCOPED_TRACE(c.name);
        command({c.datagram});
        // Each row waits for a text that no other row produces, so an earlier row's line cannot
        // satisfy it.
        EXPECT_TRUE(m_client->waitForStderr(c.logLine, REPLY_WAIT_MS)) << m_client->standardError().toStdString();
    }
}

TEST_F(ClientCommandsTest, withoutItsServerObeysAnyComputerAndSaysOnceItIsUnprotected)
{
    QUdpSocket local;
    // Port 0 lets the system choose the port, so START is accepted here from a socket other than
    // the server's.
    ASSERT_TRUE(local.bind(SERVER, 0));
    send(local, "START999");
    command({"CLEARPROGLIST"});
    EXPECT_TRUE(carriedOut(Keyword::START, SERVER));
    // By now the station has taken the probes of SetUp(), START999 and CLEARPROGLIST, yet the
    // warning must appear once, not once per datagram.
    EXPECT_EQ(m_client->standardError().count(u"unprotected"_s), 1) << m_client->standardError().toStdString();
}

// A station that knows its server's address obeys nobody else: not a local program sending
// from 127.0.0.1, not one sending from the station's own address.
class ClientWithServerAddressTest : public ClientCommandsTest
{
protected:
    QStringList extraArguments() const override { return {u"--server"_s, CAFE_SERVER.toString()}; }
    QHostAddress serverAddress() const override { return CAFE_SERVER; }

    static inline const QHostAddress CAFE_SERVER{u"127.0.0.4"_s};
};

TEST_F(ClientWithServerAddressTest, ignoresEveryOtherSenderAndNotesEachOnce)
{
    QUdpSocket local;
    // The three senders share the server socket's port number and differ from it by address alone,
    // so the port cannot be the reason they are refused. An answer sent to that port would also
    // reach them.
    ASSERT_TRUE(local.bind(SERVER, m_server.localPort()));
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(u"127.0.0.3"_s), m_server.localPort()));
    const QList<std::pair<const char *, QUdpSocket *>> senders{
        {"local program", &local}, {"the station's own address", &m_self}, {"other computer", &stranger}};
    // START999 is sent twice, and six datagrams per sender must still leave a single "ignored"
    // line in the log.
    const QList<QByteArray> attack{"START999", "ADDPROGA,/x,y", "SHUTDOWN", "ENDTASKnone",
                                   "PROGLISTRUNNING", "START999"};
    for (const auto &[name, socket] : senders) {
        for (const QByteArray &datagram : attack)
            send(*socket, datagram);
    }
    // The station handles datagrams in order: once it has answered the server, an answer to
    // any other sender would have arrived as well.
    command({"CLEARPROGLIST", "RESTART"});
    // Shows that the station still obeys its server after the refused datagrams, so the silence
    // towards the others is not a station that has stopped working.
    EXPECT_TRUE(carriedOut(Keyword::RESTART, CAFE_SERVER));
    const QString log = m_client->standardError();
    for (const auto &[name, socket] : senders) {
        SCOPED_TRACE(name);
        const QHostAddress from = socket->localAddress();
        // Each sender asked for PROGLISTRUNNING, so an empty queue means that it got no answer.
        EXPECT_FALSE(socket->hasPendingDatagrams());
        for (const QLatin1String keyword : {Keyword::START, Keyword::ADDPROG, Keyword::ENDTASK,
                                            Keyword::PROGLISTRUNNING})
            EXPECT_FALSE(carriedOut(keyword, from)) << keyword.data();
        EXPECT_EQ(log.count(u"datagrams from \""_s + from.toString() + u"\" ignored"_s), 1)
            << log.toStdString();
    }
    EXPECT_EQ(progListFile(), QByteArray("[PROGGY LIST]\n"));
    // SHUTDOWN is missing from the keyword loop above; its refusal is checked here through its
    // effect.
    EXPECT_FALSE(log.contains(u"dry-run: power off"_s));
    EXPECT_FALSE(log.contains(u"unprotected"_s));
}

} // namespace
