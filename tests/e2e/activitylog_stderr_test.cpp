// The server program writes its activity log to standard error, time-stamped, with the
// console window as well as without it (`--headless`), so a journal keeps it either way.

#include "common/ports.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"
#include "support/tlsclient.h"

#include <QRegularExpression>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ActivityLogOnStandardError : public ::testing::TestWithParam<QStringList>
{
};

// Asks the web console for its page, retrying while the server is still starting.
bool visitWebConsole()
{
    return ProgramProcess::waitUntil(
        [] {
            QSslSocket socket;
            if (!connectTls(socket, QHostAddress(LOOPBACK_SERVER_IP), port(PortId::Web), 2000))
                return false;
            socket.write("GET / HTTP/1.0\r\n\r\n");
            return !readUntil(socket, 5000, [](const QByteArray &read) { return !read.isEmpty(); }).isEmpty();
        },
        ProgramProcess::DEFAULT_WAIT_MS);
}

} // namespace

TEST_P(ActivityLogOnStandardError, AWebVisitIsOneStampedLine)
{
    TempCafe cafe;
    keepServerOnLoopback(cafe.folder());
    ASSERT_TRUE(chooseFreePortOffset(QHostAddress(LOOPBACK_SERVER_IP), {}));
    // A server with a display registers an autostart entry: in a folder of the test's own.
    QTemporaryDir configHome;
    QProcessEnvironment env;
    env.insert(u"XDG_CONFIG_HOME"_s, configHome.path());
    ProgramProcess kuv(u"server/kuv"_s, QStringList{u"--home"_s, cafe.folder()} + GetParam(), env);
    ASSERT_TRUE(visitWebConsole()) << kuv.standardError().toStdString();
    const QRegularExpression line(uR"(^log: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d Web access .*127\.0\.0\.1.*$)"_s,
                                  QRegularExpression::MultilineOption);
    EXPECT_TRUE(ProgramProcess::waitUntil([&] { return line.match(kuv.standardError()).hasMatch(); },
                                          ProgramProcess::DEFAULT_WAIT_MS))
        << kuv.standardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, ActivityLogOnStandardError,
                         ::testing::Values(QStringList{u"--headless"_s}, QStringList{}));
