// `kuv --headless` and a station program (`client --dry-run`) on 127.0.0.5 that starts while
// its row counts a usage, as after a crash or a reboot of the station: its first reports ask
// for its usage, the server answers with RESUME and the minutes left (numbered, acknowledged,
// not sent again), logs the correction once, and the API shows the station online and in use;
// in a café without a key and in one whose station has the key. A station without the key
// in a keyed café is shown refusing, unsigned, and is sent nothing.

#include "common/cafekey.h"
#include "common/ctlreg.h"
#include "common/ports.h"
#include "server/core/db/sqlrunner.h"
#include "support/httpexchange.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
const QString CLIENT = u"client/client"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress PC05(u"127.0.0.5"_s);
constexpr int WAIT_MS = 20000;

enum class Keys { None, CafeAndStation, CafeOnly };

class StationResumeTest : public ::testing::TestWithParam<Keys>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {PC05}));
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(cafe.appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
        // In use since a minute ago with 29 of 30 minutes left, as the server last wrote it.
        const QString start = QDateTime::currentDateTime().addSecs(-60).toString(u"yyyy-MM-dd HH:mm:ss"_s);
        QString error;
        ASSERT_TRUE(succeeded(runStatement(cafe.db(),
                                           u"INSERT INTO PC (PCNO, IP, START, SETMIN, USED, REMAIN, FREEMIN, "
                                           "PAUSEMIN, RATEPERHOUR, MEMBER, MEMBERFLAG, STATUS) VALUES ('PC05', ?, "
                                           "?, 30, 1, 29, 0, 0, 20, 'Anonymous', 0, 'STARTED')"_s,
                                           {PC05.toString(), start}),
                              &error))
            << error.toStdString();
        ASSERT_TRUE(home.isValid());
        QStringList keyArguments;
        if (GetParam() != Keys::None) {
            ctlReg cafeRegistry(ctlReg::defaultFilePath(cafe.folder()));
            key.saveTo(cafeRegistry, CafeKey::SERVER_KEY_PATH);
        }
        if (GetParam() == Keys::CafeAndStation) {
            QFile keyFile(home.filePath(u"station.key"_s));
            ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly));
            keyFile.write(key.toText() + '\n');
            keyFile.close();
            keyFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            keyArguments = {u"--key-file"_s, keyFile.fileName()};
        }
        kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(kuv->waitForStderr(u"kuv: started in"_s)) << kuv->standardError().toStdString();
        QProcessEnvironment env;
        env.insert(u"KUV_REGISTRY"_s, home.filePath(u"registry.reg"_s));
        station = std::make_unique<ProgramProcess>(
            CLIENT,
            QStringList{u"--dry-run"_s, u"--bind"_s, PC05.toString(), u"--home"_s, home.path(),
                        u"--server"_s, SERVER.toString()}
                + keyArguments,
            env);
        ASSERT_TRUE(station->started());
    }

    QJsonObject stationOnList()
    {
        HttpExchange web{SERVER, port(PortId::Web), QHostAddress(), WAIT_MS};
        const QByteArray body = QJsonDocument(QJsonObject{{u"user"_s, u"admin"_s},
                                                          {u"password"_s, TempCafe::ADMIN_PASSWORD}})
                                    .toJson(QJsonDocument::Compact);
        const HttpAnswer login = web.send("POST", "/api/v1/session", body, {{"Content-Type", "application/json"}});
        EXPECT_EQ(login.status, 200) << login.body.toStdString();
        const QByteArray cookie = login.headers.value("set-cookie");
        const HttpAnswer list =
            web.send("GET", "/api/v1/stations", {}, {{"Cookie", cookie.left(cookie.indexOf(';'))}});
        return list.json().array().at(0).toObject();
    }

    TempCafe cafe;
    CafeKey key = CafeKey::generate();
    QTemporaryDir home;
    std::unique_ptr<ProgramProcess> kuv;
    std::unique_ptr<ProgramProcess> station;
};

TEST_P(StationResumeTest, StartingStationTakesUpTheUsageItsRowCountsOrIsShownRefusing)
{
    if (GetParam() == Keys::CafeOnly) {
        ASSERT_TRUE(ProgramProcess::waitUntil([&] { return stationOnList()[u"link"_s] == u"refusing"_s; }, WAIT_MS))
            << kuv->standardError().toStdString();
        EXPECT_EQ(stationOnList()[u"link_reason"_s].toString(), u"unsigned"_s);
        EXPECT_TRUE(kuv->waitForStderr(u"Station PC05 is refusing: unsigned"_s, WAIT_MS))
            << kuv->standardError().toStdString();
        EXPECT_FALSE(kuv->standardError().contains(u"Correction ->"_s)) << "a refused report is never obeyed";
        return;
    }
    const QString correction = u"Correction -> PC05 starts while in use: RESUME29,WHO"_s;
    ASSERT_TRUE(kuv->waitForStderr(correction, WAIT_MS)) << kuv->standardError().toStdString();
    ASSERT_TRUE(station->waitForStderr(u"carrying out RESUME from 127.0.0.1"_s, WAIT_MS))
        << station->standardError().toStdString();
    // The station reports at once that it is in use: the server then shows it so.
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return stationOnList()[u"shows"_s] == u"in use"_s; }, WAIT_MS))
        << kuv->standardError().toStdString();

    const QJsonObject shown = stationOnList();
    EXPECT_EQ(shown[u"link"_s].toString(), u"online"_s);
    EXPECT_TRUE(shown[u"link_reason"_s].isNull());
    EXPECT_LE(std::abs(shown[u"clock_offset_seconds"_s].toInteger(99)), 2);
    EXPECT_EQ(kuv->standardError().count(correction), 1);
    EXPECT_EQ(station->standardError().count(u"carrying out RESUME"_s), 1) << "acknowledged: carried out once";
}

INSTANTIATE_TEST_SUITE_P(StationResume, StationResumeTest,
                         ::testing::Values(Keys::None, Keys::CafeAndStation, Keys::CafeOnly),
                         [](const auto &info) {
                             switch (info.param) {
                             case Keys::None:
                                 return std::string("WithoutKey");
                             case Keys::CafeAndStation:
                                 return std::string("Signed");
                             case Keys::CafeOnly:
                                 return std::string("StationWithoutTheKey");
                             }
                             return std::string();
                         });

} // namespace
