/*
 * Checks the operator's right first, then reads the table and asks for the placeholder with the
 * tick paused. PcTable::addPlaceholder() returns the same kind of key for a new and an existing
 * row, so the outcome is told from the rows read beforehand.
 */
#include "server/stations/newclient.h"

#include "server/core/ticktimer.h"
#include "server/stations/pctable.h"
#include "server/stations/stationslog.h"

#include <algorithm>

namespace kuv {

namespace {

const QString CHIEF_ADMINISTRATOR = QStringLiteral("admin");

bool mayAddStations(const QString &userName, GridCursor cursor)
{
    return userName.trimmed().toLower() == CHIEF_ADMINISTRATOR || cursor == GridCursor::AtEnd;
}

} // namespace

AddStationResult AddStation(const QSqlDatabase &cafe, TickTimer &tick, const QString &userName,
                            GridCursor cursor)
{
    if (!mayAddStations(userName, cursor))
        return {AddStationOutcome::NotAllowed, std::nullopt};
    TickPause pause(tick);
    const Result<QList<PcRow>> before = PcTable::readAll(cafe, PcOrder::ByPcNo);
    // A failed read is passed on as the placeholder's failure, so one check covers both steps.
    const Result<qint64> placeholder = before ? PcTable::addPlaceholder(cafe) : failureOf(before);
    if (!placeholder) {
        qCWarning(lcStations) << "new client: no station added:" << placeholder.error();
        return {AddStationOutcome::Failed, std::nullopt};
    }
    // With keys 1, 2 and 5 read before, a returned 5 was there already and a returned 6 is new.
    const bool existed = std::any_of(before->cbegin(), before->cend(),
                                     [&](const PcRow &row) { return row.id == *placeholder; });
    return {existed ? AddStationOutcome::PlaceholderExists : AddStationOutcome::Added, *placeholder};
}

} // namespace kuv
