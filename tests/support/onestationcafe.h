#pragma once

// A café of one station, PC01 at 127.0.0.9, for tests that run the server program on a
// clock of their own and drive the station from the web console: the tick every second, no
// minimum charge, the server kept on the loopback.

#include "common/ports.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/globalvariables.h"
#include "support/loopbackserver.h"
#include "support/tempcafe.h"
#include "support/webconsolepost.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

// The moment `iso` names, read as UTC.
inline QDateTime utcMoment(const char *iso)
{
    QDateTime when = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    when.setTimeZone(QTimeZone::utc());
    return when;
}

class OneStationCafe : public TempCafe
{
public:
    // PC01 stopped with `setMin` minutes set.
    void prepare(double setMin)
    {
        for (const auto &[id, value] : {std::pair{QStringLiteral("TIMERINTERVAL"), QStringLiteral("1000")},
                                        std::pair{QStringLiteral("MINIMUM_%_RATEPERHR"), QStringLiteral("0")}})
            ASSERT_TRUE(kuv::GlobalVariables::write(db(), id, value));
        exec(QStringLiteral("INSERT INTO PC (PCNO, IP, STATUS, SETMIN) VALUES ('PC01', '127.0.0.9', 'STOP', ?)"),
             {setMin});
        keepServerOnLoopback(folder());
        ASSERT_TRUE(appendToVarIni("ALLOWEDHOSTS=127.0.0.1\n"));
    }

    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        QString error;
        ASSERT_TRUE(succeeded(kuv::runStatement(db(), sql, values), &error)) << error.toStdString();
    }

    // The web console's station page, logged in by password, acting on PC01 at `ratePerHour`.
    static QString onStation(const QString &button, double ratePerHour)
    {
        return webConsolePost(QHostAddress(LOOPBACK_SERVER_IP), port(PortId::Web),
                              {{QStringLiteral("WEBUSERNAME"), QStringLiteral("admin")},
                               {QStringLiteral("WEBPASSWORD"), ADMIN_PASSWORD},
                               {QStringLiteral("ACTION"), QStringLiteral("1")},
                               {QStringLiteral("PCNO"), QStringLiteral("PC01")},
                               {QStringLiteral("RHPC01"), QString::number(ratePerHour)},
                               {QStringLiteral("SUBMIT"), button}});
    }

    // PC01's `column`.
    QVariant station(const char *column) const
    {
        auto query = kuv::runQuery(db(), QStringLiteral("SELECT %1 FROM PC WHERE PCNO = 'PC01'").arg(QLatin1String(column)));
        return query && query->next() ? query->value(0) : QVariant();
    }

    // The café's one usage record has these minutes and this amount.
    void expectOneUsageRecord(double usedMinutes, double amount) const
    {
        auto records = kuv::runQuery(db(), QStringLiteral("SELECT USEDMINS, AMOUNT FROM ACCOUNTING"));
        ASSERT_TRUE(records && records->next());
        EXPECT_DOUBLE_EQ(records->value(0).toDouble(), usedMinutes);
        EXPECT_DOUBLE_EQ(records->value(1).toDouble(), amount);
        EXPECT_FALSE(records->next());
    }
};
