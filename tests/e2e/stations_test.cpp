// The server program started on a café database whose stations were left in use: the
// station table check at start-up and the first tick, seen from outside.

#include "support/loopbackserver.h"
#include "support/portoffset.h"
#include "support/programprocess.h"
#include "support/qtprinters.h"
#include "support/tempcafe.h"

#include <QHostAddress>
#include <QSqlError>
#include <QSqlQuery>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

// Writes station rows as an interrupted run would have left them, starts the headless server on
// that database, and checks what it logs and what it makes of the rows. Settings and rows go in
// through the fixture's own connection before startServer(), because the start-up check is part of
// what is tested. station() and usageRecords() then read the tables while the server runs, so a
// result that comes with a tick is waited for.
const QString KUV = QStringLiteral("server/kuv");

// A port offset under which the server's command socket finds its port free.
QByteArray freePortOffset()
{
    // Each try takes a new candidate offset and binds a probe socket to the shifted port. The
    // probe closes when it goes out of scope, which frees the port for the server.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int offset = candidatePortOffset();
        QUdpSocket probe;
        if (probe.bind(QHostAddress::LocalHost, quint16(basePort(PortId::ServerCommand) + offset)))
            return QByteArray::number(offset);
    }
    return QByteArrayLiteral("0");
}

class LeftInUse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exec(QStringLiteral("UPDATE INITVAR SET VAL = '1000' WHERE ID = 'TIMERINTERVAL'"));
        exec(QStringLiteral("INSERT INTO INITVAR (ID, VAL) VALUES ('MINIMUM_%_RATEPERHR', '50')"));
    }

    // Values bind to the question marks in list order. A failed ASSERT here leaves only this
    // helper, so the test body goes on with the failure recorded.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(cafe.db());
        ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant &value : values)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    // A station in use since `minutesAgo` minutes, as the last tick before the server went
    // down left it.
    void addInUse(const QString &pcNo, double minutesAgo, double used, double setMin, double remain)
    {
        // 40 minutes ago becomes -2400 seconds; the text carries no zone and is local time to the
        // second.
        const QString start = QDateTime::currentDateTime()
                                  .addSecs(qint64(-minutesAgo * 60))
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        exec(QStringLiteral("INSERT INTO PC (PCNO, IP, START, USED, SETMIN, REMAIN, FREEMIN, "
                            "PAUSEMIN, RATEPERHOUR, MEMBER, MEMBERFLAG, STATUS) "
                            "VALUES (?, '127.0.0.9', ?, ?, ?, ?, 0, 0, 20, 'Anonymous', 0, 'STARTED')"),
             {pcNo, start, used, setMin, remain});
    }

    // A missing row or a failed query gives an empty map, whose lookups are null. A null START
    // therefore needs a STATUS check beside it to prove that the row is there.
    QVariantMap station(const QString &pcNo)
    {
        QSqlQuery query(cafe.db());
        query.prepare(QStringLiteral("SELECT START, USED, REMAIN, STATUS, ADVPAY FROM PC WHERE PCNO = ?"));
        query.addBindValue(pcNo);
        QVariantMap row;
        if (query.exec() && query.next()) {
            for (const char *column : {"START", "USED", "REMAIN", "STATUS", "ADVPAY"})
                row.insert(QLatin1String(column), query.value(QLatin1String(column)));
        }
        return row;
    }

    QStringList usageRecords()
    {
        QSqlQuery query(cafe.db());
        query.exec(QStringLiteral("SELECT PCNO, USEDMINS, AMOUNT, ADMIN FROM ACCOUNTING ORDER BY ID"));
        QStringList records;
        while (query.next()) {
            records.append(query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString()
                           + QLatin1Char(' ') + query.value(2).toString() + QLatin1Char(' ')
                           + query.value(3).toString());
        }
        return records;
    }

    ProgramProcess startServer()
    {
        keepServerOnLoopback(cafe.folder());
        QProcessEnvironment env;
        env.insert(QStringLiteral("KUV_PORT_OFFSET"), QString::fromLatin1(freePortOffset()));
        return ProgramProcess(KUV, {QStringLiteral("--home"), cafe.folder(), QStringLiteral("--headless")},
                              env);
    }

    TempCafe cafe;
};

