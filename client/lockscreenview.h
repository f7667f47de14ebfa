#pragma once

#include "client/stationactions.h"

#include <QString>

namespace kuvclient {

// What the lock screen's logic asks of its window (Form1): show and hide it, fill its
// labels and boxes, the tray icon and message boxes. Tests give a recording view.
class LockScreenView
{
public:
    // Normal mode covers the screen and holds the input; open mode is an ordinary
    // topmost window.
    enum class WindowStyle { CoverScreen, Ordinary };

    virtual ~LockScreenView() = default;

    virtual void showWindow(WindowStyle style) = 0;
    virtual void hideWindow() = 0;
    // MakeTopmost.
    virtual void makeTopmost() = 0;

    // `Image1` stretched over the screen; false when the file cannot be read as a picture.
    virtual bool loadBackground(const QString &path) = 0;
    // `ShockwaveFlash1`: plays the animation when the file is one Qt can play; otherwise
    // shows nothing.
    virtual void playAnimation(const QString &path) = 0;

    // The ten login controls.
    virtual void setLoginControls(StationActions::LoginControls visibility) = 0;

    virtual void setVersionLine(const QString &text) = 0;       // lblSoftwareName
    virtual void setWarning(const QString &text) = 0;           // Label10
    virtual void setLocalAddress(const QString &text) = 0;      // lblLocalHost
    virtual void setServerAddress(const QString &text) = 0;     // txtServerIp
    virtual void setRequestEnabled(bool enabled) = 0;           // cmdRequest
    virtual void setRequestLabel(const QString &text) = 0;      // lblRequest
    virtual void setMinutesSet(const QString &text) = 0;        // Label4
    virtual void setMinutesUsed(const QString &text) = 0;       // lblMinutesPass
    virtual void setTimeStarted(const QString &text) = 0;       // lblTimeStarted
    virtual void clearMemberUserName() = 0;                     // txtUsername
    virtual void setMemberUserName(const QString &text) = 0;    // txtUsername

    virtual void addTrayIcon() = 0;
    virtual void removeTrayIcon() = 0;

    // A message from the counter in the window "Message from the counter", above everything
    // until its "OK" is pressed; `text` is shown as plain text. Returns at once.
    virtual void showCounterMessage(const QString &sender, const QString &time,
                                    const QString &text) = 0;
    // Takes every message from the counter away; how many there were.
    virtual int closeCounterMessages() = 0;

    // Whether the tray's "Member Logout" (or the corner button standing in for it) is
    // offered: only while a member's or ticket's usage runs.
    virtual void setMemberLogoutOffered(bool offered) = 0;

    // A message box with an OK button; returns when it is closed.
    virtual void showMessage(const QString &text, const QString &title) = 0;
};

} // namespace kuvclient
