// Power, name and clock through systemd's services, against python3-dbusmock on a private
// bus: the tests never speak to the machine's own system bus.

#include "client/shell/systemdcontrol.h"
#include "support/manualclock.h"
#include "support/environmentguard.h"
#include "support/programprocess.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

#include <memory>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

// dbusmock puts this interface on the objects it mocks. Calls to it shape the mock (AddMethod,
// AddProperty) or read its log (GetMethodCalls), while the code under test sees the ordinary
// service interface.
const auto MOCK_INTERFACE = u"org.freedesktop.DBus.Mock"_s;
const auto PYTHON = u"/usr/bin/python3"_s;
// Upper limits for polling and process starts. Starting takes longer because a Python interpreter
// has to load before the service can claim its name.
constexpr int START_WAIT_MS = 20000;
constexpr int CALL_WAIT_MS = 5000;

struct Service
{
    QString name;
    QString path;
};

const Service LOGIND{u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s};
const Service HOSTNAMED{u"org.freedesktop.hostname1"_s, u"/org/freedesktop/hostname1"_s};
const Service TIMEDATED{u"org.freedesktop.timedate1"_s, u"/org/freedesktop/timedate1"_s};

// A dbus-daemon of our own standing in for the system bus, with dbusmock services on it.
class MockSystemBus
{
public:
    // A failure in here cannot be returned, so it shows as an empty address(). Whoever creates a
    // bus must check that before using it.
    MockSystemBus()
    {
        m_daemon.setProgram(u"dbus-daemon"_s);
        // --nofork keeps the daemon as our direct child, so terminate() reaches the right process.
        // --print-address=1 writes the bus address to standard output, where it is read back
        // below.
        m_daemon.setArguments({u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s});
        m_daemon.start();
        if (!m_daemon.waitForStarted(START_WAIT_MS))
            return;
        ProgramProcess::waitUntil([&] { return m_daemon.canReadLine(); }, START_WAIT_MS);
        // readLine() keeps the line break, which would spoil the address, hence trimmed(). If no
        // line came in time, the result is simply empty.
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    // The services are ended before the daemon they are connected to. Closing the named connection
    // frees its name, so that a later MockSystemBus in this process connects to its own daemon and
    // not to this one's dead connection.
    ~MockSystemBus()
    {
        for (auto &service : m_services) {
            service->terminate();
            service->waitForFinished(5000);
        }
        QDBusConnection::disconnectFromBus(u"kuv-mock-system-bus"_s);
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    QString address() const { return m_address; }

    QDBusConnection connection() const
    {
        // Qt hands back the existing connection when the name is already known, so repeated calls
        // share one connection. For the same reason two MockSystemBus objects must not live at
        // once: the second would get the first one's bus.
        return QDBusConnection::connectToBus(m_address, u"kuv-mock-system-bus"_s);
    }

    // Starts dbusmock with the given arguments and waits until `name` is on the bus.
    bool startService(const QString &name, const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // dbusmock's --system option follows this variable. Without it the mock would try to claim
        // the service name on the machine's real system bus.
        env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, m_address);
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(PYTHON, QStringList{u"-m"_s, u"dbusmock"_s, u"--system"_s} + arguments);
        if (!process->waitForStarted(START_WAIT_MS))
            return false;
        // The process is stored before waiting for the name, so the destructor also ends a service
        // that started but never appeared on the bus.
        m_services.push_back(std::move(process));
        QDBusConnection bus = connection();
        return ProgramProcess::waitUntil(
            [&] { return bus.interface()->isServiceRegistered(name).value(); }, START_WAIT_MS);
    }

    // Blocks until the reply is there. A failure comes back as an error message and not as an
    // exception, so callers that depend on the result check type().
    QDBusMessage mockCall(const Service &service, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service.name, service.path, MOCK_INTERFACE, method);
        message.setArguments(arguments);
        return connection().call(message);
    }

