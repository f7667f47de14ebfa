#pragma once

#include "client/clientcountdown.h"
#include "client/delayedlocktimer.h"
#include "client/stationactions.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

class Clock;
class ctlReg;

namespace kuvclient {

class LockScreenView;
class StationShell;

// The logic of the lock screen (Form1): whether the station is locked, the freeze, the
// client countdown, the delayed lock, the preparation at start-up and the autorun entries.
// It carries out what the command handler asks (StationActions) through its window
// (LockScreenView) and the shell of the machine (StationShell).
class LockScreen : public QObject, public StationActions
{
    Q_OBJECT
public:
    // The lock-screen state: "SHOW", "HIDE", or none in open mode.
    enum class LockState { None, Show, Hide };
    // The freeze state: "ON", "OFF", or none in open mode.
    enum class FreezeState { None, Off, On };
    // How a countdown ended: its time ran out, or a LOCK, a logout or a clock set back
    // ended it before.
    enum class CountdownEnd { TimeRanOut, EndedEarly };

    // Files of the program folder.
    static constexpr QLatin1String BACKGROUND_FILE{"bg.jpg"};
    static constexpr QLatin1String ANIMATION_FILE{"flash.swf"};

    static constexpr QLatin1String REQUEST_LABEL{"Request Minutes :"};
    static constexpr QLatin1String CLOCK_WARNING{
        "WARNING!! System date has been changed pls call Administrator"};
    static constexpr int WATCHDOG_INTERVAL_MS = 800;
    static constexpr QLatin1String MESSAGE_WINDOW_TITLE{"Message from the counter"};

    LockScreen(LockScreenView &view, StationShell &shell, const Clock &clock, ctlReg &registry,
               QString programFolder, QObject *parent = nullptr);

    // The preparation when the window is loaded: background, autorun entries, warning
    // line, login controls, animation, and the mode (open or locked). A background that
    // cannot be read or an autorun entry that cannot be written is reported, and the
    // preparation goes on without it, so the station still locks and unlocks.
    void prepare();

    // The last step of the start-up: the window comes up, covering the screen in normal
    // mode, as an ordinary topmost window in open mode.
    void showAtStartUp();

    // "Kuvalon Version 1 Build" followed by the version numbers run together.
    static QString versionLine(int major, int minor, int revision);

    LockState lockState() const { return m_lockState; }
    FreezeState freezeState() const { return m_freezeState; }
    bool isOpenMode() const { return m_openMode; }
    QString programFolder() const { return m_programFolder; }

    ClientCountdown &countdown() { return m_countdown; }
    DelayedLockTimer &delayedLock() { return m_delayedLock; }
    // `Timer1`, 800 ms, running from start-up: the countdown and clock watchdog tick.
    QTimer &watchdogTimer() { return m_timer1; }
    LockScreenView &view() { return m_view; }

    // StationActions
    void ShowLockScreen() override;
    void HideLockScreen() override;
    void FreezeAllWindow() override;
    void UnfreezeAllWindow() override;
    void DisableCtrlAltDelete(CtrlAltDelete state) override;
    void ShowLoginControls(LoginControls visibility) override;
    void StartCountdown(const QString &minutes) override;
    void endCountdown() override;
    void switchDelayedLock(DelayedLock state) override;
    void clearMemberUserName() override;
    void showMemberLogout(const QString &member) override;
    // A member's login was accepted: the usage running is theirs, and the tray offers their
    // logout.
    void offerMemberLogout();
    void setCommandRemoteAddress(const QHostAddress &sender) override;
    void showCounterMessage(const ProtocolMessage &message) override;
    void Delay(int seconds) override;
    // Also cmdShutdown and cmdRestart: at once, without a question.
    void shutDown() override;
    void restart() override;
    void SetComputerName(const QString &name) override;
    void setSystemDate(const QDate &date) override;
    void setSystemTime(const QTime &time) override;
    QStringList runningWindowTitles() override;
    void closeWindowByTitle(const QString &title) override;

Q_SIGNALS:
    // The lock came up over an open station: a usage has ended.
    void lockCameUp();
    // A countdown began: a new usage, anonymous until a member login says whose.
    void countdownStarted();
    // The countdown ended.
    void countdownEnded(kuvclient::LockScreen::CountdownEnd how);
    // A usage taken up is this member's or ticket's (showMemberLogout).
    void memberLogoutShown(const QString &member);
    // What the station shows changed: locked or not, frozen or not, a countdown begun or ended.
    void stateChanged();

private:
    QString inProgramFolder(QLatin1String fileName) const;
    bool registerAutorun();
    void delayedLockDue();
    // What belonged to the usage that ended goes: the counter's messages to that customer
    // and the offer of a member's logout.
    void clearUsage();

    LockScreenView &m_view;
    StationShell &m_shell;
    ctlReg &m_registry;
    const Clock &m_clock;
    QString m_programFolder;
    bool m_openMode = false;
    LockState m_lockState = LockState::None;
    FreezeState m_freezeState = FreezeState::None;
    ClientCountdown m_countdown;
    DelayedLockTimer m_delayedLock;
    QTimer m_timer1;
    QHostAddress m_commandRemote;
};

} // namespace kuvclient
