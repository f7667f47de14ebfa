// The station's member login, request for minutes and logout against a stand-in request
// listener on 127.0.0.1, with the station's requests made from 127.0.0.5: what is sent, and
// what every reply (or its absence) does to the lock screen.

#include "client/lockscreen.h"
#include "client/memberlogin.h"
#include "client/memberloginconnection.h"
#include "support/recordingshell.h"
#include "support/manualclock.h"
#include "common/ctlreg.h"
#include "common/ports.h"
#include "support/fakelockscreenwindow.h"
#include "support/listenerports.h"
#include "support/programprocess.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER(u"127.0.0.1"_s);
// Differs from the server's address although both are loopback, so the peer address seen by the
// listener proves which address the station sent from.
const QHostAddress STATION(u"127.0.0.5"_s);
const QDateTime START(QDate(2026, 12, 13), QTime(13, 5, 9));
// Keeps the case without an answer quick. It still has to leave room for a reply sent in pieces,
// the last of which goes out about 60 ms after the first.
constexpr int SHORT_WAIT_MS = 400;
// The upper limit for a test's own wait. It must stay well above SHORT_WAIT_MS, or the test would
// give up before the station reports that no reply came.
constexpr int WAIT_MS = 5000;
// Less than the station waits for the rest of a reply.
constexpr int PIECE_GAP_MS = 30;

using LockState = LockScreen::LockState;
using Message = FakeLockScreenWindow::Message;

// The server's side: takes each connection, keeps what arrives and answers with the reply
// set for it, in the pieces given.
class StandInListener
{
public:
    StandInListener()
    {
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                peers.append(socket->peerAddress());
                connectionsWhileWatchdogOn.append(watchdog && watchdog->isActive());
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    received.append(request);
                    // Pieces go out a little apart, so each arrives on its own.
                    int delay = 0;
                    const QList<QByteArray> pieces =
                        answerFor ? answerFor(request) : std::exchange(replyPieces, {});
                    for (const QByteArray &piece : pieces) {
                        QTimer::singleShot(delay, socket, [this, socket, piece] {
                            socket->write(piece);
                            socket->flush();
                            if (hangUpAfterReply)
                                socket->disconnectFromHost();
                        });
                        delay += PIECE_GAP_MS;
                    }
                });
            }
        });
    }

    QTcpServer server;
    QList<QByteArray> replyPieces;
    // When set, what each request is answered with, instead of replyPieces.
    std::function<QList<QByteArray>(const QByteArray &request)> answerFor;
    QList<QByteArray> received;
    QList<QHostAddress> peers;
    QList<bool> connectionsWhileWatchdogOn;
    const QTimer *watchdog = nullptr;
    bool hangUpAfterReply = false;
};

// A real connection and a real lock screen around a fake window. The login is built last because
// it is given the window, the lock screen with its watchdog, and the connection.
class MemberLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(listenAsRequestPort(listener.server, SERVER));
        listener.watchdog = &lockScreen.watchdogTimer();
        // In the empty folder this leaves the station locked with its watchdog available, the
        // state from which a member logs in.
        lockScreen.prepare();
        window.serverAddress = SERVER.toString();
        connection.setWait(SHORT_WAIT_MS);
    }

    // A member types into the boxes and presses Login; waits until the reply is handled.
    void logIn(const QString &user, const QString &password, const QByteArray &reply)
    {
        // The boxes and the listener's reply are set before Login() is called, since the request
        // and its answer follow from that call.
        window.userName = user;
        window.password = password;
        answerWith({reply});
        login.Login();
        waitForReply();
    }

    void answerWith(const QList<QByteArray> &pieces) { listener.replyPieces = pieces; }

    void waitForReply() { waitForReplyOn(connection); }

    static void waitForReplyOn(MemberLoginConnection &on)
    {
        // The spies are attached after the request was made, so they catch a result that arrives
        // later through the event loop. An outcome settled inside the call itself would be missed,
        // so such cases must not wait here.
        QSignalSpy replied(&on, &MemberLoginConnection::replyReceived);
        QSignalSpy none(&on, &MemberLoginConnection::noReply);
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return replied.count() + none.count() > 0; }, WAIT_MS));
    }

    QTemporaryDir folder;
    ManualClock clock{START};
    RecordingShell shell;
    FakeLockScreenWindow window;
    ctlReg registry{folder.filePath(u"registry.reg"_s)};
    LockScreen lockScreen{window, shell, clock, registry, folder.path()};
    StandInListener listener;
    MemberLoginConnection connection{STATION};
    MemberLogin login{window, lockScreen, lockScreen.watchdogTimer(), connection};
};