    // The argument lists of every call of `method` so far.
    QList<QVariantList> calls(const Service &service, const QString &method)
    {
        const QDBusMessage reply = mockCall(service, u"GetMethodCalls"_s, {method});
        QList<QVariantList> result;
        if (reply.type() != QDBusMessage::ReplyMessage)
            return result;
        const auto list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            list.beginStructure();
            quint64 timestamp = 0;
            // The timestamp is not used, but it has to be read to move the argument on to the
            // array behind it.
            list >> timestamp;
            QVariantList arguments;
            list.beginArray();
            while (!list.atEnd()) {
                QDBusVariant argument;
                list >> argument;
                // The D-Bus wrapper is taken off here, so that tests can compare with plain values
                // such as false or a string.
                arguments += argument.variant();
            }
            list.endArray();
            list.endStructure();
            // Adds the argument list as one entry, so the size of the result is the number of
            // calls, including calls without arguments.
            result += arguments;
        }
        list.endArray();
        return result;
    }

    // On a timeout this returns what the last poll found, so a failed comparison shows the calls
    // that did arrive. The list can also be longer than `count`.
    QList<QVariantList> waitForCalls(const Service &service, const QString &method, int count)
    {
        QList<QVariantList> found;
        ProgramProcess::waitUntil([&] { return (found = calls(service, method)).size() >= count; },
                                  CALL_WAIT_MS);
        return found;
    }

private:
    QProcess m_daemon;
    QString m_address;
    std::vector<std::unique_ptr<QProcess>> m_services;
};

class SystemdControlTest : public ::testing::Test
{
protected:
    // One bus serves the whole suite. logind and timedated come from dbusmock's templates;
    // hostnamed starts as a bare object and gets the one method and the one property the tests
    // need. A failed step stops the setup at once.
    static void SetUpTestSuite()
    {
        s_bus = new MockSystemBus;
        ASSERT_FALSE(s_bus->address().isEmpty());
        ASSERT_TRUE(s_bus->startService(LOGIND.name, {u"--template"_s, u"logind"_s}));
        ASSERT_TRUE(s_bus->startService(TIMEDATED.name, {u"--template"_s, u"timedated"_s}));
        ASSERT_TRUE(s_bus->startService(HOSTNAMED.name, {HOSTNAMED.name, HOSTNAMED.path, HOSTNAMED.name}));
        // "sb" declares a string and a boolean, which is why the recorded call reads {"PC-07",
        // false} in the test of the computer name.
        const QDBusMessage added = s_bus->mockCall(
            HOSTNAMED, u"AddMethod"_s, {QString(), u"SetStaticHostname"_s, u"sb"_s, QString(), QString()});
        ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
        // The value has to travel as a D-Bus variant. Passed as a plain string, it would not fit
        // the signature of AddProperty.
        const QDBusMessage property = s_bus->mockCall(
            HOSTNAMED, u"AddProperty"_s,
            {HOSTNAMED.name, u"Hostname"_s, QVariant::fromValue(QDBusVariant(u"station-07"_s))});
        ASSERT_EQ(property.type(), QDBusMessage::ReplyMessage) << property.errorMessage().toStdString();
    }

    static void TearDownTestSuite()
    {
        delete s_bus;
        s_bus = nullptr;
    }

    // The mocks outlive the single test and keep logging, so their logs are emptied first.
    // Otherwise the reboot of one test would be counted in another.
    void SetUp() override
    {
        ASSERT_NE(s_bus, nullptr);
        for (const Service &service : {LOGIND, HOSTNAMED, TIMEDATED})
            s_bus->mockCall(service, u"ClearCalls"_s, {});
    }

    static MockSystemBus *s_bus;
    ManualClock clock{QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9))};
};

MockSystemBus *SystemdControlTest::s_bus = nullptr;

// The one argument of these logind calls is "interactive": false means that no password dialog may
// come up. The comparison also demands exactly one call of each.
TEST_F(SystemdControlTest, PowerOffAndRebootAskLogindWithoutQuestions)
{
    SystemdControl control(clock, s_bus->connection());
    control.powerOff();
    control.reboot();
    EXPECT_EQ(s_bus->waitForCalls(LOGIND, u"PowerOff"_s, 1), QList<QVariantList>{{false}});
    EXPECT_EQ(s_bus->waitForCalls(LOGIND, u"Reboot"_s, 1), QList<QVariantList>{{false}});
}

