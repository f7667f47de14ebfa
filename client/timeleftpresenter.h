#pragma once

#include "client/lockscreen.h"
#include "client/timeleft.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class ctlReg;

namespace kuvclient {

class TimeLeftView;
class WarningVoice;

// Keeps the corner window of a station in use up to date with the station's own countdown,
// on every tick of the lock screen's `Timer1`: shown while the lock screen is down for a
// usage, gone as soon as it comes up or the usage is ended before its time (Stop, a
// transfer, a logout). Gives the 5- and 1-minute warnings while the countdown runs (spoken
// too when the registry value SpeakWarnings is 1) and lets the customer call the staff at
// most once a minute.
class TimeLeftPresenter : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1String SPEAK_WARNINGS{"SpeakWarnings"};
    static constexpr qint64 CALL_INTERVAL_SECONDS = 60;
    static inline const QString FIVE_MINUTES_LEFT = QStringLiteral("5 minutes left");
    static inline const QString ONE_MINUTE_LEFT = QStringLiteral("1 minute left");
    static inline const QString CALL_NOTED = QStringLiteral("The staff are on their way");
    static inline const QString CALL_FAILED = QStringLiteral("The counter could not be reached");
    static inline const QString TRAY_TIP = QStringLiteral("ZOP Client ");

    TimeLeftPresenter(LockScreen &lockScreen, TimeLeftView &view, const ctlReg &registry,
                      const Clock &clock, std::unique_ptr<WarningVoice> voice,
                      QObject *parent = nullptr);
    ~TimeLeftPresenter() override;

    // The tray tip's text for a reading: "Time left 0:07", "Time used 1:05", with the
    // member's name after it.
    static QString tipText(const TimeLeft &reading, const QString &member);

public Q_SLOTS:
    // One tick: the window follows the lock screen and the countdown.
    void refresh();
    // The usage now running is this member's.
    void setMember(const QString &member);
    // "Call staff" was pressed: true when the call may go now, and then no other for a minute.
    bool takeCall();
    void callNoted();
    void callFailed();

private:
    void newUsage();
    void countdownEnded(LockScreen::CountdownEnd how);
    void usageOver();
    void hide();
    void warn(TimeLeft::Warning warning);
    TimeLeft reading() const;
    bool callAllowed() const;

    LockScreen &m_lockScreen;
    TimeLeftView &m_view;
    const ctlReg &m_registry;
    const Clock &m_clock;
    std::unique_ptr<WarningVoice> m_voice;
    TimeLeftWarnings m_warnings;
    QString m_member;
    QString m_lastTip;
    std::optional<QDateTime> m_lastCall;
    bool m_shown = false;
    // A usage runs, or its time ran out and the lock has not come yet.
    bool m_usage = false;
};

} // namespace kuvclient
