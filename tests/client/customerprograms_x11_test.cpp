// Between two customers the station ends the programs the last one left running. The whole
// station program runs with --dry-run on 127.0.0.2 under its own Xvfb; each customer opens
// an X program (xmessage) during the usage, and the lock that ends the usage must end it.

#include "client/customerprograms.h"
#include "common/ctlreg.h"
#include "common/ports.h"
#include "support/portoffset.h"
#include "support/programprocess.h"
#include "support/stationreports.h"
#include "support/x11probe.h"
#include "support/xvfbdisplay.h"

#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <memory>
#include <optional>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

using Manager = XvfbDisplay::WindowManager;

const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STATION(u"127.0.0.2"_s);
constexpr int START_WAIT_MS = 20000;
constexpr int WAIT_MS = 5000;
// Longer than the station's grace before it kills a program that stays.
constexpr int END_WAIT_MS = CustomerPrograms::KILL_AFTER_MS + WAIT_MS;

// What the café sets, and what the station must do with a customer's program at the lock.
struct Case
{
    const char *name;
    Manager manager;
    std::optional<qint32> closeAtLock; // the registry value; nothing: not set
    bool ended;
    const char *logged; // the dry-run line before the program's number; "": none
};

const Case CASES[] = {
    {"SetOnIcewm", Manager::Icewm, 1, true, "dry-run: end program "},
    {"SetOnNoManager", Manager::None, 1, true, "dry-run: end program "},
    {"UnsetOnlyNamed", Manager::Icewm, std::nullopt, false, "dry-run: would end program "},
    {"SetOff", Manager::None, 0, false, ""},
};

class CustomerProgramsX11Test : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(QStandardPaths::findExecutable(u"xmessage"_s).isEmpty())
            << "the customer's program of this test is xmessage (x11-utils)";
        ASSERT_TRUE(m_home.isValid());
        if (GetParam().closeAtLock) {
            ctlReg(ctlReg::defaultFilePath(m_home.path()))
                .fSaveSettingLong(ctlReg::HKEY_LOCAL_MACHINE, CustomerPrograms::SETTINGS_KEY,
                                  CustomerPrograms::CLOSE_AT_LOCK, *GetParam().closeAtLock);
        }
        m_display = std::make_unique<XvfbDisplay>(GetParam().manager);
        ASSERT_TRUE(m_display->isRunning());
        if (GetParam().manager != Manager::None) {
            ASSERT_TRUE(m_display->hasWindowManager());
        }
        m_probe = std::make_unique<X11Probe>(m_display->name());
        ASSERT_TRUE(m_probe->isConnected());
        ASSERT_TRUE(bindAsServerCommandPort(m_server, SERVER));

        QProcessEnvironment env = m_display->environment();
        env.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        env.remove(u"KUV_REGISTRY"_s);
        m_client = std::make_unique<ProgramProcess>(
            u"client/client"_s,
            QStringList{u"--dry-run"_s, u"--bind"_s, STATION.toString(), u"--home"_s, m_home.path()}, env);
        ASSERT_TRUE(m_client->started());
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return isLocked(); }, START_WAIT_MS))
            << m_client->standardError().toStdString();
    }

    void TearDown() override
    {
        for (const auto &program : m_programs) {
            program->kill();
            program->waitForFinished(WAIT_MS);
        }
    }

    bool isLocked()
    {
        const xcb_window_t lock = m_probe->screenCoveringWindow();
        return lock != XCB_WINDOW_NONE && m_probe->topmostViewable() == lock;
    }

    bool isOpen() { return m_probe->screenCoveringWindow() == XCB_WINDOW_NONE; }

    // Sends a command and waits until the station has carried it out (it answers the
    // PROGLISTRUNNING that follows only after).
    void command(const QByteArray &datagram)
    {
        while (m_server.hasPendingDatagrams())
            m_server.receiveDatagram();
        for (const QByteArray &d : {datagram, QByteArray("PROGLISTRUNNING")})
            ASSERT_EQ(m_server.writeDatagram(d, STATION, port(PortId::ClientCommand)), d.size());
        ASSERT_TRUE(nextStationAnswer(m_server, WAIT_MS));
    }

    // The customer's program: an X program with a window titled `title`, marked with its
    // process the way toolkits mark their windows (_NET_WM_PID), which xmessage's does not.
    QProcess &openProgram(const QString &title)
    {
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(m_display->environment());
        program->start(u"xmessage"_s, {u"-title"_s, title, u"Left behind by "_s + title});
        EXPECT_TRUE(program->waitForStarted(WAIT_MS));
        xcb_window_t window = XCB_WINDOW_NONE;
        EXPECT_TRUE(ProgramProcess::waitUntil([&] {
            const QList<xcb_window_t> named = m_probe->windowsNamed(title);
            window = named.isEmpty() ? xcb_window_t(XCB_WINDOW_NONE) : named.first();
            return window != XCB_WINDOW_NONE && m_probe->isViewable(window);
        }, WAIT_MS));
        const auto pid = quint32(program->processId());
        xcb_change_property(m_probe->connection(), XCB_PROP_MODE_REPLACE, window,
                            m_probe->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_flush(m_probe->connection());
        m_programs.push_back(std::move(program));
        return *m_programs.back();
    }

    QTemporaryDir m_home;
    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<X11Probe> m_probe;
    QUdpSocket m_server;
    std::unique_ptr<ProgramProcess> m_client;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

TEST_P(CustomerProgramsX11Test, TheLockAfterEachUsageEndsOrSparesTheCustomersProgram)
{
    const Case &c = GetParam();
    for (const QString &customer : {u"Customer one"_s, u"Customer two"_s}) {
        SCOPED_TRACE(customer.toStdString());
        command("START 30");
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return isOpen(); }, WAIT_MS));
        QProcess &program = openProgram(customer);
        const QString line = QLatin1String(c.logged) + QString::number(program.processId()) + u" (xmessage)"_s;

        command("LOGINENABLE");
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return isLocked(); }, WAIT_MS));
        if (*c.logged)
            EXPECT_TRUE(m_client->waitForStderr(line, WAIT_MS)) << m_client->standardError().toStdString();
        else
            EXPECT_FALSE(m_client->standardError().contains(u"program "_s + QString::number(program.processId())));
        // (waitForFinished alone cannot tell: it is false for a process already gone.)
        const auto gone = [&] {
            program.waitForFinished(50);
            return program.state() == QProcess::NotRunning;
        };
        EXPECT_EQ(ProgramProcess::waitUntil(gone, END_WAIT_MS), c.ended);
        EXPECT_EQ(m_probe->windowsNamed(customer).isEmpty(), c.ended);
        EXPECT_TRUE(m_client->isRunning());
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, CustomerProgramsX11Test, ::testing::ValuesIn(CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
