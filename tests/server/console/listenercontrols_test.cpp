// The listeners' start with the console and the "Start Server" / "Stop Server" controls of the
// Administration tab, on 127.0.0.1 with ports of the test's own.

#include "server/console/listenercontrols.h"
#include "server/comms/server/listeners.h"
#include "server/core/db/serverregistry.h"
#include "support/consolefixture.h"
#include "support/listenerports.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Used to choose the ports and to occupy one of them; the tests pass the same address to the
// console as text.
const QHostAddress SERVER(u"127.0.0.1"_s);

class ListenerControlsTest : public ::testing::Test
{
protected:
    // The listeners are already constructed at this point but not started, so the port offset has
    // to be chosen here, before startWithConsole() makes them listen.
    void SetUp() override { ASSERT_TRUE(chooseFreePortOffset(SERVER, {})); }

    // The controls exist only after startWithConsole(); calling this, or text(), enabled() and
    // click() which rely on it, any earlier would go through a null pointer.
    template<typename Widget>
    Widget *find(const char *name) const
    {
        auto *widget = controls->findChild<Widget *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString text(const char *label) const { return find<QLabel>(label)->text(); }

    // Start, Stop and the address box: which can be used.
    std::tuple<bool, bool, bool> enabled() const
    {
        return {find<QPushButton>("cmdStartServer")->isEnabled(),
                find<QPushButton>("cmdStopServer")->isEnabled(),
                find<QLineEdit>("TxtServerIP")->isEnabled()};
    }

    // What the console start reports: nothing when all three listeners listen.
    std::optional<QString> startWithConsole(const QString &serverIp)
    {
        // The address reaches the listeners through the registry, so it is written before they
        // start. The controls are made last and so have to show a state that was reached before
        // they existed.
        ServerRegistry::write(f.registry, ServerRegistry::SERVER_IP, serverIp);
        std::optional<QString> failure = listeners.startWithConsole();
        controls = std::make_unique<ListenerControls>(listeners);
        return failure;
    }

    void click(const char *button) { find<QPushButton>(button)->click(); }

    // The log hands out its newest entry first; prepending turns that round, so the tests can list
    // the messages in the order they happened.
    QStringList logMessages() const
    {
        QStringList messages;
        for (const ActivityLog::Entry &entry : f.log.entries())
            messages.prepend(entry.message);
        return messages;
    }

    // The order matters at the end as well: the controls go first, then the listeners they were
    // given, then the fixture whose context the listeners were given.
    ConsoleFixture f;
    Listeners listeners{f.context};
    std::unique_ptr<ListenerControls> controls;
};

TEST_F(ListenerControlsTest, TheConsoleStartsTheThreeListenersOnTheServerAddress)
{
    startWithConsole(u" 127.0.0.1 "_s);
    for (Server *server : {&listeners.request(), &listeners.file(), &listeners.web()}) {
        SCOPED_TRACE(server->objectName().toStdString());
        EXPECT_EQ(server->State(), Server::RUNNING);
        EXPECT_EQ(server->ServerIP(), u"127.0.0.1"_s);
    }
    EXPECT_EQ(listeners.request().ServerPort(), port(PortId::Request));
    EXPECT_EQ(listeners.file().ServerPort(), port(PortId::File));
    EXPECT_EQ(listeners.web().ServerPort(), port(PortId::Web));
    EXPECT_EQ(text("lblState"), u"Server State [Running]"_s);
    EXPECT_EQ(text("lblServerIP"), u"Server IP : 127.0.0.1"_s);
    EXPECT_EQ(find<QLineEdit>("TxtServerIP")->text(), u" 127.0.0.1 "_s);
    EXPECT_EQ(enabled(), std::tuple(false, true, false));
    // A start together with the console that succeeds leaves no log entry; the failed one further
    // down leaves one.
    EXPECT_TRUE(logMessages().isEmpty());
}

TEST_F(ListenerControlsTest, TheWebCertificatesFingerprintsAreShownOnceKnown)
{
    startWithConsole(u"127.0.0.1"_s);
    EXPECT_EQ(text("lblWebCertificate"), QString());
    listeners.setWebFingerprints(u"AA:BB"_s, u"CC:DD"_s);
    EXPECT_EQ(text("lblWebCertificate"), u"Web certificate SHA-256 AA:BB\nWeb authority SHA-256 CC:DD"_s);
}

TEST_F(ListenerControlsTest, StopAndStartServer)
{
    startWithConsole(u"127.0.0.1"_s);

    click("cmdStopServer");
    EXPECT_EQ(listeners.request().State(), Server::CLOSED);
    EXPECT_EQ(listeners.file().State(), Server::CLOSED);
    // Stop closes the request and file listeners only; the web listener goes on running, and the
    // state label does not count it.
    EXPECT_EQ(listeners.web().State(), Server::RUNNING);
    EXPECT_EQ(text("lblState"), u"Server State [Closed]"_s);
    EXPECT_EQ(enabled(), std::tuple(true, false, true));

    // The stored address is emptied so that the one read back below must have been written by the
    // Start button. It is stored trimmed, though it was typed with a leading space.
    ServerRegistry::write(f.registry, ServerRegistry::SERVER_IP, QString());
    find<QLineEdit>("TxtServerIP")->setText(u" 127.0.0.1"_s);
    click("cmdStartServer");
    EXPECT_EQ(listeners.request().State(), Server::RUNNING);
    EXPECT_EQ(listeners.file().State(), Server::RUNNING);
    EXPECT_EQ(text("lblState"), u"Server State [Running]"_s);
    EXPECT_EQ(text("lblServerIP"), u"Server IP : 127.0.0.1"_s);
    EXPECT_EQ(ServerRegistry::read(f.registry, ServerRegistry::SERVER_IP), u"127.0.0.1"_s);
    EXPECT_EQ(enabled(), std::tuple(false, true, false));
    // Just the two clicks are logged, oldest first; the start with the console adds nothing in
    // front of them.
    EXPECT_EQ(logMessages(), (QStringList{u"Stop server listening for client request"_s,
                                          u"Start server listening for client request"_s}));
}

TEST_F(ListenerControlsTest, StartServerWithABlankAddressDoesNothing)
{
    startWithConsole(u"127.0.0.1"_s);
    click("cmdStopServer");
    find<QLineEdit>("TxtServerIP")->setText(u"   "_s);
    click("cmdStartServer");
    EXPECT_EQ(listeners.request().State(), Server::CLOSED);
    EXPECT_EQ(enabled(), std::tuple(true, false, true));
    // The one entry comes from the Stop click, so the Start click with only spaces in the box
    // logged neither a start nor a failure.
    EXPECT_EQ(logMessages().size(), 1);
}

TEST_F(ListenerControlsTest, ARequestPortInUseShowsTheFailure)
{
    // Another socket takes the request port before the console starts, so that listener cannot
    // have it. SetUp has fixed the port numbers by then, so both sides mean the same port.
    QTcpServer other;
    ASSERT_TRUE(other.listen(SERVER, port(PortId::Request)));
    const std::optional<QString> failure = startWithConsole(u"127.0.0.1"_s);
    ASSERT_TRUE(failure.has_value());
    // The report names the listener that failed with its address and port; Server2 must not appear
    // in it, as only the request port is taken.
    EXPECT_TRUE(failure->startsWith(u"Server1 (127.0.0.1:"_s + QString::number(port(PortId::Request))))
        << failure->toStdString();
    EXPECT_FALSE(failure->contains(u"Server2"_s));
    EXPECT_EQ(text("lblState"), u"Server State [Failed to start]"_s);
    // After a failure the controls stand as they do after Stop, so the user can correct the
    // address or simply try again.
    EXPECT_EQ(enabled(), std::tuple(true, false, true));
    EXPECT_EQ(logMessages(), QStringList{u"Failed server listening for client request"_s});

    // Once the port is free, Start works with the address still in the box, without a new start of
    // the console.
    other.close();
    click("cmdStartServer");
    EXPECT_EQ(text("lblState"), u"Server State [Running]"_s);
    EXPECT_EQ(enabled(), std::tuple(false, true, false));
}

} // namespace
