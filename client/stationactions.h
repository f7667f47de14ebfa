#pragma once

#include "common/protocolmessage.h"

#include <QDate>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTime>

namespace kuvclient {

// What the command handler asks of the station: the lock screen's operations and the
// shell's power, name, clock and window operations. The lock screen (Form1) implements it
// over the shell layer; tests implement it with a recorder. Every operation reports
// nothing back: a failed shell call is ignored, as the station has nobody to tell.
class StationActions
{
public:
    enum class CtrlAltDelete { Allowed, Blocked };
    enum class LoginControls { Hidden, Shown };
    enum class DelayedLock { Off, On };

    virtual ~StationActions() = default;

    // --- Lock screen -------------------------------------------------------------------

    // Locks the station: unfreezes, and when the lock screen is down puts it up (tray icon
    // removed, all windows minimised, task bar hidden, topmost). Always refreshes the server
    // address box from the last command's sender, enables "Send Request" and resets its label.
    virtual void ShowLockScreen() = 0;

    // Station in use: unfreezes, and when the lock screen is up takes it down (task bar
    // shown, tray icon added).
    virtual void HideLockScreen() = 0;

    // Disables every other window while the station is in use; does nothing while locked.
    virtual void FreezeAllWindow() = 0;
    virtual void UnfreezeAllWindow() = 0;

    // Blocks (or allows again) Ctrl-Alt-Del and task switching.
    virtual void DisableCtrlAltDelete(CtrlAltDelete state) = 0;

    // The ten login controls of the lock screen.
    virtual void ShowLoginControls(LoginControls visibility) = 0;

    // Starts the client countdown anew; `minutes` is the text as received (its leading
    // number counts, anything else is 0).
    virtual void StartCountdown(const QString &minutes) = 0;

    // Ends the client countdown: the countdown start becomes empty.
    virtual void endCountdown() = 0;

    // The Delayed lock: 60 seconds after it is switched on, the lock screen and the login
    // controls come up; switching it off cancels a pending one.
    virtual void switchDelayedLock(DelayedLock state) = 0;

    // Empties the member user name box `txtUsername`.
    virtual void clearMemberUserName() = 0;

    // A member's or ticket's usage taken up (RESUME): `txtUsername` holds their name, so the
    // tray's "Member Logout" logs them out, as after their own login.
    virtual void showMemberLogout(const QString &member) = 0;

    // The address that the command socket last received a command from; ShowLockScreen
    // puts it into `txtServerIp`.
    virtual void setCommandRemoteAddress(const QHostAddress &sender) = 0;

    // Shows a message from the counter above everything, the lock screen included, until the
    // customer dismisses it; a further message stacks under it.
    virtual void showCounterMessage(const ProtocolMessage &message) = 0;

    // Waits this many seconds while the program goes on handling its events (so a datagram
    // or a timer tick may run inside the wait).
    virtual void Delay(int seconds) = 0;

    // --- Shell -------------------------------------------------------------------------

    virtual void shutDown() = 0;
    virtual void restart() = 0;
    virtual void SetComputerName(const QString &name) = 0;
    virtual void setSystemDate(const QDate &date) = 0;
    virtual void setSystemTime(const QTime &time) = 0;

    // The titles of the running programs' top-level windows, in the shell's order; the same
    // title may appear more than once.
    virtual QStringList runningWindowTitles() = 0;

    // Asks the top-level window whose title is exactly `title` to close; no such window:
    // nothing happens.
    virtual void closeWindowByTitle(const QString &title) = 0;
};

} // namespace kuvclient