TEST_F(MemberLoginTest, AnAcceptedLoginUnlocksAndCountsDownTheMembersMinutes)
{
    logIn(u" bob "_s, u" secret "_s, "PASSWORDsecret,START45");

    // Name and password go out without the spaces typed around them, and the address is the
    // station's own.
    ASSERT_EQ(listener.received, QList<QByteArray>{"LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret"});
    EXPECT_EQ(listener.peers, QList<QHostAddress>{STATION});
    EXPECT_EQ(lockScreen.lockState(), LockState::Hide);
    EXPECT_TRUE(window.trayIcon);
    EXPECT_TRUE(lockScreen.countdown().isRunning());
    EXPECT_EQ(lockScreen.countdown().lengthSeconds(), 45 * 60);
    // The password is wiped after use, while the name stays exactly as typed, spaces included.
    EXPECT_EQ(window.password, QString());
    EXPECT_EQ(window.userName, u" bob "_s); // kept for the logout
    EXPECT_TRUE(window.messages.isEmpty());
    EXPECT_TRUE(lockScreen.watchdogTimer().isActive());
    // The watchdog is off while the login is sent.
    EXPECT_EQ(listener.connectionsWhileWatchdogOn, QList<bool>{false});
}

TEST_F(MemberLoginTest, AReplyInPiecesIsReadWhole)
{
    window.userName = u"bob"_s;
    window.password = u"secret"_s;
    // Split where a hasty reader would go wrong: after the second piece the reply ends in START4,
    // a valid 4 minutes. Only waiting for the rest gives 45 minutes, or 2700 seconds.
    answerWith({"PASSWORDsecret,STA", "RT4", "5"});
    login.Login();
    waitForReply();
    EXPECT_EQ(lockScreen.lockState(), LockState::Hide);
    EXPECT_EQ(lockScreen.countdown().lengthSeconds(), 45 * 60);
}

// One refused login: a label for the failure trace, what the member typed and what the server
// replied.
struct RefusedLogin {
    const char *name;
    QString typedPassword;
    QByteArray reply;
};

// A login is accepted when the reply echoes the typed password exactly and grants more than zero
// minutes. Each case breaks one of these rules, and the one that types the marker itself has a
// matching echo but still gets zero minutes.
TEST_F(MemberLoginTest, ARefusalKeepsTheStationLockedAndShowsTheLoginAgain)
{
    const QList<RefusedLogin> cases{
        {"refusal reply", u"secret"_s, "PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0"},
        {"echo differing in letter case", u"secret"_s, "PASSWORDSecret,START45"},
        // The refusal's marker typed as the password is echoed back by the refusal itself.
        {"refusal marker typed", u"tobi$$kelunrod$$mu$$sef$$ro"_s,
         "PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0"},
        {"echo with zero minutes", u"secret"_s, "PASSWORDsecret,START0"},
        {"echo with no minutes", u"secret"_s, "PASSWORDsecret,START"},
    };
    for (const RefusedLogin &c : cases) {
        SCOPED_TRACE(c.name);
        window.messages.clear();
        // prepare() leaves the login hidden, so each case first puts it up as a station waiting
        // for a member has it.
        lockScreen.ShowLoginControls(StationActions::LoginControls::Shown);
        logIn(u"bob"_s, c.typedPassword, c.reply);
        EXPECT_EQ(lockScreen.lockState(), LockState::Show);
        EXPECT_FALSE(lockScreen.countdown().isRunning());
        EXPECT_TRUE(window.loginControlsShown);
        // Messages are cleared for each case, so this also proves that one refusal gives exactly
        // one message.
        EXPECT_EQ(window.messages, (QList<Message>{{MemberLogin::LOGIN_REFUSED, MemberLogin::LOGIN_TITLE}}));
    }
}

