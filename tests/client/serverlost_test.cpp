// A station whose server goes away in the middle of a usage. A real `kuv --headless` on
// 127.0.0.1 with a café database (and key) made by `kuvupgrade --create`; the station's lock screen,
// member login and watchdog on 127.0.0.41 in the test, on a hand-moved clock. A member logs
// in with one minute left, the server is killed (SIGKILL), and the station, counting on its
// own, ends the usage at its minute and brings the lock screen and the login controls back
// with its delayed lock a minute later.

#include "client/lockscreen.h"
#include "client/memberlogin.h"
#include "client/memberloginconnection.h"
#include "client/serversignatures.h"
#include "support/recordingshell.h"
#include "client/watchdog.h"
#include "common/cafekey.h"
#include "support/manualclock.h"
#include "common/ctlreg.h"
#include "common/passwordhash.h"
#include "support/fakelockscreenwindow.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
const QString KUVUPGRADE = u"upgrade/kuvupgrade"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.41"_s);
const QDateTime START(QDate(2026, 12, 14), QTime(9, 30, 0));
const QString DATABASE_FILE = u"cafe.db"_s;
const QString CONNECTION = u"serverlost-cafe"_s;
constexpr int WAIT_MS = 20000;
constexpr int MINUTES_LEFT = 1;

using LockState = LockScreen::LockState;

class ServerLostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cafeFolder.isValid() && m_stationFolder.isValid());
        ASSERT_NO_FATAL_FAILURE(makeCafe());
        keepServerOnLoopback(m_cafeFolder.path());
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {STATION}));
        m_kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, m_cafeFolder.path(), u"--headless"_s});
        ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();

        m_lockScreen.prepare();
        m_window.serverAddress = SERVER.toString();
        // The new café signs: the station is given its key, as at set-up.
        const std::optional<CafeKey> key =
            CafeKey::fromRegistry(ctlReg(ctlReg::defaultFilePath(m_cafeFolder.path())), CafeKey::SERVER_KEY_PATH);
        ASSERT_TRUE(key);
        m_signatures = std::make_unique<ServerSignatures>(key, m_signingClock, [](const QString &) {});
        m_connection.setSignatures(m_signatures.get());
    }

    // A new café with the station and a member who has `MINUTES_LEFT` minutes left.
    void makeCafe()
    {
        QFile varIni(m_cafeFolder.filePath(u"var.ini"_s));
        ASSERT_TRUE(varIni.open(QIODevice::WriteOnly));
        varIni.write("DATABASENAME=" + DATABASE_FILE.toLatin1() + '\n');
        varIni.close();
        QProcessEnvironment env;
        env.insert(u"KUV_ADMIN_PASSWORD"_s, u"cafe-admin-pw"_s);
        ProgramProcess create(KUVUPGRADE, {u"--create"_s, u"--home"_s, m_cafeFolder.path()}, env);
        ASSERT_EQ(create.waitForExit(), 0) << create.standardError().toStdString();

        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, CONNECTION);
        db.setDatabaseName(m_cafeFolder.filePath(DATABASE_FILE));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        ASSERT_TRUE(query.prepare(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                                  "VALUES ('PC41', ?, 0, 0, 0, '', 'STOP')"_s));
        query.addBindValue(STATION.toString());
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        ASSERT_TRUE(query.prepare(u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) "
                                  "VALUES ('ana', ?, ?, 60)"_s));
        query.addBindValue(hashPassword(u"pw"_s));
        query.addBindValue(MINUTES_LEFT);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    void TearDown() override
    {
        if (QSqlDatabase::contains(CONNECTION))
            QSqlDatabase::removeDatabase(CONNECTION);
    }

    // The member types her name and password and presses Login; waits for the server's answer.
    bool logIn(const QString &user, const QString &password)
    {
        QSignalSpy replied(&m_connection, &MemberLoginConnection::replyReceived);
        QSignalSpy none(&m_connection, &MemberLoginConnection::noReply);
        m_window.userName = user;
        m_window.password = password;
        m_login.Login();
        return ProgramProcess::waitUntil([&] { return replied.count() + none.count() > 0; }, WAIT_MS)
            && replied.count() == 1;
    }

    // The clock moves to `seconds` after the start, then the station's timers look at it.
    void tickAt(qint64 seconds)
    {
        m_clock.setNow(START.addSecs(seconds));
        m_watchdog.tick();
        m_lockScreen.delayedLock().tick();
    }

    QTemporaryDir m_cafeFolder;
    QTemporaryDir m_stationFolder;
    std::unique_ptr<ProgramProcess> m_kuv;

    ManualClock m_clock{START};
    RecordingShell m_shell;
    FakeLockScreenWindow m_window;
    ctlReg m_registry{m_stationFolder.filePath(u"registry.reg"_s)};
    LockScreen m_lockScreen{m_window, m_shell, m_clock, m_registry, m_stationFolder.path()};
    MemberLoginConnection m_connection{STATION};
    // Signatures run on the real clock, which the server checks them against.
    SystemClock m_signingClock;
    std::unique_ptr<ServerSignatures> m_signatures;
    MemberLogin m_login{m_window, m_lockScreen, m_lockScreen.watchdogTimer(), m_connection};
    Watchdog m_watchdog{m_lockScreen, m_clock};
};

TEST_F(ServerLostTest, TheStationLocksItselfAfterItsCountdownWithoutItsServer)
{
    ASSERT_TRUE(logIn(u"ana"_s, u"pw"_s)) << m_kuv->standardError().toStdString();
    ASSERT_TRUE(m_kuv->waitForStderr(u"Member login -> ana"_s)) << m_kuv->standardError().toStdString();
    ASSERT_EQ(m_lockScreen.lockState(), LockState::Hide);
    ASSERT_EQ(m_lockScreen.countdown().lengthSeconds(), MINUTES_LEFT * 60);

    m_kuv->sendSignal(SIGKILL);
    ASSERT_EQ(m_kuv->waitForExit(), -2);

    // Still in use until its minute is over.
    tickAt(59);
    EXPECT_EQ(m_lockScreen.lockState(), LockState::Hide);
    EXPECT_TRUE(m_lockScreen.countdown().isRunning());

    // Time's up: the countdown ends and the delayed lock is on; the screen is not locked yet.
    tickAt(60);
    EXPECT_FALSE(m_lockScreen.countdown().isRunning());
    EXPECT_TRUE(m_lockScreen.delayedLock().isOn());
    EXPECT_EQ(m_lockScreen.lockState(), LockState::Hide);

    tickAt(119);
    EXPECT_EQ(m_lockScreen.lockState(), LockState::Hide);

    // A minute later the lock screen is up again, with the login controls for the next member.
    tickAt(120);
    EXPECT_EQ(m_lockScreen.lockState(), LockState::Show);
    EXPECT_TRUE(m_window.loginControlsShown);
    EXPECT_FALSE(m_lockScreen.delayedLock().isOn());
}

} // namespace
