/*
 * Tests write PC rows through addStation() or addStationInUse(), and the PCID these return is the
 * key station() reads the row back with. The helpers share the one cafe.db() of the base fixture.
 * Times written by when() come from the hand-moved clock, so a row already stored keeps its old
 * time when the clock moves on. SQL failures are non-fatal expectations: the test is marked failed
 * but runs on.
 */
#pragma once

// A console with station operations on a temporary café database: the clock moves by hand,
// commands to stations are recorded, and rows are set up and read back with plain SQL.

#include "server/core/db/sqlrunner.h"
#include "server/core/globalvariables.h"
#include "server/stations/pcrow.h"
#include "server/stations/pctable.h"
#include "server/stations/stationoperations.h"
#include "support/consolefixture.h"
#include "support/qtprinters.h"
#include "support/recordingstationsender.h"

#include <QSqlRecord>
#include <QVariantMap>

#include <algorithm>

#include <gtest/gtest.h>

struct StationFixture : ConsoleFixture {
    static inline const QDateTime TEN_O_CLOCK{QDate(2026, 12, 13), QTime(10, 0, 0)};

    StationFixture()
        : sender(status, tick)
        , operations(context, sender)
    {
        // The members are already built when this body runs, so the ten o'clock time holds for the
        // test itself, not for their constructors.
        clock.setNow(TEN_O_CLOCK);
        announcer.setSoundOn(true);
    }

    // Adds a station row with the given columns set; the rest stay as the table's defaults.
    qint64 addStation(const QString &pcNo, const QString &ip, const kuv::PcFields &fields = {})
    {
        // The three lists grow in step because values are bound by position: one extra MEMBER
        // field gives (PCNO,IP,MEMBER) VALUES (?,?,?). Column names go into the SQL text as they
        // are.
        QStringList columns{QStringLiteral("PCNO"), QStringLiteral("IP")};
        QStringList marks{QStringLiteral("?"), QStringLiteral("?")};
        QVariantList values{pcNo, ip};
        for (const kuv::PcField &field : fields) {
            columns.append(field.column);
            marks.append(QStringLiteral("?"));
            values.append(field.value);
        }
        QString error;
        const QString sql = QStringLiteral("INSERT INTO PC (%1) VALUES (%2)")
                                .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        EXPECT_TRUE(succeeded(kuv::runStatement(cafe.db(), sql, values), &error))
            << error.toStdString();
        // Takes the highest PCID as the new row's, which holds while ids grow. An empty table
        // gives NULL, which becomes 0 as a failed query does.
        auto id = kuv::runQuery(cafe.db(), QStringLiteral("SELECT MAX(PCID) FROM PC"));
        return id && id->next() ? id->value(0).toLongLong() : 0;
    }

    // A station in use since `minutesAgo` minutes before now, as the tick left it.
    qint64 addStationInUse(const QString &pcNo, double minutesAgo, const kuv::PcFields &fields)
    {
        // Defaults the caller may override; 2.5 minutes ago at 10:00:00 is -150 seconds, stored as
        // 09:57:30.
        kuv::PcFields all{{kuv::PcColumn::START, when(-minutesAgo * 60)},
                     {kuv::PcColumn::STATUS, QStringLiteral("STARTED")},
                     {kuv::PcColumn::MEMBER, QStringLiteral("Anonymous")},
                     {kuv::PcColumn::MEMBERFLAG, 0}};
        for (const kuv::PcField &field : fields) {
            // Replacing a default in place keeps each column once in the INSERT; a column repeated
            // in `fields` takes its last value.
            auto same = std::find_if(all.begin(), all.end(), [&](const kuv::PcField &f) {
                return f.column == field.column;
            });
            if (same == all.end())
                all.append(field);
            else
                same->value = field.value;
        }
        return addStation(pcNo, QStringLiteral("127.0.0.5"), all);
    }

    // Now moved by `seconds`, as the table stores it.
    QString when(double seconds) const
    {
        // The cast drops fractions of a second towards zero.
        return clock.now().addSecs(qint64(seconds)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // The row as stored, column by column.
    QVariantMap station(qint64 id) const { return rowOf(QStringLiteral("SELECT * FROM PC WHERE PCID = ?"), {id}); }

    QList<QVariantMap> usageRecords() const
    {
        return rowsOf(QStringLiteral("SELECT * FROM ACCOUNTING ORDER BY ID"), {});
    }

    QVariantMap rowOf(const QString &sql, const QVariantList &values) const
    {
        const QList<QVariantMap> rows = rowsOf(sql, values);
        // No match gives an empty map, so looking up a column then yields an invalid QVariant.
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }

    QList<QVariantMap> rowsOf(const QString &sql, const QVariantList &values) const
    {
        auto query = kuv::runQuery(cafe.db(), sql, values);
        // The message is evaluated only on failure, so error() is not called on a good query; the
        // loop tests the query again because the expectation does not return.
        EXPECT_TRUE(query) << query.error().toStdString();
        QList<QVariantMap> rows;
        while (query && query->next()) {
            QVariantMap row;
            const QSqlRecord record = query->record();
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i).toUpper(), query->value(i));
            rows.append(row);
        }
        return rows;
    }

    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        QString error;
        EXPECT_TRUE(succeeded(kuv::runStatement(cafe.db(), sql, values), &error))
            << error.toStdString();
    }

    void setVariable(const QString &id, const QString &value) const
    {
        EXPECT_TRUE(kuv::GlobalVariables::write(cafe.db(), id, value));
    }

    // The activity log's messages, oldest first.
    QStringList logMessages() const
    {
        QStringList messages;
        // Prepending reverses entries(), so oldest first relies on the log listing its newest
        // entry first.
        for (const kuv::ActivityLog::Entry &entry : log.entries())
            messages.prepend(entry.message);
        return messages;
    }

    kuv::ConsoleInputs inputs(const QString &minutesBox = QStringLiteral("0"),
                              kuv::MinuteKind kind = kuv::MinuteKind::Additional) const
    {
        kuv::ConsoleInputs in;
        in.minutesBox = minutesBox;
        in.minuteKind = kind;
        in.userName = QStringLiteral("maria");
        return in;
    }

    // Must stay declared before operations, which receives it at construction: members are built
    // in declaration order.
    RecordingStationSender sender;
    kuv::StationOperations operations;
};