// A password of nothing but spaces counts as missing. In both cases the cursor returns to the name
// box.
TEST_F(MemberLoginTest, ALoginWithoutNameOrPasswordSendsNothing)
{
    for (const auto &[user, password] : {std::pair{u""_s, u"pw"_s}, std::pair{u"bob"_s, u"  "_s}}) {
        window.focused.clear();
        window.userName = user;
        window.password = password;
        login.Login();
        EXPECT_EQ(window.focused, u"txtUsername"_s);
    }
    // Lets a connection that was started by mistake reach the listener before the test concludes
    // that there was none.
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener.peers.isEmpty());
    EXPECT_TRUE(lockScreen.watchdogTimer().isActive());
}

TEST_F(MemberLoginTest, AServerThatCannotBeReachedOrDoesNotAnswerTakesTheErrorPath)
{
    // The order matters: the second case closes the listener for good, so the case that needs it
    // has to come first.
    const QList<std::pair<const char *, bool>> cases{{"no answer", true}, {"no listener", false}};
    for (const auto &[name, listening] : cases) {
        SCOPED_TRACE(name);
        window.messages.clear();
        if (!listening)
            listener.server.close();
        window.userName = u"bob"_s;
        window.password = u"secret"_s;
        answerWith({});
        login.Login();
        // With nobody listening, the failure is already handled when Login() returns. Waiting
        // would be for a signal that has gone by.
        if (listening)
            waitForReply();
        EXPECT_EQ(window.messages,
                  (QList<Message>{{MemberLogin::CONNECTION_ERROR, MemberLogin::CONNECTION_TITLE}}));
        EXPECT_TRUE(window.loginControlsShown);
        EXPECT_EQ(window.focused, u"txtUsername"_s);
        EXPECT_EQ(lockScreen.lockState(), LockState::Show);
        EXPECT_TRUE(lockScreen.watchdogTimer().isActive());
    }
}

// The password is echoed but the part with the minutes is missing. That is treated as a broken
// reply with its own message and not as a refusal.
TEST_F(MemberLoginTest, ALoginReplyWithoutMinutesIsAnInvalidResponse)
{
    logIn(u"bob"_s, u"secret"_s, "PASSWORDsecret");
    EXPECT_EQ(window.messages,
              (QList<Message>{{MemberLogin::INVALID_RESPONSE, MemberLogin::CONNECTION_TITLE}}));
    EXPECT_EQ(lockScreen.lockState(), LockState::Show);
}

TEST_F(MemberLoginTest, ARequestForMinutesIsNotedOnTheLockScreen)
{
    window.request = u"30"_s;
    answerWith({"REQUESTM,WAAYLANG"});
    login.SendRequest();
    // Read before the reply is handled: the button is off and the label shows progress from the
    // moment the request is sent.
    EXPECT_EQ(window.requestLabel, MemberLogin::CONNECTING);
    EXPECT_FALSE(window.requestEnabled);
    EXPECT_EQ(window.focused, u"txtRequest"_s);
    waitForReply();

    // The password field is still sent when the box is empty, with nothing after its keyword.
    EXPECT_EQ(listener.received, QList<QByteArray>{"REQUE30,COMPUTERIP127.0.0.5,PASSWORD"});
    EXPECT_EQ(window.requestLabel, MemberLogin::PLEASE_WAIT);
    EXPECT_FALSE(window.requestEnabled); // until the lock screen is put up again
}

// Unlike a login that can't be sent, this shows no message: the button and its label just return
// to how they were.
TEST_F(MemberLoginTest, ARequestThatCannotBeSentRestoresItsButtonSilently)
{
    listener.server.close();
    window.request = u"30"_s;
    login.SendRequest();
    EXPECT_TRUE(window.requestEnabled);
    EXPECT_EQ(window.requestLabel, LockScreen::REQUEST_LABEL);
    EXPECT_EQ(window.focused, u"txtRequest"_s);
    EXPECT_TRUE(window.messages.isEmpty());
    EXPECT_TRUE(lockScreen.watchdogTimer().isActive());
}

