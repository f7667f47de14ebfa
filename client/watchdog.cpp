/*
 * On each timeout of the lock screen's timer, compares the clock with the countdown and locks the
 * station when the time is used up or the clock has gone backwards. The countdown belongs to the
 * lock screen and is shared with it; only the last UTC offset and the gap detector are kept here.
 * Both guards switch the delayed lock on before they end the countdown.
 */
#include "client/watchdog.h"

#include "client/lockscreen.h"
#include "client/lockscreenview.h"
#include "client/openmodemarker.h"
#include "common/clock.h"
#include "common/rounding.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace kuvclient {

namespace {

Q_LOGGING_CATEGORY(lcWatchdog, "kuv.client.watchdog", QtInfoMsg)

constexpr double SECONDS_PER_MINUTE = 60.0;

using CtrlAltDelete = StationActions::CtrlAltDelete;
using DelayedLock = StationActions::DelayedLock;
using LoginControls = StationActions::LoginControls;

QString wholeMinutes(qint64 seconds)
{
    // Adding 0.0 turns a rounded -0 into 0.
    return QString::number(roundWhole(double(seconds) / SECONDS_PER_MINUTE) + 0.0, 'f', 0);
}

} // namespace

Watchdog::Watchdog(LockScreen &lockScreen, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_lockScreen(lockScreen)
    , m_clock(clock)
{
    connect(&m_lockScreen.watchdogTimer(), &QTimer::timeout, this, &Watchdog::tick);
}

void Watchdog::tick()
{
    // The gap is noted first, while a countdown that ran out during it is still running and can be
    // named in the log line.
    noteGap();
    keepCountdown();
    watchClock();
}

void Watchdog::noteGap()
{
    const std::optional<qint64> gap = m_gap.tick();
    if (!gap)
        return;
    const ClientCountdown &countdown = m_lockScreen.countdown();
    QString line = QStringLiteral("the station program did not run for %1 s (stopped?)").arg(*gap / 1000);
    if (countdown.isRunning()) {
        // Held at 0 when the gap outlasted the countdown: 600 s long with 700 s elapsed logs 0,
        // not -100.
        line += QStringLiteral("; the countdown counts that time: %1 s left")
                    .arg(qMax<qint64>(0, countdown.lengthSeconds() - countdown.elapsedSeconds()));
    }
    qCInfo(lcWatchdog).noquote() << line;
}

void Watchdog::keepCountdown()
{
    ClientCountdown &countdown = m_lockScreen.countdown();
    if (!countdown.isRunning())
        return;
    // Read once, before endCountdown(), so the minutes shown at the end are still those of the
    // countdown that just finished.
    const qint64 elapsed = countdown.elapsedSeconds();
    if (elapsed >= countdown.lengthSeconds()) {
        qCInfo(lcWatchdog) << "countdown over after" << elapsed << "seconds";
        m_lockScreen.switchDelayedLock(DelayedLock::On);
        m_lockScreen.endCountdown();
        m_lockScreen.FreezeAllWindow();
        m_lockScreen.DisableCtrlAltDelete(CtrlAltDelete::Blocked);
        if (openMode()) {
            m_lockScreen.ShowLockScreen();
            m_lockScreen.ShowLoginControls(LoginControls::Shown);
        }
    }
    m_lockScreen.view().setMinutesUsed(wholeMinutes(elapsed));
}

void Watchdog::watchClock()
{
    ClientCountdown &countdown = m_lockScreen.countdown();
    QDateTime now = m_clock.now();
    // Milliseconds are cut off and whole seconds compared, so a moment within the reference second
    // is not taken for a clock set back. With a reference of 12:00:05, a reading of 12:00:05.700
    // passes and 12:00:04.900 locks.
    now = now.addMSecs(-now.time().msec());
    // Instants, not local readings: a time-zone or daylight-saving change moves the local time
    // of day back by an hour while the clock itself goes on.
    noteZoneChange(now);
    if (now.toSecsSinceEpoch() >= countdown.referenceTime().toSecsSinceEpoch())
        return;
    qCInfo(lcWatchdog) << "clock set back behind" << countdown.referenceTime().toString(Qt::ISODate);
    m_lockScreen.switchDelayedLock(DelayedLock::On);
    m_lockScreen.endCountdown();
    m_lockScreen.ShowLockScreen();
    m_lockScreen.view().setWarning(LockScreen::CLOCK_WARNING);
    // While the old reference time lay ahead of the clock, each further tick would lock the
    // station again.
    countdown.resetReferenceTime();
}

void Watchdog::noteZoneChange(const QDateTime &now)
{
    const int offset = now.offsetFromUtc();
    // The first tick has no earlier offset to compare with and just records one. A later move from
    // 3600 to 7200 is logged once, as the new offset is then stored.
    if (m_utcOffset && *m_utcOffset != offset) {
        qCInfo(lcWatchdog).noquote() << "local time moved from UTC offset" << *m_utcOffset << "s to"
                                     << offset
                                     << "s (time zone or daylight saving); the clock was not set back";
    }
    m_utcOffset = offset;
}

bool Watchdog::openMode() const
{
    return OpenModeMarker::markedIn(m_lockScreen.programFolder());
}

} // namespace kuvclient
