#pragma once

// Income of a small café over two years, for the report and purge tests: stations PC1 to
// PC3 (PC3 never used), administrators admin, jose (never worked) and maria, and usage
// records, other charges and cash records that are paid and unpaid, of members and walk-in
// customers, on the report day 15 July 2026, on other days of that month, on 15 July 2025
// and in June and August. Every amount is different, so a row is known by its amount.

#include "server/core/dateserial.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace income {

inline QDateTime at(const char *text)
{
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

struct UsageRecord {
    const char *pcNo;
    const char *start;
    double usedMins;
    double ratePerHour;
    double amount;
    bool paid;
    const char *admin;
    const char *member; // "Anonymous" for a walk-in customer
    double freeMin = 0;
    double pauseMin = 0;
};

struct OtherCharge {
    const char *pcNo;
    const char *admin;
    const char *member;
    const char *description;
    const char *start;
    double amount;
    bool paid;
};

struct CashRecord {
    const char *start;
    const char *pcNo;
    const char *admin;
    double totalAmount;
    double cashReceived;
    double change;
};

inline void run(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QString error;
    ASSERT_TRUE(succeeded(kuv::runStatement(db, sql, values), &error)) << error.toStdString();
}

inline void addStation(const QSqlDatabase &db, const QString &pcNo, const QString &ip)
{
    run(db, QStringLiteral("INSERT INTO PC (PCNO, IP, MEMBER) VALUES (?, ?, ?)"),
        {pcNo, ip, QString()});
}

inline void addAdministrator(const QSqlDatabase &db, const QString &userName)
{
    run(db, QStringLiteral("INSERT INTO USERS (USERNAME, PASSWORD) VALUES (?, ?)"),
        {userName, QStringLiteral("not-used")});
}

inline void add(const QSqlDatabase &db, const UsageRecord &r)
{
    const QString member = QLatin1String(r.member);
    const int memberFlag = member == QLatin1String("Anonymous") ? 0 : 1;
    run(db,
        QStringLiteral("INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, RATEPERMINS, RATEPERHOUR, "
                       "AMOUNT, PAID, ADMIN, MEMBER, MEMBERFLAG, FREEMIN, PAUSEMIN) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QLatin1String(r.pcNo), kuv::toDbDateTime(at(r.start)), r.usedMins, r.ratePerHour / 60.0,
         r.ratePerHour, r.amount, r.paid ? 1 : 0, QLatin1String(r.admin), member, memberFlag,
         r.freeMin, r.pauseMin});
}

inline void add(const QSqlDatabase &db, const OtherCharge &c)
{
    run(db,
        QStringLiteral("INSERT INTO BILLOTHERS (PCNO, ADMIN, MEMBER, DESCRIPT, QTY, UNITPRICE, "
                       "AMOUNT, START, PAID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QLatin1String(c.pcNo), QLatin1String(c.admin), QLatin1String(c.member),
         QLatin1String(c.description), 1, c.amount, c.amount, kuv::toDateSerial(at(c.start)),
         c.paid ? 1 : 0});
}

inline void add(const QSqlDatabase &db, const CashRecord &c)
{
    run(db,
        QStringLiteral("INSERT INTO CASH (START, PCNO, ADMIN, TOTALAMT, CASHRECV, CHANGE) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        {kuv::toDbDateTime(at(c.start)), QLatin1String(c.pcNo), QLatin1String(c.admin),
         c.totalAmount, c.cashReceived, c.change});
}

// The usage records in the order they were written (ACCOUNTING.ID 1 to 13).
inline const UsageRecord USAGE_RECORDS[] = {
    {"PC1", "2026-07-15 09:00:00", 60, 20, 20.00, true, "admin", "Anonymous"},
    {"PC2", "2026-07-15 10:30:00", 45, 20, 15.25, false, "maria", "Anonymous", 5, 0},
    {"PC1", "2026-07-15 08:15:00", 30, 20, 10.50, true, "maria", "juan"},
    {"PC2", "2026-07-15 13:00:00", 90, 30, 45.75, true, "maria", "Anonymous", 0, 12.5},
    {"PC1", "2025-07-15 09:00:00", 60, 20, 21.00, true, "admin", "Anonymous"},
    {"PC2", "2026-07-03 11:00:00", 120, 20, 40.00, true, "admin", "Anonymous"},
    {"PC1", "2026-06-15 09:00:00", 60, 20, 22.00, true, "admin", "Anonymous"},
    // Written by the tick while nobody was logged in, on a station since removed.
    {"PC9", "2026-07-15 17:00:00", 30, 20, 9.50, false, "SYSTEM", "Anonymous"},
    {"PC2", "2026-07-15 23:59:59", 15, 20, 5.10, false, "maria", "pedro"},
    {"PC1", "2026-07-16 00:00:00", 21, 20, 7.00, false, "admin", "Anonymous"},
    {"PC3", "2025-07-20 14:00:00", 90, 20, 30.00, true, "admin", "Anonymous"},
    {"PC1", "2026-07-31 23:00:00", 37, 20, 12.35, false, "admin", "Anonymous"},
    {"PC2", "2026-08-01 00:00:00", 24, 20, 8.00, true, "admin", "Anonymous"},
};

inline const OtherCharge OTHER_CHARGES[] = {
    {"PC1", "admin", "Anonymous", "Printing", "2026-07-15 09:30:00", 6.00, true},
    {"PC2", "maria", "juan", "Soda", "2026-07-15 12:00:00", 25.00, false},
    {"PC2", "maria", "Anonymous", "Scanning", "2025-07-15 10:00:00", 11.00, true},
    {"PC1", "maria", "Anonymous", "CD burning", "2026-07-02 15:00:00", 35.00, true},
    {"PC3", "admin", "Anonymous", "Printing", "2026-07-15 23:59:30", 4.50, true},
};

inline const CashRecord CASH_RECORDS[] = {
    {"2026-07-15 09:05:00", "PC1", "admin", 26.00, 50.00, 24.00},
    {"2026-07-15 13:10:00", "PC2", "maria", 45.75, 100.00, 54.25},
    {"2025-07-15 09:10:00", "PC1", "admin", 21.00, 21.00, 0.00},
    {"2026-07-15 08:20:00", "PC1", "maria", 10.50, 20.00, 9.50},
};

inline void fill(const QSqlDatabase &db)
{
    // The new café database holds "admin" already.
    for (const char *pcNo : {"PC1", "PC2", "PC3"})
        addStation(db, QLatin1String(pcNo), QStringLiteral("127.0.0.1"));
    for (const char *userName : {"maria", "jose"})
        addAdministrator(db, QLatin1String(userName));
    for (const UsageRecord &r : USAGE_RECORDS)
        add(db, r);
    for (const OtherCharge &c : OTHER_CHARGES)
        add(db, c);
    for (const CashRecord &c : CASH_RECORDS)
        add(db, c);
}

// A busy Saturday, 18 July 2026, 8 AM to 10 PM: ten stations (PC09 and PC10 at the gaming
// rate), two shifts of administrators, walk-in customers and members, some free and paused
// minutes, and the last usages of the night not paid yet.
inline const QDate BUSY_DAY(2026, 7, 18);

inline void fillBusyDay(const QSqlDatabase &db)
{
    static const int SESSION_MINUTES[] = {60, 45, 120, 30, 90, 15, 75, 180, 40, 65, 25};
    static const int GAP_MINUTES[] = {5, 20, 10, 45, 0, 15, 30};
    static const char *const MEMBERS[] = {"juan", "pedro", "ana.reyes"};
    const QDateTime opening(BUSY_DAY, QTime(8, 0));
    const QDateTime closing(BUSY_DAY, QTime(22, 0));

    addAdministrator(db, QStringLiteral("maria"));
    for (int station = 1; station <= 10; ++station) {
        const QString pcNo = QStringLiteral("PC%1").arg(station, 2, 10, QLatin1Char('0'));
        addStation(db, pcNo, QStringLiteral("127.0.0.%1").arg(station + 10));
        const double rate = station >= 9 ? 30 : 20;
        QDateTime start = opening.addSecs(60 * (station * 7 % 25));
        for (int i = 0; start < closing; ++i) {
            const int minutes = SESSION_MINUTES[(station * 3 + i) % std::size(SESSION_MINUTES)];
            const bool member = (station + i) % 5 == 0;
            const double freeMin = (station + 2 * i) % 7 == 0 ? 10 : 0;
            const double pauseMin = (station * i) % 9 == 4 ? 7.5 : 0;
            const double charged = std::max(0.0, minutes - freeMin);
            const QString startText = kuv::toDbDateTime(start);
            const QByteArray startBytes = startText.toLatin1();
            const QByteArray pcBytes = pcNo.toLatin1();
            UsageRecord r{pcBytes.constData(), startBytes.constData(), charged, rate,
                          std::round(charged * rate / 60.0 * 100.0) / 100.0,
                          start.time() < QTime(21, 0) || station % 3 != 0,
                          start.time() < QTime(15, 0) ? "admin" : "maria",
                          member ? MEMBERS[(station + i) % std::size(MEMBERS)] : "Anonymous",
                          freeMin, pauseMin};
            add(db, r);
            start = start.addSecs(60 * (minutes + GAP_MINUTES[(station + i) % std::size(GAP_MINUTES)]));
        }
    }
}

} // namespace income
