#include "server/stations/storedmoment.h"

#include "common/numbertext.h"
#include "server/core/db/sqldialect.h"

namespace kuv {

namespace {

constexpr qint64 SECONDS_PER_DAY = 86400;
constexpr qint64 UNIX_EPOCH_JULIAN_DAY = 2440588;
constexpr qsizetype STORED_LENGTH = 19; // "yyyy-MM-dd HH:mm:ss"
// What was counted may exceed the seconds that passed by its rounding: two decimals of a
// minute, or a whole minute where a transfer carried USED over.
constexpr qint64 COUNTED_TOLERANCE_SECONDS = 60;

// The instants that the local date and time `asUtc` (its fields read as if they were UTC)
// names in `zone`. The offsets a day before and a day after are the only ones in question:
// zones change their offset at most once in two days.
StoredMoment instantsOf(const QString &text, qint64 asUtc, const LocalZone &zone)
{
    const int before = zone.offsetAt(asUtc - SECONDS_PER_DAY);
    const int after = zone.offsetAt(asUtc + SECONDS_PER_DAY);
    const qint64 byBefore = asUtc - before;
    if (before == after)
        return StoredMoment{text, byBefore, byBefore};
    const qint64 byAfter = asUtc - after;
    const bool beforeHolds = zone.offsetAt(byBefore) == before;
    const bool afterHolds = zone.offsetAt(byAfter) == after;
    if (beforeHolds && afterHolds)
        return StoredMoment{text, qMin(byBefore, byAfter), qMax(byBefore, byAfter)};
    if (afterHolds && !beforeHolds)
        return StoredMoment{text, byAfter, byAfter};
    return StoredMoment{text, byBefore, byBefore}; // the skipped hour, or the offset before
}

std::optional<StoredMoment> parseStored(const QString &text, const LocalZone &zone)
{
    if (text.size() != STORED_LENGTH || text[4] != u'-' || text[7] != u'-' || text[10] != u' '
        || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const QDate date(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    const QTime time(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const qint64 asUtc = (date.toJulianDay() - UNIX_EPOCH_JULIAN_DAY) * SECONDS_PER_DAY
                         + time.msecsSinceStartOfDay() / 1000;
    return instantsOf(text, asUtc, zone);
}

} // namespace

int LocalZone::offsetAt(qint64 instant) const
{
    if (m_zone)
        return m_zone->offsetFromUtc(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC));
    return QDateTime::fromSecsSinceEpoch(instant, Qt::LocalTime).offsetFromUtc();
}

StoredMoment StoredMoment::of(const QDateTime &when)
{
    const qint64 instant = when.toSecsSinceEpoch();
    return StoredMoment{toDbDateTime(when), instant, instant};
}

std::optional<StoredMoment> StoredMoment::read(const QVariant &stored, const LocalZone &zone)
{
    if (stored.isNull())
        return std::nullopt;
    if (stored.typeId() == QMetaType::QDateTime)
        return parseStored(toDbDateTime(stored.toDateTime()), zone);
    return parseStored(stored.toString(), zone);
}

qint64 elapsedSeconds(const StoredMoment &since, const StoredMoment &now, qint64 counted)
{
    const qint64 fromLatest = now.earliest - since.latest;
    if (!since.ambiguous())
        return fromLatest;
    const qint64 fromEarliest = now.earliest - since.earliest;
    // Time does not run backwards: the later instant is the start only if it leaves at least
    // what was already counted.
    if (fromLatest >= 0 && fromLatest >= counted - COUNTED_TOLERANCE_SECONDS)
        return fromLatest;
    return fromEarliest >= 0 ? fromEarliest : fromLatest;
}

} // namespace kuv