TEST_F(MemberLoginTest, LockThisLocksTheStationAndEndsTheCountdown)
{
    logIn(u"bob"_s, u"secret"_s, "PASSWORDsecret,START45");
    // Switched on so that the lock has a pending one to cancel. Left on, it would lock the station
    // a second time later.
    lockScreen.switchDelayedLock(StationActions::DelayedLock::On);
    window.request = u"10"_s;
    answerWith({"LOCKTHIS"});
    login.SendRequest();
    waitForReply();
    EXPECT_EQ(lockScreen.lockState(), LockState::Show);
    EXPECT_FALSE(lockScreen.countdown().isRunning());
    EXPECT_FALSE(lockScreen.delayedLock().isOn());
}

TEST_F(MemberLoginTest, OtherRepliesChangeNothing)
{
    // Starts from a station in use with a running countdown, so a reply that wrongly locked it or
    // ended the countdown would show.
    logIn(u"bob"_s, u"secret"_s, "PASSWORDsecret,START45");
    for (const QByteArray &reply : {QByteArray("LOGOUTKO,anything"), QByteArray("LOGMECHK,WAAYLANG"),
                                   QByteArray("HELLO")}) {
        SCOPED_TRACE(reply.constData());
        window.request = u"10"_s;
        answerWith({reply});
        login.SendRequest();
        waitForReply();
        EXPECT_EQ(lockScreen.lockState(), LockState::Hide);
        EXPECT_TRUE(lockScreen.countdown().isRunning());
        EXPECT_TRUE(window.messages.isEmpty());
    }
}

TEST_F(MemberLoginTest, NoMemberNoLogout)
{
    // Anonymous stands for no member, with the spaces around it ignored, so no logout is sent for
    // it.
    for (const QString &user : {u""_s, u" Anonymous "_s}) {
        window.userName = user;
        login.MemberLogout();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener.peers.isEmpty());
    EXPECT_TRUE(lockScreen.watchdogTimer().isActive());
}

TEST_F(MemberLoginTest, AMemberLogoutLocksTheStationAndTellsTheServer)
{
    logIn(u"bob"_s, u"secret"_s, "PASSWORDsecret,START45");
    answerWith({"LOGOUTKO,WAAYLANG"});
    login.MemberLogout();
    // Checked before waiting for the reply: the station locks at once and does not depend on the
    // server's answer.
    EXPECT_EQ(lockScreen.lockState(), LockState::Show);
    EXPECT_FALSE(lockScreen.countdown().isRunning());
    EXPECT_EQ(shell.taskSwitching, StationShell::TaskSwitching::Blocked);
    EXPECT_EQ(window.userName, QString());
    waitForReply();
    // The password box was emptied by the login: the logout carries an empty password.
    EXPECT_EQ(listener.received.last(), QByteArray("LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD"));
    // Read after the reply has been handled, which must not bring the login controls up.
    EXPECT_FALSE(window.loginControlsShown);
}

// Logouts the server does not answer at once: retried every RETRY_MS, with the seconds since
// the member logged out read from a monotonic clock the test moves.
class HeldLogoutTest : public MemberLoginTest
{
protected:
    static constexpr int RETRY_MS = 50;

    void SetUp() override
    {
        MemberLoginTest::SetUp();
        login.setLogoutRetryInterval(RETRY_MS);
        login.setMonotonicClock([this] { return monotonicMs; });
    }

    // The next logout the listener receives, once it has.
    QByteArray nextLogout()
    {
        const qsizetype seen = listener.received.size();
        const auto logoutArrived = [&] {
            for (qsizetype i = seen; i < listener.received.size(); ++i) {
                if (listener.received.at(i).startsWith("LOGOU"))
                    return true;
            }
            return false;
        };
        if (!ProgramProcess::waitUntil(logoutArrived, WAIT_MS))
            return {};
        for (qsizetype i = seen; i < listener.received.size(); ++i) {
            if (listener.received.at(i).startsWith("LOGOU"))
                return listener.received.at(i);
        }
        return {};
    }

    bool noLogoutWaiting()
    {
        return ProgramProcess::waitUntil([&] { return login.logoutsWaiting() == 0; }, WAIT_MS);
    }

    // Answers logouts with `logoutAnswer` and logins as accepted.
    void answerLogoutsWith(const QList<QByteArray> &logoutAnswer)
    {
        listener.answerFor = [logoutAnswer](const QByteArray &request) {
            return request.startsWith("LOGOU") ? logoutAnswer
                                               : QList<QByteArray>{"PASSWORDsecret,START30"};
        };
    }

