// The console of a small café as an administrator sees it after logging in: the station
// grid with stations in use and free, and the tabs of the administrator's guide. With
// KUV_SCREENSHOT_DIR set, the pictures are saved there (docs/console-*.png are made so).

#include "support/manualclock.h"
#include "server/console/frmmain.h"
#include "support/recordingprompter.h"
#include "server/console/serverstartup.h"
#include "server/core/db/sqlrunner.h"
#include "server/console/frmlogin.h"
#include "support/environmentguard.h"
#include "support/loopbackserver.h"
#include "support/portoffset.h"
#include "support/tempcafe.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <set>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// The screen of a café's counter computer.
constexpr int WIDTH = 1366;
constexpr int HEIGHT = 768;

// A picture with more than a handful of colours holds drawn text and grid lines, not an
// empty window.
int colourCount(const QImage &image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

void saveForDocs(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("KUV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        EXPECT_TRUE(image.save(folder + u'/' + name)) << name.toStdString();
}

} // namespace

TEST(ConsoleScreenshot, AdministratorSeesTheStationsAndEveryTab)
{
    QTemporaryDir configHome;
    const EnvironmentGuard autostart("XDG_CONFIG_HOME", configHome.path().toLocal8Bit().constData());
    QUdpSocket commandPort;
    ASSERT_TRUE(bindAsServerCommandPort(commandPort, QHostAddress(LOOPBACK_SERVER_IP)));
    commandPort.close();
    TempCafe cafe;
    keepServerOnLoopback(cafe.folder());
    const QDateTime now(QDate(2026, 12, 13), QTime(15, 20, 0));
    struct Station {
        const char *pcNo;
        const char *ip;
        const char *start; // empty: free
        double setMin;
        double used;
        const char *member;
        double flag;
    };
    for (const Station &s : {Station{"PC01", "127.0.0.2", "2026-12-13 14:05:00", 120, 75, "Anonymous", 0},
                             Station{"PC02", "127.0.0.3", "2026-12-13 15:02:00", 999999, 18, "maria", 1},
                             Station{"PC03", "127.0.0.4", "", 0, 0, "", 0},
                             Station{"PC04", "127.0.0.5", "2026-12-13 13:40:00", 9999, 100, "Anonymous", 0},
                             Station{"PC05", "127.0.0.6", "", 0, 0, "", 0}}) {
        QString error;
        const bool inUse = *s.start != '\0';
        ASSERT_TRUE(succeeded(runStatement(cafe.db(),
                                           u"INSERT INTO PC (PCNO, IP, START, SETMIN, USED, REMAIN, MEMBER, STATUS, "
                                           "RATEPERHOUR, MEMBERFLAG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 20, ?)"_s,
                                           {QLatin1String(s.pcNo), QLatin1String(s.ip),
                                            inUse ? QVariant(QLatin1String(s.start)) : QVariant(),
                                            s.setMin, s.used, s.setMin - s.used, QLatin1String(s.member),
                                            inUse ? u"STARTED"_s : u"STOP"_s, s.flag}), &error))
            << error.toStdString();
    }

    ManualClock clock(now);
    RecordingPrompter prompter;
    ServerStartup startup(ServerOptions{cafe.folder(), DisplayMode::Windows}, ProgramVersion{2, 1, 7},
                          prompter, clock);
    ASSERT_FALSE(startup.run().has_value()) << prompter.texts().join(u'|').toStdString();
    frmlogin *login = startup.loginWindow();
    const QImage loginPicture = login->grab().toImage();
    EXPECT_GT(colourCount(loginPicture), 8);
    saveForDocs(loginPicture, u"console-login.png"_s);

    login->findChild<QLineEdit *>(u"txtUserName"_s)->setText(u"admin"_s);
    auto *password = login->findChild<QLineEdit *>(u"txtPassword"_s);
    password->setText(TempCafe::ADMIN_PASSWORD);
    QSignalSpy attempted(login, &frmlogin::loginAttempted);
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(attempted.wait(10000));
    frmMain *console = startup.console();
    ASSERT_TRUE(console->isVisible());
    console->resize(WIDTH, HEIGHT);

    auto *grid = console->findChild<QTableView *>(u"grdPCLoginGrid"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->model(), nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    auto *tabs = console->findChild<QTabWidget *>(u"SSTab1"_s);
    ASSERT_NE(tabs, nullptr);
    const std::pair<ConsoleTab, QString> pictures[] = {
        {ConsoleTab::ClientLogin, u"console-stations.png"_s},
        {ConsoleTab::Administration, u"console-administration.png"_s},
        {ConsoleTab::Reports, u"console-reports.png"_s},
        {ConsoleTab::DatabaseConfiguration, u"console-members.png"_s},
        {ConsoleTab::ClientUtilities, u"console-utilities.png"_s},
    };
    for (const auto &[tab, name] : pictures) {
        tabs->setCurrentIndex(int(tab));
        const QImage picture = console->grab().toImage();
        EXPECT_GT(colourCount(picture), 8) << name.toStdString();
        saveForDocs(picture, name);
    }
}
