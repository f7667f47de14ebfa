#pragma once

#include "common/money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

#include <optional>

namespace kuv {

// One line of the rate schedule (table RATESCHEDULE): a rate per hour on some days of the
// week from one time of day to another. A period whose end is not after its start runs past
// midnight into the next day; its days are the days it starts on.
struct RatePeriod {
    QList<int> days; // 1 is Monday, 7 Sunday
    QTime from;
    QTime to; // excluded
    Money rate;

    // Whether the moment's wall-clock time lies in the period.
    bool holdsAt(const QDateTime &moment) const;

    bool operator==(const RatePeriod &) const = default;
};

// The days of a period as stored in DAYS: the digits 1 to 7 in order, each once. Nothing for
// text with anything else in it or without a day.
std::optional<QList<int>> parseDays(const QString &text);
QString daysText(const QList<int> &days);

// Times of day as stored in FROMTIME and TOTIME: 'HH:MM'.
std::optional<QTime> parseTimeOfDay(const QString &text);
QString timeOfDayText(const QTime &time);

// The café's rate schedule: the first period that holds at a moment gives that minute's rate;
// outside every period the station's own rate holds. Empty, it changes nothing.
class RateSchedule
{
public:
    RateSchedule() = default;
    explicit RateSchedule(QList<RatePeriod> periods)
        : m_periods(std::move(periods))
    {
    }

    bool isEmpty() const { return m_periods.isEmpty(); }
    const QList<RatePeriod> &periods() const { return m_periods; }

    // The rate of the period in force at `moment`, by its wall-clock time in its own time
    // zone (local time for a stored START); nothing outside every period.
    std::optional<Money> rateAt(const QDateTime &moment) const;

    // The schedule of the café database in ID order. A line that cannot be read (days or
    // times not in their form) is left out and logged. Nothing with *error set when the
    // table cannot be read; an empty schedule when the database has no such table.
    // The café's own lines only: a zone's lines (RATESCHEDULE.ZONE) are read by readZone.
    static std::optional<RateSchedule> read(const QSqlDatabase &cafe, QString *error = nullptr);
    static std::optional<RateSchedule> readZone(const QSqlDatabase &cafe, qint64 zoneId,
                                                QString *error = nullptr);

private:
    static std::optional<RateSchedule> readLines(const QSqlDatabase &cafe, const QString &where,
                                                 const QVariantList &values, QString *error);

    QList<RatePeriod> m_periods;
};

} // namespace kuv
