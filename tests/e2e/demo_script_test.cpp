// The demo café (scripts/demo.sh) run as a person would: it comes up with its stations
// locked on their own X servers; a browser's requests to its web console log in and start a
// station, whose lock screen then comes down; ending the script ends every program it started.

#include "common/ports.h"
#include "support/listenerports.h"
#include "support/programprocess.h"
#include "support/webconsolepost.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Runs the script under bash in a child process and judges it by what it prints, what the X server
// reports and what a station logs. The fixture picks free ports, starts the script and collects
// its output in m_output; outputHas has to run before captured, which searches just the text
// gathered so far. The test reads the admin password and a display from that text, posts a login,
// then posts the station's forms with the token from the answer, and polls for the effect. SIGTERM
// then ends the script, and binding the stations' command ports shows whether they were given up.
const QHostAddress SERVER(u"127.0.0.1"_s);
const QList<QHostAddress> STATIONS{QHostAddress(u"127.0.0.2"_s), QHostAddress(u"127.0.0.3"_s),
                                   QHostAddress(u"127.0.0.4"_s), QHostAddress(u"127.0.0.5"_s),
                                   QHostAddress(u"127.0.0.6"_s)};
// Bounds the script's whole start; WAIT_MS bounds single steps after it.
constexpr int START_WAIT_MS = 90000;
constexpr int WAIT_MS = 20000;

// Returns standard output alone, and empty text when the program cannot start, so a failed
// xwininfo looks the same as a screen without windows.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(WAIT_MS);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Whether a full-screen window (the lock screen) is viewable on `display`.
bool lockScreenViewable(const QString &display)
{
    const QString children = run(u"xwininfo"_s, {u"-root"_s, u"-children"_s, u"-display"_s, display});
    // A line such as 0x400007 "lock" ... 1024x768+0+0 +0+0 yields 0x400007; the multiline option
    // lets ^ match at each window's line.
    static const QRegularExpression fullScreen(uR"(^\s*(0x[0-9a-f]+) .* 1024x768\+0\+0)"_s,
                                               QRegularExpression::MultilineOption);
    for (const auto &match : fullScreen.globalMatch(children)) {
        // The root's list also names unmapped windows, so size alone does not prove that a window
        // is showing and its map state is asked for separately.
        if (run(u"xwininfo"_s, {u"-id"_s, match.captured(1), u"-display"_s, display})
                .contains(u"Map State: IsViewable"_s))
            return true;
    }
    return false;
}

// A browser's form post to the web console; the whole answer.
QString post(int webPort, const WebFormFields &fields)
{
    return webConsolePost(SERVER, webPort, fields, WAIT_MS);
}

class DemoScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xwininfo", "sqlite3"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        }
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(chooseFreePortOffset(SERVER, STATIONS));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The script must not reach the desktop of whoever runs the test, nor take an admin
        // password from there: the test reads the password from the output.
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.remove(u"KUV_ADMIN_PASSWORD"_s);
        m_demo.setProcessEnvironment(env);
        m_demo.setProcessChannelMode(QProcess::MergedChannels);
        m_demo.start(u"bash"_s, {kuvSourceDir() + u"/scripts/demo.sh"_s, u"--build"_s,
                                 builtProgram(QString()), u"--dir"_s, demoDir(), u"--keep"_s});
        ASSERT_TRUE(m_demo.waitForStarted());
    }

    void TearDown() override
    {
        // Also runs after a skipped or failed SetUp, when no process may exist. SIGTERM comes
        // first because the script can react to it and end its programs; SIGKILL leaves it no
        // chance to.
        if (m_demo.state() != QProcess::NotRunning) {
            m_demo.terminate();
            if (!m_demo.waitForFinished(WAIT_MS))
                m_demo.kill();
        }
    }

    QString demoDir() const { return m_dir.filePath(u"demo"_s); }

    // Polling also stops when the script exits, so a failed start is reported at once instead of
    // after 90 seconds; the second contains tells the two cases apart.
    bool outputHas(const QString &text, int timeoutMs)
    {
        return ProgramProcess::waitUntil(
            [&] {
                m_output += QString::fromLocal8Bit(m_demo.readAll());
                return m_output.contains(text) || m_demo.state() == QProcess::NotRunning;
            },
            timeoutMs)
            && m_output.contains(text);
    }

    QString captured(const QString &pattern) const
    {
        return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(m_output).captured(1);
    }

    // Reads the file afresh and gives empty text while it does not exist, so it can be polled
    // before the station has logged anything.
    QString stationLog(const QString &pcNo) const
    {
        QFile file(demoDir() + u"/logs/"_s + pcNo + u".log"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    // Declared before m_demo and so destroyed after it: the folder outlives the process object
    // that works in it.
    QTemporaryDir m_dir;
    QProcess m_demo;
    QString m_output;
};

} // namespace