    qint64 monotonicMs = 0;
};

TEST_F(HeldLogoutTest, ALogoutGoesAgainWithTheSecondsSincePressedUntilTheServerAnswers)
{
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { lines += message; });

    logIn(u"bob"_s, u"secret"_s, "PASSWORDsecret,START45");
    listener.server.close();
    QSignalSpy waiting(&login, &MemberLogin::logoutWaitingChanged);
    login.MemberLogout();
    // Said before the lock, which the station's reports then show as a member who left.
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_TRUE(waiting.first().first().toBool());
    // Locked at once, with the server not even taking the connection.
    EXPECT_EQ(lockScreen.lockState(), LockState::Show);
    EXPECT_FALSE(lockScreen.countdown().isRunning());
    EXPECT_EQ(window.userName, QString());
    EXPECT_EQ(login.logoutsWaiting(), 1);

    const struct {
        const char *name;
        qint64 monotonicMs;
        QList<QByteArray> answer;
        QByteArray sent;
    } attempts[] = {
        {"the server back, answering nothing", 6000, {}, "LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD,HELD6"},
        {"answering with something else", 11900, {"REQUESTM,WAAYLANG"},
         "LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD,HELD11"},
        {"answering the logout", 17000, {"LOGOUTKO,WAAYLANG"}, "LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD,HELD17"},
    };
    for (const auto &attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        monotonicMs = attempt.monotonicMs;
        answerLogoutsWith(attempt.answer);
        if (!listener.server.isListening())
            ASSERT_TRUE(listener.server.listen(SERVER, port(PortId::Request)));
        EXPECT_EQ(nextLogout(), attempt.sent);
    }
    EXPECT_TRUE(noLogoutWaiting());
    ASSERT_EQ(waiting.size(), 2);
    EXPECT_FALSE(waiting.last().first().toBool());
    qInstallMessageHandler(previous);
    EXPECT_EQ(lines.filter(u"logout of bob held"_s).size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(u"held logout of bob got through after 17 s"_s).size(), 1)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lockScreen.lockState(), LockState::Show);
}

TEST_F(HeldLogoutTest, ALoginMeanwhileLeavesTheLogoutWaitingAndIsNotUndoneByItsAnswer)
{
    logIn(u"bob"_s, u"secret"_s, "PASSWORDsecret,START45");
    answerLogoutsWith({});
    login.MemberLogout();
    ASSERT_EQ(nextLogout(), "LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD");

    // Another member logs in while the logout still waits for its answer.
    monotonicMs = 4000;
    logIn(u"ann"_s, u"secret"_s, "PASSWORDsecret,START30");
    ASSERT_EQ(lockScreen.lockState(), LockState::Hide);
    EXPECT_EQ(login.logoutsWaiting(), 1);

    answerLogoutsWith({"LOGOUTKO,WAAYLANG"});
    EXPECT_EQ(nextLogout(), "LOGOUbob,COMPUTERIP127.0.0.5,PASSWORD,HELD4");
    EXPECT_TRUE(noLogoutWaiting());
    EXPECT_EQ(lockScreen.lockState(), LockState::Hide);
    EXPECT_TRUE(lockScreen.countdown().isRunning());
    EXPECT_EQ(window.userName, u"ann"_s);
}

TEST_F(HeldLogoutTest, AResumedMembersLogoutIsAnOrdinaryOneAndLockThisAnswersIt)
{
    lockScreen.HideLockScreen();
    lockScreen.StartCountdown(u"25"_s);
    lockScreen.showMemberLogout(u"maria"_s);
    answerLogoutsWith({"LOCKTHIS"});
    login.MemberLogout();
    EXPECT_EQ(nextLogout(), "LOGOUmaria,COMPUTERIP127.0.0.5,PASSWORD");
    EXPECT_TRUE(noLogoutWaiting());
    EXPECT_EQ(lockScreen.lockState(), LockState::Show);
    EXPECT_FALSE(lockScreen.countdown().isRunning());
}

// A connection still being made when another request takes the connection over (the second
// runs inside the first's wait) is the second's alone: the first reports that it failed.
TEST_F(MemberLoginTest, AConnectionTakenOverWhileBeingMadeIsNotTheFirstRequestsAnyMore)
{
    bool secondConnected = false;
    QTimer::singleShot(0, &connection, [&] { secondConnected = connection.connectTo(SERVER.toString()); });
    const bool firstConnected = connection.connectTo(SERVER.toString());
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return secondConnected; }, WAIT_MS));
    EXPECT_FALSE(firstConnected);
}

