/*
 * Reads the station's row, refuses an idle or already paused one, and writes the pause as a single
 * update. The tick stays paused from the read to the return, so the row checked is not changed by
 * a tick before it is written. The context's tick and clock must be set, while its log may be
 * null.
 */
#include "server/stations/pausestation.h"

#include "common/clock.h"
#include "server/core/activitylog.h"
#include "server/core/servercontext.h"
#include "server/core/ticktimer.h"
#include "server/stations/pausespans.h"
#include "server/stations/pctable.h"
#include "server/stations/stationslog.h"
#include "server/stations/stationstatus.h"

namespace kuv {

PauseOutcome PauseStation(ServerContext &context, qint64 stationId)
{
    TickPause pause(*context.tick);
    const Result<PcRow> station = PcTable::read(context.cafe, stationId);
    if (!station) {
        qCWarning(lcStations) << "pause: station not read:" << station.error();
        return PauseOutcome::Failed;
    }
    // A pause on an idle station would be carried into its next usage and charged off it.
    if (!station->inUse())
        return PauseOutcome::NotInUse;
    // Setting PAUSEDT again would lose the time since the old value that PAUSEMIN does not hold
    // yet.
    if (station->paused())
        return PauseOutcome::AlreadyPaused;
    const QDateTime now = context.clock->now();
    // One `now` for both columns keeps the counted pause and its span in the log starting
    // together.
    const PcFields paused{{PcColumn::PAUSEDT, pcDateTimeValue(now)},
                          {PcColumn::PAUSES, PauseSpans::begun(station->pauses, now)},
                          {PcColumn::STATUS, StationStatus::PAUSE}};
    if (const Result<void> written = PcTable::update(context.cafe, stationId, paused); !written) {
        qCWarning(lcStations) << "pause: station not written:" << written.error();
        return PauseOutcome::Failed;
    }
    if (context.log)
        context.log->LogWindow(QStringLiteral("Pause -> ") + station->pcNo);
    return PauseOutcome::Paused;
}

} // namespace kuv
