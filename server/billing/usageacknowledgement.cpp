#include "server/billing/usageacknowledgement.h"

#include "server/core/servercontext.h"
#include "server/core/ticktimer.h"
#include "server/stations/pctable.h"
#include "server/stations/stationstatus.h"

namespace kuv {

bool acknowledgeFinishedUsage(ServerContext &context, qint64 stationId, QString *error)
{
    const Result<PcRow> row = PcTable::read(context.cafe, stationId);
    // The read must have succeeded before row-> is used; an unsuitable status returns false as
    // well.
    if (!succeeded(row, error) || (row->status != StationStatus::TIMES_UP && row->status != StationStatus::STOP))
        return false;
    // A station row is written: no tick may walk the table meanwhile.
    TickPause pause(*context.tick);
    return succeeded(PcTable::update(context.cafe, stationId, {{PcColumn::STATUS, StationStatus::OPEN}}),
                     error);
}

} // namespace kuv