TEST_F(DemoScriptTest, ABrowserStartsAStationWhoseLockScreenComesDownAndTheEndEndsAll)
{
    ASSERT_TRUE(outputHas(u"demo ready"_s, START_WAIT_MS)) << m_output.toStdString();
    const int webPort = port(PortId::Web);
    EXPECT_TRUE(m_output.contains(u"https://127.0.0.1:%1/"_s.arg(webPort))) << m_output.toStdString();
    const QString password = captured(uR"(^\s*admin login:\s+admin / (\S+)$)"_s);
    const QString display = captured(uR"(^\s*PC01\s+127\.0\.0\.2\s+display (:\d+))"_s);
    ASSERT_FALSE(password.isEmpty()) << m_output.toStdString();
    ASSERT_FALSE(display.isEmpty()) << m_output.toStdString();
    // The lock screen has to be seen up first, or its absence later would prove nothing.
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return lockScreenViewable(display); }, WAIT_MS));

    const QString stations = post(webPort, {{u"WEBUSERNAME"_s, u"admin"_s}, {u"WEBPASSWORD"_s, password}});
    // The login's answer carries a hexadecimal value in its own WEBPASSWORD field, which later
    // posts send in place of the password. No match means that the login failed.
    const QString token = QRegularExpression(u"name='WEBPASSWORD' value='([0-9a-f]+)'"_s).match(stations).captured(1);
    ASSERT_FALSE(token.isEmpty()) << stations.toStdString();
    for (const QString &pcNo : {u"PC01"_s, u"PC05"_s})
        EXPECT_TRUE(stations.contains(u"name='PCNO' value='"_s + pcNo + u"'"_s)) << stations.toStdString();
    const QList<std::pair<QString, QString>> session{
        {u"WEBUSERNAME"_s, u"admin"_s}, {u"WEBPASSWORD"_s, token}, {u"ACTION"_s, u"1"_s},
        {u"PCNO"_s, u"PC01"_s}, {u"RHPC01"_s, u"20"_s}};
    // The update goes out before the start. Both answers are ignored, since the station's log and
    // its screen show the outcome.
    post(webPort, session + QList<std::pair<QString, QString>>{
                                {u"SUBMIT"_s, u"Update Changes"_s}, {u"IMPC01"_s, u"30"_s}, {u"LMPC01"_s, u"0"_s}});
    post(webPort, session + QList<std::pair<QString, QString>>{{u"SUBMIT"_s, u"Start"_s}});

    EXPECT_TRUE(ProgramProcess::waitUntil(
        [&] { return stationLog(u"PC01"_s).contains(u"carrying out START from 127.0.0.1"_s); }, WAIT_MS))
        << stationLog(u"PC01"_s).toStdString();
    EXPECT_TRUE(ProgramProcess::waitUntil([&] { return !lockScreenViewable(display); }, WAIT_MS));

    m_demo.terminate();
    ASSERT_TRUE(m_demo.waitForFinished(WAIT_MS));
    // Picks up what the script printed after the last poll, its closing message included.
    m_output += QString::fromLocal8Bit(m_demo.readAll());
    EXPECT_TRUE(m_output.contains(u"demo: ended"_s)) << m_output.toStdString();
    // Every station program has let go of its command port.
    for (const QHostAddress &station : STATIONS) {
        QUdpSocket probe;
        EXPECT_TRUE(probe.bind(station, quint16(port(PortId::ClientCommand)))) << station.toString().toStdString();
    }
}