TEST_F(SystemdControlTest, ComputerNameBecomesTheStaticHostName)
{
    SystemdControl control(clock, s_bus->connection());
    // The empty name goes first on purpose. Had it been sent, it would stand before PC-07 in the
    // log, and the exact comparison below would fail.
    control.setHostName(QString());
    control.setHostName(u"PC-07"_s);
    // The empty name is never sent: hostnamed would drop the static name.
    const QList<QVariantList> calls = s_bus->waitForCalls(HOSTNAMED, u"SetStaticHostname"_s, 1);
    EXPECT_EQ(calls, (QList<QVariantList>{{u"PC-07"_s, false}}));
}

TEST_F(SystemdControlTest, ReadsTheHostNameFromHostnamed)
{
    SystemdControl control(clock, s_bus->connection());
    EXPECT_EQ(control.hostName(), u"station-07"_s);
}

TEST_F(SystemdControlTest, DateKeepsTheTimeOfDayAndTimeKeepsTheDate)
{
    SystemdControl control(clock, s_bus->connection());
    control.setDate(QDate(2027, 2, 28));
    control.setDate(QDate());
    control.setTime(QTime(7, 30, 0));
    control.setTime(QTime());
    // timedated's SetTime counts in microseconds since the epoch, Qt in milliseconds, hence the
    // factor 1000. The two false arguments that follow mean "not relative" and "not interactive".
    const auto microseconds = [](const QDateTime &t) { return t.toMSecsSinceEpoch() * 1000; };
    const QList<QVariantList> calls = s_bus->waitForCalls(TIMEDATED, u"SetTime"_s, 2);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], (QVariantList{microseconds(QDateTime(QDate(2027, 2, 28), QTime(13, 5, 9))), false, false}));
    // The date is still 13 December 2026 and not the 2027 date set above, because the mock does
    // not move the manual clock, from which the missing half is taken.
    EXPECT_EQ(calls[1], (QVariantList{microseconds(QDateTime(QDate(2026, 12, 13), QTime(7, 30, 0))), false, false}));
    // Nothing more arrives for the invalid date and time.
    QTest::qWait(200);
    EXPECT_EQ(s_bus->calls(TIMEDATED, u"SetTime"_s).size(), 2);
}

// Qt opens the shared system bus connection at its first use and keeps it for the process, so the
// variable must be set before that. Had anything opened it earlier, the check for the mock's
// interface would end the test before a reboot is sent to a real logind.
TEST_F(SystemdControlTest, DefaultIsTheSystemBusTheEnvironmentNames)
{
    EnvironmentGuard systemBus("DBUS_SYSTEM_BUS_ADDRESS", s_bus->address().toUtf8().constData());
    // Only a bus whose logind is the mock may hear the call below.
    QDBusConnection bus = QDBusConnection::systemBus();
    ASSERT_TRUE(bus.isConnected());
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        LOGIND.name, LOGIND.path, u"org.freedesktop.DBus.Introspectable"_s, u"Introspect"_s);
    const QDBusMessage description = bus.call(introspect);
    ASSERT_EQ(description.type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(description.arguments().constFirst().toString().contains(MOCK_INTERFACE));

    SystemdControl control(clock);
    control.reboot();
    EXPECT_EQ(s_bus->waitForCalls(LOGIND, u"Reboot"_s, 1).size(), 1);
}

// Uses a bus of its own with no services on it, so reading the host name and powering off both
// meet an error.
TEST(SystemdControlWithoutServices, FallsBackToTheKernelsHostNameAndLogsRefusals)
{
    MockSystemBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9)));
    SystemdControl control(clock, bus.connection());
    EXPECT_EQ(control.hostName(), QSysInfo::machineHostName());

    // Static because a message handler is a plain function pointer, so its lambda cannot capture.
    // Clearing it matters when the test is repeated in one process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { warnings += message; });
    control.powerOff();
    const bool logged = ProgramProcess::waitUntil(
        [&] { return !warnings.filter(u"PowerOff refused"_s).isEmpty(); }, CALL_WAIT_MS);
    // Put back before the test ends, or later tests' messages would go on vanishing into the list.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(logged) << warnings.join(u'\n').toStdString();
}

} // namespace
