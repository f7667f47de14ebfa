#include "client/timeleftpresenter.h"

#include "client/customerprograms.h"
#include "client/lockscreen.h"
#include "client/timeleftview.h"
#include "client/warningvoice.h"
#include "common/clock.h"
#include "common/ctlreg.h"

#include <QLoggingCategory>

namespace kuvclient {

namespace {

Q_LOGGING_CATEGORY(lcTimeLeft, "kuv.client.timeleft", QtInfoMsg)

} // namespace

TimeLeftPresenter::TimeLeftPresenter(LockScreen &lockScreen, TimeLeftView &view,
                                     const ctlReg &registry, const Clock &clock,
                                     std::unique_ptr<WarningVoice> voice, QObject *parent)
    : QObject(parent)
    , m_lockScreen(lockScreen)
    , m_view(view)
    , m_registry(registry)
    , m_clock(clock)
    , m_voice(std::move(voice))
{
    connect(&m_lockScreen.watchdogTimer(), &QTimer::timeout, this, &TimeLeftPresenter::refresh);
    // Emitted as the lock comes up, before it is up: the window goes at once.
    connect(&m_lockScreen, &LockScreen::lockCameUp, this, &TimeLeftPresenter::usageOver);
    connect(&m_lockScreen, &LockScreen::countdownStarted, this, &TimeLeftPresenter::newUsage);
    connect(&m_lockScreen, &LockScreen::countdownEnded, this, &TimeLeftPresenter::countdownEnded);
}

TimeLeftPresenter::~TimeLeftPresenter() = default;

QString TimeLeftPresenter::tipText(const TimeLeft &reading, const QString &member)
{
    QString tip = (reading.kind == TimeLeft::Kind::Used ? QStringLiteral("Time used ")
                                                        : QStringLiteral("Time left "))
        + reading.clock;
    if (!member.isEmpty())
        tip += QStringLiteral(" - ") + member;
    return tip;
}

void TimeLeftPresenter::newUsage()
{
    m_member.clear();
    m_warnings.reset();
    m_usage = true;
    refresh();
}

void TimeLeftPresenter::countdownEnded(LockScreen::CountdownEnd how)
{
    // Stop, a transfer or a logout is no time running out: the window goes at once, without
    // a warning or a red 0:00. Time that ran out shows 0:00 until the lock comes.
    if (how == LockScreen::CountdownEnd::EndedEarly)
        m_usage = false;
    refresh();
}

void TimeLeftPresenter::usageOver()
{
    m_usage = false;
    hide();
}

void TimeLeftPresenter::setMember(const QString &member)
{
    m_member = member;
    refresh();
}

TimeLeft TimeLeftPresenter::reading() const
{
    const ClientCountdown &countdown = m_lockScreen.countdown();
    // A countdown that has stopped reads 0:00 at the OneMinute level, which next() drops if that
    // warning was already given.
    if (countdown.isRunning())
        return TimeLeft::of(countdown.lengthSeconds(), countdown.elapsedSeconds());
    // The countdown is over; the lock comes up shortly.
    return TimeLeft::of(0, 0);
}

void TimeLeftPresenter::refresh()
{
    // Only the lock screen's own "down" during a usage shows it: not the lock, not open mode,
    // not the pause of a REFRESH.
    if (m_lockScreen.lockState() != LockScreen::LockState::Hide || !m_usage) {
        hide();
        return;
    }
    const TimeLeft now = reading();
    const QString tip = tipText(now, m_member);
    // The journal follows the window minute by minute (a dry run shows the station this way).
    if (!m_shown || tip != m_lastTip)
        qCInfo(lcTimeLeft).noquote() << "window:" << tip;
    m_lastTip = tip;
    m_view.showTime(now, m_member);
    m_view.setTrayTip(tip);
    m_view.setCallEnabled(callAllowed());
    m_shown = true;
    // The warnings tell a customer still at work how long is left.
    if (m_lockScreen.countdown().isRunning())
        warn(m_warnings.next(now));
}

void TimeLeftPresenter::hide()
{
    if (!m_shown)
        return;
    qCInfo(lcTimeLeft) << "window: gone";
    m_view.hideTime();
    m_view.setTrayTip(TRAY_TIP);
    m_shown = false;
}

void TimeLeftPresenter::warn(TimeLeft::Warning warning)
{
    if (warning == TimeLeft::Warning::None)
        return;
    const QString text = warning == TimeLeft::Warning::OneMinute ? ONE_MINUTE_LEFT : FIVE_MINUTES_LEFT;
    qCInfo(lcTimeLeft).noquote() << "warning:" << text;
    m_view.showNotice(text);
    const std::optional<qint32> speak = m_registry.fGetLong(
        ctlReg::HKEY_LOCAL_MACHINE, CustomerPrograms::SETTINGS_KEY, SPEAK_WARNINGS);
    // A missing value compares unequal to 1, so speech stays off unless the registry turns it on.
    if (speak == 1)
        m_voice->say(text);
}

bool TimeLeftPresenter::callAllowed() const
{
    // With a call at 12:00:00, 12:00:59 gives 59 and is refused, 12:01:00 gives 60 and is allowed.
    return !m_lastCall
        || m_lastCall->secsTo(m_clock.now()) >= CALL_INTERVAL_SECONDS
        // A clock set back does not keep the button off for good.
        || m_lastCall->secsTo(m_clock.now()) < 0;
}

bool TimeLeftPresenter::takeCall()
{
    if (!callAllowed())
        return false;
    // Stamped before the call's outcome is known, so a second press is refused meanwhile;
    // callFailed() takes the stamp back.
    m_lastCall = m_clock.now();
    m_view.setCallEnabled(false);
    return true;
}

void TimeLeftPresenter::callNoted()
{
    qCInfo(lcTimeLeft) << "call noted by the server";
    m_view.showNotice(CALL_NOTED);
}

void TimeLeftPresenter::callFailed()
{
    // Has to be cleared, or the next tick would disable the button again for the rest of the
    // minute.
    m_lastCall.reset();
    m_view.showNotice(CALL_FAILED);
    m_view.setCallEnabled(true);
}

} // namespace kuvclient
