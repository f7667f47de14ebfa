/*
 * Writes stations, usage records and other charges straight into the café database and reads
 * single values back, so that a billing test can set up a bill and check what became of it. The
 * add helpers all go through run(), which fails the test when a statement fails, while count() and
 * lastKey() are built on value(). Station and usage times are reckoned from the fixture's clock,
 * not the real one. Usage and charges are unpaid unless the caller says otherwise, so they count
 * as owed as soon as they are added.
 */
#pragma once

// A café with stations, usage records and other charges for the billing tests, on the
// console fixture's temporary database.

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/stations/stationstatus.h"
#include "support/consolefixture.h"

#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

enum class Running { No, Yes };

struct BillFixture : ConsoleFixture {
    BillFixture() { session.userName = QStringLiteral("cashier"); }

    // A station row; a running one started an hour before the fixture's clock.
    qint64 addStation(const QString &pcNo, Running running, double advancePayment = 0,
                      const QString &member = QStringLiteral("Anonymous"),
                      const QString &status = kuv::StationStatus::STOP)
    {
        // A station that is not running gets no start time. The status does not follow this
        // choice: a running station is stored with STOP too unless the caller passes another
        // status.
        const QVariant start = running == Running::Yes
            ? QVariant(kuv::toDbDateTime(clock.now().addSecs(-3600)))
            : QVariant();
        run("INSERT INTO PC (PCNO, IP, START, SETMIN, USED, REMAIN, MEMBER, STATUS, ADVPAY) "
            "VALUES (?, '127.0.0.2', ?, 0, 0, 0, ?, ?, ?)",
            {pcNo, start, member, status, advancePayment});
        // The highest key belongs to the row just inserted as long as keys rise and nothing else
        // adds stations in between.
        return lastKey("SELECT MAX(PCID) FROM PC");
    }

    void addUsage(const QString &pcNo, double amount, int memberFlag = 0, int paid = 0)
    {
        // The amount is stored as given and not worked out from the 30 minutes at 0.5, so a test
        // can pick whatever sum it needs.
        run("INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, RATEPERMINS, AMOUNT, PAID, ADMIN, "
            "MEMBER, MEMBERFLAG, PAUSEMIN) VALUES (?, ?, 30, 0.5, ?, ?, 'admin', 'Anonymous', ?, 0)",
            {pcNo, kuv::toDbDateTime(clock.now().addSecs(-7200)), amount, paid, memberFlag});
    }

    void addCharge(const QString &pcNo, const QString &description, double qty, double unitPrice,
                   double amount, int paid = 0)
    {
        run("INSERT INTO BILLOTHERS (PCNO, ADMIN, MEMBER, DESCRIPT, QTY, UNITPRICE, AMOUNT, START, "
            "PAID) VALUES (?, 'admin', 'Anonymous', ?, ?, ?, ?, 46369.5, ?)",
            {pcNo, description, qty, unitPrice, amount, paid});
    }

    void addPriceListEntry(const QString &description, double unitPrice)
    {
        run("INSERT INTO OTHERSDESC (DESCRIPT, UNITPRICE) VALUES (?, ?)", {description, unitPrice});
    }

    void run(const char *sql, const QVariantList &values = {})
    {
        QString error;
        // A fatal assertion leaves only this function. The calling test carries on with the
        // failure recorded unless it checks for it.
        ASSERT_TRUE(
            succeeded(kuv::runStatement(cafe.db(), QString::fromLatin1(sql), values), &error))
            << error.toStdString();
    }

    // The first column of the first row, or an invalid QVariant.
    QVariant value(const char *sql, const QVariantList &values = {})
    {
        auto query = kuv::runQuery(cafe.db(), QString::fromLatin1(sql), values);
        // A failed query and an empty result look the same to the caller, and count() turns both
        // into 0.
        if (!query || !query->next())
            return {};
        return query->value(0);
    }

    qint64 count(const char *sql, const QVariantList &values = {})
    {
        return value(sql, values).toLongLong();
    }

    qint64 lastKey(const char *sql) { return value(sql).toLongLong(); }
};
