#pragma once

// The lock screen window as the station's logic sees it, without a window: it keeps what it
// was last told to show, holds the member boxes a test types into, and remembers the message
// boxes shown (each closed at once).

#include "client/lockscreenview.h"
#include "client/memberloginview.h"

#include <QList>
#include <QString>

class FakeLockScreenWindow : public kuvclient::LockScreenView, public kuvclient::MemberLoginView
{
public:
    struct Message {
        QString text;
        QString title;
        bool operator==(const Message &) const = default;
    };

    // LockScreenView
    void showWindow(WindowStyle) override { windowShown = true; }
    void hideWindow() override { windowShown = false; }
    void makeTopmost() override {}
    bool loadBackground(const QString &) override { return true; }
    void playAnimation(const QString &) override {}
    void setLoginControls(kuvclient::StationActions::LoginControls visibility) override
    {
        loginControlsShown = visibility == kuvclient::StationActions::LoginControls::Shown;
    }
    void setVersionLine(const QString &) override {}
    void setWarning(const QString &text) override { warning = text; }
    void setLocalAddress(const QString &) override {}
    void setServerAddress(const QString &) override {}
    void setRequestEnabled(bool enabled) override { requestEnabled = enabled; }
    void setRequestLabel(const QString &text) override { requestLabel = text; }
    void setMinutesSet(const QString &text) override { minutesSet = text; }
    void setMinutesUsed(const QString &text) override { minutesUsed = text; }
    void setTimeStarted(const QString &) override {}
    void clearMemberUserName() override { userName.clear(); }
    void setMemberUserName(const QString &text) override { userName = text; }
    void addTrayIcon() override { trayIcon = true; }
    void removeTrayIcon() override { trayIcon = false; }
    void showMessage(const QString &text, const QString &title) override
    {
        messages.append({text, title});
    }
    void showCounterMessage(const QString &, const QString &, const QString &text) override
    {
        counterMessages.append(text);
    }
    int closeCounterMessages() override
    {
        const int closed = int(counterMessages.size());
        counterMessages.clear();
        return closed;
    }
    void setMemberLogoutOffered(bool offered) override { memberLogoutOffered = offered; }

    // MemberLoginView
    QString memberUserName() const override { return userName; }
    QString memberPassword() const override { return password; }
    QString serverAddressText() const override { return serverAddress; }
    QString requestText() const override { return request; }
    void clearMemberPassword() override { password.clear(); }
    void focusMemberUserName() override { focused = QStringLiteral("txtUsername"); }
    void focusRequest() override { focused = QStringLiteral("txtRequest"); }

    // Typed by the test.
    QString userName;
    QString password;
    QString serverAddress;
    QString request;

    // Shown by the logic.
    bool windowShown = false;
    bool loginControlsShown = false;
    bool trayIcon = false;
    bool memberLogoutOffered = false;
    bool requestEnabled = true;
    QString requestLabel;
    QString warning;
    QString minutesSet;
    QString minutesUsed;
    QString focused;
    QList<Message> messages;
    QStringList counterMessages; // those still open
};
