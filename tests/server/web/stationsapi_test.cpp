// The API's station actions on a station busy in a transfer: the transfer is answered as
// soon as its rows have moved, an action on one of its stations is answered 202 and carried
// out once the transfer is over, and a refusal is still answered at once.

#include "server/core/activitylog.h"
#include "server/stations/stationstatus.h"
#include "server/web/api/adminapi.h"
#include "support/stationfixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

constexpr int START_DELAY_MS = 250;
constexpr int WAIT_MS = 5000;

class StationsApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.operations.setTransferStartDelay(START_DELAY_MS);
        source = f.addStationInUse(u"PC01"_s, 10, {{PcColumn::SETMIN, 60}, {PcColumn::USED, 10},
                                                   {PcColumn::REMAIN, 50}, {PcColumn::RATEPERHOUR, 20}});
        target = f.addStation(u"PC02"_s, u"127.0.0.62"_s, {{PcColumn::STATUS, StationStatus::STOP}});
        f.addStationInUse(u"PC03"_s, 5, {{PcColumn::SETMIN, 30}, {PcColumn::REMAIN, 25}});
    }

    HttpResponse post(const QString &path, const QJsonObject &body = {})
    {
        const ApiRouter::Match match = api.router().match("POST", path);
        EXPECT_NE(match.route, nullptr) << path.toStdString();
        HttpRequest request;
        request.method = "POST";
        request.path = path;
        HttpResponse answer;
        if (match.route)
            match.route->handler(ApiCall{request, match.params, body, u"maria"_s, {}, {}},
                                 [&](const HttpResponse &response) { answer = response; });
        return answer;
    }

    StationFixture f;
    AdminApi api{AdminApiServices{f.context, f.operations, nullptr}};
    qint64 source = 0;
    qint64 target = 0;
};

TEST_F(StationsApiTest, AnActionOnATransfersStationIsAnsweredQueuedAndFollowsIt)
{
    QElapsedTimer answered;
    answered.start();
    const HttpResponse moved = post(u"/api/v1/stations/PC01/transfer"_s, {{u"to"_s, u"PC02"_s}});
    // A figure for the record, not a limit: the POST is the database work and no wait.
    std::cout << "transfer POST answered in " << answered.nsecsElapsed() / 1000 << " us\n";
    ASSERT_EQ(moved.status, 200);
    EXPECT_TRUE(f.operations.busy(target));

    const HttpResponse stop = post(u"/api/v1/stations/PC02/stop"_s);
    EXPECT_EQ(stop.status, 202);
    EXPECT_EQ(QJsonDocument::fromJson(stop.body)[u"queued"_s].toString(),
              u"PC02 is busy in a running transfer: the operation follows when it is over."_s);
    EXPECT_FALSE(f.station(target)[u"START"_s].isNull());
    // Refused now whatever is under way: PC03 has a usage of its own.
    EXPECT_EQ(post(u"/api/v1/stations/PC02/transfer"_s, {{u"to"_s, u"PC03"_s}}).status, 409);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.operations.busy(target); }, WAIT_MS));
    EXPECT_TRUE(f.station(target)[u"START"_s].isNull());
    EXPECT_EQ(f.sender.datagrams(), (QList<QByteArray>{"LOCK", "START50", "LOCK"}));
    EXPECT_EQ(f.usageRecords().size(), 1);
}

} // namespace

// Every change the API makes to the station list is in the activity log, as the grid's are;
// a refused change logs nothing.
TEST_F(StationsApiTest, ChangesOfTheStationListAreLogged)
{
    const struct {
        const char *path;
        QJsonObject body;
        int status;
        QStringList logged;
    } cases[] = {
        {"/api/v1/stations", {{u"pcno"_s, u"PC04"_s}, {u"ip"_s, u"127.0.0.9"_s}}, 200,
         {u"Add station -> PC04 127.0.0.9"_s}},
        {"/api/v1/stations/PC02/rename", {{u"pcno"_s, u"Corner"_s}, {u"ip"_s, u"127.0.0.63"_s}}, 200,
         {u"Rename station -> PC02 to Corner"_s, u"Station address -> Corner 127.0.0.62 to 127.0.0.63"_s}},
        {"/api/v1/stations/Corner/rename", {{u"pcno"_s, u"Corner"_s}}, 200, {}},
        {"/api/v1/stations/PC03/rename", {{u"pcno"_s, u"Busy"_s}}, 409, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const qsizetype before = f.log.entries().size();
        EXPECT_EQ(post(QLatin1String(c.path), c.body).status, c.status);
        QStringList logged;
        const QList<ActivityLog::Entry> entries = f.log.entries();
        for (qsizetype i = 0; i < entries.size() - before; ++i)
            logged.prepend(entries.at(i).message);
        EXPECT_EQ(logged, c.logged);
    }
}
