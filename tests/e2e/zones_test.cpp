// Zones in `kuv --headless`, through the API: stations started and stopped after an hour,
// each charged at its own rate, its zone's rate and schedule line, or the café's default,
// as the case says; the station list names each station's zone; a zone's stations woken;
// the income per zone as a PDF.

#include "support/apisession.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Zone VIP costs 90 an hour and its line makes every hour of every day cost 120; zone Quiet
// costs 45 and has no line; the café's default is 60.
struct ZoneCase {
    const char *pcNo;
    const char *zone;   // nullptr: none
    int ownRate;        // the rate the start asks for; 0: none
    double amount;      // of one hour
};

const ZoneCase CASES[] = {
    {"PC1", nullptr, 0, 60},
    {"PC2", nullptr, 40, 40},
    {"PC3", "VIP", 0, 120},
    {"PC4", "VIP", 40, 120},
    {"PC5", "Quiet", 0, 45},
    {"PC6", "Quiet", 40, 40},
};

class ZonesTest : public ApiSessionTest
{
protected:
    void SetUp() override
    {
        ApiSessionTest::SetUp();
        int host = 2;
        for (const ZoneCase &c : CASES)
            exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s,
                 {QLatin1String(c.pcNo), u"127.0.0.%1"_s.arg(host++)});
        // A new café has its RATEPERHR already; this one's is 60.
        exec(u"DELETE FROM INITVAR WHERE ID = 'RATEPERHR'"_s);
        exec(u"INSERT INTO INITVAR (ID, VAL) VALUES ('RATEPERHR', '60')"_s);
        startServer();
        admin = logIn(u"admin"_s, TempCafe::ADMIN_PASSWORD);
        ASSERT_FALSE(HasFailure());
    }

    ApiLogin admin;
};

TEST_F(ZonesTest, AZonesRateAndScheduleChargeItsStationsAndNoOthers)
{
    EXPECT_STATUS(post(admin, "/api/v1/zones", {{u"name"_s, u"VIP"_s}, {u"rate_per_hour"_s, 90}}), 201);
    EXPECT_STATUS(post(admin, "/api/v1/zones", {{u"name"_s, u"Quiet"_s}, {u"rate_per_hour"_s, 45}}), 201);
    EXPECT_STATUS(post(admin, "/api/v1/zones", {{u"name"_s, u"vip"_s}}), 409);
    EXPECT_STATUS(post(admin, "/api/v1/zones/VIP/schedule", {{u"days"_s, u"1234567"_s}, {u"from"_s, u"00:00"_s},
                                                      {u"to"_s, u"00:00"_s}, {u"rate_per_hour"_s, 120}}), 200);
    EXPECT_STATUS(post(admin, "/api/v1/zones/VIP/schedule", {{u"days"_s, u"8"_s}, {u"from"_s, u"00:00"_s},
                                                      {u"to"_s, u"01:00"_s}, {u"rate_per_hour"_s, 1}}), 400);
    for (const ZoneCase &c : CASES) {
        if (c.zone)
            EXPECT_STATUS(post(admin, "/api/v1/stations/" + QByteArray(c.pcNo) + "/zone", {{u"zone"_s, QLatin1String(c.zone)}}), 200);
    }
    const QJsonArray listed = get(admin, "/api/v1/stations").json().array();
    ASSERT_EQ(listed.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(listed[i][u"zone"_s].toString(), QLatin1String(CASES[i].zone ? CASES[i].zone : "")) << CASES[i].pcNo;

    const QString hourAgo = QDateTime::currentDateTime().addSecs(-3600).toString(u"yyyy-MM-dd HH:mm:ss"_s);
    for (const ZoneCase &c : CASES) {
        SCOPED_TRACE(c.pcNo);
        const QByteArray station = "/api/v1/stations/" + QByteArray(c.pcNo);
        QJsonObject start{{u"minutes"_s, 60}, {u"kind"_s, u"additional"_s}};
        if (c.ownRate)
            start.insert(u"rate_per_hour"_s, c.ownRate);
        EXPECT_STATUS(post(admin, station + "/start", start), 200);
        exec(u"UPDATE PC SET START = ?, USED = 60 WHERE PCNO = ?"_s, {hourAgo, QLatin1String(c.pcNo)});
        // The running figure is the stop's charge, at the zone's terms as well.
        const HttpAnswer running = get(admin, "/api/v1/stations");
        for (const QJsonValue &listedStation : running.json().array()) {
            if (listedStation[u"pcno"_s].toString() == QLatin1String(c.pcNo))
                EXPECT_DOUBLE_EQ(listedStation[u"current_bill"_s].toDouble(), c.amount) << running.body.toStdString();
        }
        EXPECT_STATUS(post(admin, station + "/stop"), 200);
        EXPECT_DOUBLE_EQ(value(u"SELECT USEDMINS FROM ACCOUNTING WHERE PCNO = ?"_s, {QLatin1String(c.pcNo)}).toDouble(), 60);
        EXPECT_DOUBLE_EQ(value(u"SELECT AMOUNT FROM ACCOUNTING WHERE PCNO = ?"_s, {QLatin1String(c.pcNo)}).toDouble(), c.amount);
    }

    const HttpAnswer woken = post(admin, "/api/v1/zones/Quiet/wake");
    EXPECT_STATUS(woken, 200);
    EXPECT_EQ(woken.json().array().size(), 2);
    const HttpAnswer pdf = get(admin, "/api/v1/zones/income.pdf?date=" + QDate::currentDate().toString(Qt::ISODate).toLatin1());
    EXPECT_STATUS(pdf, 200);
    EXPECT_TRUE(pdf.body.startsWith("%PDF"));
    EXPECT_STATUS(get(admin, "/api/v1/zones/income.pdf"), 400);

    EXPECT_STATUS(remove(admin, "/api/v1/zones/VIP"), 200);
    EXPECT_TRUE(value(u"SELECT ZONE FROM PC WHERE PCNO = 'PC3'"_s).isNull());
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM RATESCHEDULE"_s).toInt(), 0);
}

} // namespace