TEST_F(LeftInUse, CheckBringsUsagesUpToDateAndTheFirstTickEndsTheTimedOutOne)
{
    addInUse(QStringLiteral("PC1"), 40, 12.5, 30, 17.5);  // ran out while the server was down
    addInUse(QStringLiteral("PC2"), 5, 0, 30, 25);        // minutes that do not add up
    addInUse(QStringLiteral("PC3"), 15, 10, 30, 20);      // still running
    exec(QStringLiteral("INSERT INTO PC (PCNO, IP, STATUS, ADVPAY) VALUES ('PC4', '127.0.0.9', '', 5)"));

    ProgramProcess kuv = startServer();
    ASSERT_TRUE(kuv.waitForStderr(QStringLiteral("kuv: started"))) << kuv.standardError().toStdString();
    // Start-up has brought the minutes up to date but not ended the usage: PC1 has about 30 - 40 =
    // -10 minutes left and keeps its START. These reads must come before the first tick, which
    // clears it.
    EXPECT_FALSE(kuv.standardError().contains(QStringLiteral("Time's up")));
    const QVariantMap checked = station(QStringLiteral("PC1"));
    EXPECT_GE(checked[QStringLiteral("USED")].toDouble(), 40);
    EXPECT_LT(checked[QStringLiteral("REMAIN")].toDouble(), 0);
    EXPECT_FALSE(checked[QStringLiteral("START")].isNull());

    ASSERT_TRUE(kuv.waitForStderr(QStringLiteral("Time's up -> PC1 Used Minutes 40")))
        << kuv.standardError().toStdString();
    // The log line may arrive before the row is written, so the cleared START is polled for.
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] { return station(QStringLiteral("PC1"))[QStringLiteral("START")].isNull(); }, 5000));

    EXPECT_EQ(station(QStringLiteral("PC1"))[QStringLiteral("STATUS")].toString(),
              QStringLiteral("TIME'S UP"));
    // Charged its 30 bought minutes at 20 an hour.
    EXPECT_EQ(usageRecords(), QStringList{QStringLiteral("PC1 30 10 SYSTEM")});

    // 0 used + 25 left is not the 30 bought, so the usage is dropped: START cleared, STATUS a
    // single space.
    const QVariantMap discarded = station(QStringLiteral("PC2"));
    EXPECT_TRUE(discarded[QStringLiteral("START")].isNull());
    EXPECT_EQ(discarded[QStringLiteral("STATUS")].toString(), QStringLiteral(" "));

    const QVariantMap running = station(QStringLiteral("PC3"));
    EXPECT_FALSE(running[QStringLiteral("START")].isNull());
    // Started 15 minutes ago, so the stored 10 is out of date. REMAIN is checked against USED from
    // the same read, since ticks may have moved both on.
    EXPECT_GE(running[QStringLiteral("USED")].toDouble(), 15);
    EXPECT_DOUBLE_EQ(running[QStringLiteral("REMAIN")].toDouble(),
                     30 - running[QStringLiteral("USED")].toDouble());

    const QVariantMap idle = station(QStringLiteral("PC4"));
    EXPECT_EQ(idle[QStringLiteral("STATUS")].toString(), QStringLiteral(" "));
    // Its advance payment waits for the station's next saved bill.
    EXPECT_EQ(idle[QStringLiteral("ADVPAY")].toDouble(), 5);
}

// A fresh café starts with no station row: none named "New Host" that nobody added.
TEST_F(LeftInUse, EmptyStationTableStaysEmpty)
{
    ProgramProcess kuv = startServer();
    ASSERT_TRUE(kuv.waitForStderr(QStringLiteral("kuv: started"))) << kuv.standardError().toStdString();

    // The station check is over once the started line is out, as the test above relies on, so one
    // read is enough.
    QSqlQuery query(cafe.db());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT PCNO, IP, STATUS FROM PC")));
    EXPECT_FALSE(query.next());
}

} // namespace
