/*
 * Loads rate periods from the database and finds the one that applies at a moment. read and
 * readZone differ in the rows they select; both go through readLines, which turns each row's text
 * into a RatePeriod with parseDays and parseTimeOfDay. rateAt then asks the periods in list order
 * through holdsAt, without going back to the database.
 */
#include "server/stations/rateschedule.h"

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/stations/stationslog.h"

#include <QSqlQuery>

#include <algorithm>

namespace kuv {

namespace {

const QString TIME_FORMAT = QStringLiteral("HH:mm");

// Wraps round the week, so the day before Monday (1) is Sunday (7).
int dayBefore(int day)
{
    return day == 1 ? 7 : day - 1;
}

} // namespace

bool RatePeriod::holdsAt(const QDateTime &moment) const
{
    const QTime time = moment.time();
    const int day = moment.date().dayOfWeek();
    // Equal times fall through to the case below and cover 24 hours. With days 5 and 22:00 to
    // 02:00, Friday 23:00 holds by its own day, Saturday 01:00 holds because dayBefore(6) is 5,
    // and Saturday 02:00 is out.
    if (from < to)
        return days.contains(day) && time >= from && time < to;
    // Past midnight: the evening of a listed day, or the morning after one.
    return (days.contains(day) && time >= from) || (days.contains(dayBefore(day)) && time < to);
}

std::optional<QList<int>> parseDays(const QString &text)
{
    QList<int> days;
    for (const QChar c : text.trimmed()) {
        // digitValue gives -1 for a character that is no digit, so the range check refuses letters
        // and inner spaces too.
        const int day = c.digitValue();
        if (day < 1 || day > 7 || days.contains(day))
            return std::nullopt;
        days.append(day);
    }
    if (days.isEmpty())
        return std::nullopt;
    // Digits may be typed in any order: "531" gives 1, 3, 5, which daysText writes as "135".
    std::sort(days.begin(), days.end());
    return days;
}

QString daysText(const QList<int> &days)
{
    QString text;
    for (const int day : days)
        text += QString::number(day);
    return text;
}

std::optional<QTime> parseTimeOfDay(const QString &text)
{
    const QTime time = QTime::fromString(text.trimmed(), TIME_FORMAT);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString timeOfDayText(const QTime &time)
{
    return time.toString(TIME_FORMAT);
}

std::optional<Money> RateSchedule::rateAt(const QDateTime &moment) const
{
    // Where periods overlap, the earlier one in the list wins, so for a schedule read from the
    // table the lower ID decides.
    for (const RatePeriod &period : m_periods) {
        if (period.holdsAt(moment))
            return period.rate;
    }
    return std::nullopt;
}

std::optional<RateSchedule> RateSchedule::read(const QSqlDatabase &cafe, QString *error)
{
    // A database from before zones has only the café's lines.
    if (!columnExists(cafe, QStringLiteral("RATESCHEDULE"), QStringLiteral("ZONE")))
        return readLines(cafe, QString(), {}, error);
    return readLines(cafe, QStringLiteral("WHERE ZONE IS NULL OR ZONE = 0 "), {}, error);
}

std::optional<RateSchedule> RateSchedule::readZone(const QSqlDatabase &cafe, qint64 zoneId, QString *error)
{
    return readLines(cafe, QStringLiteral("WHERE ZONE = ? "), {zoneId}, error);
}

std::optional<RateSchedule> RateSchedule::readLines(const QSqlDatabase &cafe, const QString &where,
                                                    const QVariantList &values, QString *error)
{
    if (!tableExists(cafe, QStringLiteral("RATESCHEDULE")))
        return RateSchedule();
    // `where` is either empty or a whole clause ending in a space, since ORDER BY is joined
    // directly to it.
    auto query = runQuery(cafe,
                          QStringLiteral("SELECT DAYS, FROMTIME, TOTIME, RATE FROM RATESCHEDULE ")
                              + where + QStringLiteral("ORDER BY ID"),
                          values);
    if (!succeeded(query, error))
        return std::nullopt;
    QList<RatePeriod> periods;
    while (query->next()) {
        const auto days = parseDays(query->value(0).toString());
        const auto from = parseTimeOfDay(query->value(1).toString());
        const auto to = parseTimeOfDay(query->value(2).toString());
        if (!days || !from || !to) {
            qCWarning(lcStations) << "rate schedule line left out:" << query->value(0).toString()
                                  << query->value(1).toString() << query->value(2).toString();
            continue;
        }
        periods.append(RatePeriod{*days, *from, *to,
                                  Money::fromDouble(query->value(3).toDouble()).value_or(Money())});
    }
    return RateSchedule(periods);
}

} // namespace kuv
