#pragma once

#include "client/lockscreenview.h"

#include <QList>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMovie;
class QPushButton;
class QSystemTrayIcon;

namespace kuvclient {

class CounterMessagesWindow;
class StationShell;

// The lock screen: the station program's one window. While the station is locked it covers
// the screen with the background picture, the optional animation, the station's address
// and, when allowed, the login controls; while the station is in use it is hidden and the
// tray icon offers "Member Logout" to a member's or ticket's usage. The controls carry the
// names the café's documentation uses (txtUsername, cmdLogin, ...). What the buttons do is
// decided elsewhere: the window only reports the clicks.
class Form1 : public QWidget, public LockScreenView
{
    Q_OBJECT
public:
    explicit Form1(StationShell &shell, QWidget *parent = nullptr);
    ~Form1() override;

    QString memberUserName() const;
    QString memberPassword() const;
    QString serverAddressText() const;
    QString requestText() const;
    // Shows the station's server in the server box for good: the box can no longer be typed
    // into, nor filled with a command's sender.
    void fixServerAddress(const QString &text);
    // The tray icon's tip (and the stand-in corner button's).
    void setTrayTip(const QString &text);
    // The window of the counter's messages, once one came.
    CounterMessagesWindow *counterMessages() const { return m_counterMessages; }

    // LockScreenView
    void showWindow(WindowStyle style) override;
    void hideWindow() override;
    void makeTopmost() override;
    bool loadBackground(const QString &path) override;
    void playAnimation(const QString &path) override;
    void setLoginControls(StationActions::LoginControls visibility) override;
    void setVersionLine(const QString &text) override;
    void setWarning(const QString &text) override;
    void setLocalAddress(const QString &text) override;
    void setServerAddress(const QString &text) override;
    void setRequestEnabled(bool enabled) override;
    void setRequestLabel(const QString &text) override;
    void setMinutesSet(const QString &text) override;
    void setMinutesUsed(const QString &text) override;
    void setTimeStarted(const QString &text) override;
    void clearMemberUserName() override;
    void setMemberUserName(const QString &text) override;
    void addTrayIcon() override;
    void removeTrayIcon() override;
    void showMessage(const QString &text, const QString &title) override;
    void showCounterMessage(const QString &sender, const QString &time,
                            const QString &text) override;
    int closeCounterMessages() override;
    void setMemberLogoutOffered(bool offered) override;

Q_SIGNALS:
    void loginClicked();
    void requestClicked();
    void restartClicked();
    void shutdownClicked();
    void memberLogoutTriggered();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The station program has no way to end itself from its window.
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *label(const char *name, const QString &text);
    QLineEdit *textBox(const char *name);
    QPushButton *button(const char *name, const QString &text);
    QFrame *line(const char *name);
    void buildTrayIcon();
    // The corner button stands in for the tray icon's logout, while one is offered.
    void followLogoutCorner();
    void showLogoutCorner();
    void placeLoginFrame();
    void placeAnimation();
    void applyStyle(WindowStyle style);
    bool coversScreen() const;
    // Over the lock, the counter's messages are the lock window's held dialog.
    void holdCounterMessages();
    void releaseCounterMessages();

    StationShell &m_shell;
    WindowStyle m_style = WindowStyle::CoverScreen;
    bool m_styled = false;

    QLabel *m_image1;
    QLabel *m_shockwaveFlash1;
    QMovie *m_movie = nullptr;
    QLabel *m_lblSoftwareName;
    QLabel *m_label10;
    QFrame *m_shape1;
    QList<QFrame *> m_lines; // LineT, LineB, LineL, LineR
    QLabel *m_label1;
    QLabel *m_lblLocalHost;
    QLabel *m_label9;
    QLineEdit *m_txtServerIp;
    QLabel *m_label6;
    QLineEdit *m_txtUsername;
    QLabel *m_label8;
    QLineEdit *m_txtPassword;
    QPushButton *m_cmdLogin;
    QPushButton *m_cmdRestart;
    QPushButton *m_cmdShutdown;
    QLabel *m_lblRequest;
    QLineEdit *m_txtRequest;
    QPushButton *m_cmdRequest;
    QLabel *m_label5;
    QLabel *m_label4;
    QLabel *m_label3;
    QLabel *m_lblMinutesPass;
    QLabel *m_label2;
    QLabel *m_lblTimeStarted;
    QMenu *m_mnuFileMenu;
    QAction *m_mnuLogout;
    QSystemTrayIcon *m_picture1;
    // Where the desktop has no notification area, a small window in the corner of the
    // screen stands in for the tray icon, so a member can always log out.
    QWidget *m_logoutCorner = nullptr;
    QPushButton *m_logoutCornerButton = nullptr;
    bool m_trayShown = false;
    bool m_logoutOffered = false;
    CounterMessagesWindow *m_counterMessages = nullptr;
    bool m_holdingMessages = false;
};

} // namespace kuvclient