// A station told its server: a customer's own listener, typed into the server box, answers
// every login with the password echoed and 999 minutes.
class MemberLoginToItsServerTest : public MemberLoginTest
{
protected:
    void SetUp() override
    {
        MemberLoginTest::SetUp();
        // The same port number as the real listener's can be used because the address differs.
        ASSERT_TRUE(fake.server.listen(FAKE, port(PortId::Request)));
        // If the station ever took this answer it would unlock for 999 minutes, so a request sent
        // to the wrong place could not go unnoticed.
        fake.replyPieces = {"PASSWORDsecret,START999"};
        window.serverAddress = FAKE.toString();
        guardedConnection.setWait(SHORT_WAIT_MS);
    }

    static inline const QHostAddress FAKE{u"127.0.0.6"_s};
    StandInListener fake;
    MemberLoginConnection guardedConnection{STATION};
    // The additional last argument fixes the server, while the inherited login has none and reads
    // the box. It has a connection of its own, so the signals of the two can't be confused.
    MemberLogin guarded{window, lockScreen, lockScreen.watchdogTimer(), guardedConnection, SERVER};
};

// A request to make, as a function to be called on a login, and the exact bytes it must send.
struct GuardedRequest {
    const char *name;
    std::function<void(MemberLogin &)> make;
    QByteArray sent;
};

TEST_F(MemberLoginToItsServerTest, EveryRequestGoesToTheServerWhateverTheBoxSays)
{
    window.userName = u"bob"_s;
    window.password = u"secret"_s;
    window.request = u"30"_s;
    // The three share one set of typed values. The logout comes last because it empties the name
    // box. The password is still sent with it here, since no login was accepted that would have
    // wiped it.
    const QList<GuardedRequest> cases{
        {"login", &MemberLogin::Login, "LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret"},
        {"request", &MemberLogin::SendRequest, "REQUE30,COMPUTERIP127.0.0.5,PASSWORDsecret"},
        {"logout", &MemberLogin::MemberLogout, "LOGOUbob,COMPUTERIP127.0.0.5,PASSWORDsecret"},
    };
    for (const GuardedRequest &c : cases) {
        SCOPED_TRACE(c.name);
        answerWith({"PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0"});
        c.make(guarded);
        waitForReplyOn(guardedConnection);
        ASSERT_FALSE(listener.received.isEmpty());
        EXPECT_EQ(listener.received.last(), c.sent);
        // The listener named in the box must not even be connected to, whatever it would have
        // answered.
        EXPECT_TRUE(fake.peers.isEmpty());
        EXPECT_EQ(lockScreen.lockState(), LockState::Show);
        EXPECT_FALSE(lockScreen.countdown().isRunning());
    }
}

TEST_F(MemberLoginToItsServerTest, TheServersAnswerIsTakenEvenWhenItHangsUpAtOnce)
{
    // The reply and the end of the connection may arrive together. The complete answer has to be
    // read first and must not be lost to the disconnection.
    listener.hangUpAfterReply = true;
    window.userName = u"bob"_s;
    window.password = u"secret"_s;
    answerWith({"PASSWORDsecret,START45"});
    guarded.Login();
    waitForReplyOn(guardedConnection);
    EXPECT_EQ(lockScreen.lockState(), LockState::Hide);
    EXPECT_EQ(lockScreen.countdown().lengthSeconds(), 45 * 60);
    EXPECT_TRUE(fake.peers.isEmpty());
}

TEST_F(MemberLoginToItsServerTest, WithoutAServerTheBoxSaysWhere)
{
    // The same attack on a station not told its server: the customer's listener is asked.
    logIn(u"bob"_s, u"secret"_s, "PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0");
    // logIn() uses the login without a fixed server, so the box decides. The fake answers with its
    // own reply, and the one passed to logIn() stays unused in the other listener.
    EXPECT_EQ(fake.peers, QList<QHostAddress>{STATION});
    EXPECT_TRUE(listener.peers.isEmpty());
}

} // namespace
