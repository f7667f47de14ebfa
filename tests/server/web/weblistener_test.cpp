// The web listener over a long run: every answer closes its connection, and the indexes of
// those closed connections are given up again, so request after request finds an index and
// the listener's table of connections stays as small as the number of browsers at once.

#include "common/getvarini.h"
#include "server/comms/server/server.h"
#include "server/web/webconsole.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>

#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QHostAddress BROWSER(u"127.0.0.2"_s);
constexpr int WAIT_MS = 5000;
// More than a handful, so that indexes kept until StopServer would show in the count.
constexpr int REQUESTS = 200;

class WebListenerTest : public ::testing::Test, public StationFixture
{
protected:
    void SetUp() override
    {
        // The café's own browser: one it does not allow has only a stranger's single slot.
        QFile ini(cafe.folder() + u"/var.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("ALLOWEDHOSTS=" + BROWSER.toString().toLatin1() + "\n");
        ini.close();
        varIni.ReadFile(ini.fileName());
        context.varIni = &varIni;
        ASSERT_TRUE(web.StartServer(0, u"127.0.0.1"_s));
    }

    std::unique_ptr<QTcpSocket> connectBrowser()
    {
        auto socket = std::make_unique<QTcpSocket>();
        QSignalSpy opened(&web, &Server::SocketOpened);
        EXPECT_TRUE(socket->bind(BROWSER, 0));
        socket->connectToHost(QHostAddress(u"127.0.0.1"_s), quint16(web.ServerPort()));
        EXPECT_TRUE(socket->waitForConnected(WAIT_MS));
        EXPECT_TRUE(opened.wait(WAIT_MS));
        return socket;
    }

    // One request answered to its end; the index it was served on.
    qint16 requestOnce()
    {
        QSignalSpy opened(&web, &Server::SocketOpened);
        const auto socket = connectBrowser();
        QSignalSpy closed(socket.get(), &QTcpSocket::disconnected);
        socket->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_TRUE(closed.wait(WAIT_MS));
        EXPECT_TRUE(socket->readAll().startsWith("HTTP/1.1 200 OK\r\n"));
        return opened.isEmpty() ? qint16(-1) : opened.first().at(0).value<qint16>();
    }

    getvarini varIni;
    Server web;
    WebConsole console{web, context, operations};
};

TEST_F(WebListenerTest, RequestAfterRequestIsServedOnTheFirstIndex)
{
    QList<qint16> indexes;
    for (int i = 0; i < REQUESTS; ++i)
        indexes.append(requestOnce());
    EXPECT_EQ(indexes, QList<qint16>(REQUESTS, 2));
    EXPECT_LE(web.ConnectionCount(), 1);
}

TEST_F(WebListenerTest, ABrowserHoldingALowerIndexKeepsItWhileOthersComeAndGo)
{
    const auto idle = connectBrowser(); // index 2, says nothing yet
    QList<qint16> indexes;
    for (int i = 0; i < REQUESTS; ++i)
        indexes.append(requestOnce());
    EXPECT_EQ(indexes, QList<qint16>(REQUESTS, 3));
    EXPECT_EQ(web.GetState(2), qint16(Server::SocketState::Connected));
    EXPECT_LE(web.ConnectionCount(), 2);
}

} // namespace
