#pragma once

#include "server/people/adminlogin.h"
#include "server/core/consolerights.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSystemTrayIcon;

namespace kuv {

// The login window: the only way to the console. While nobody is logged in the program
// shows just its tray icon (tip "KUV SERVER"); a double click or the menu's "Open Window"
// brings this window up. Where the desktop has no tray, trayiconme() shows the window
// instead, so the console can always be reached.
//
// The password is checked off the event loop, so the console goes on meanwhile; the signals
// follow once the check is back. The console connects loginSucceeded (show itself, apply the
// rights), loginAttempted
// (every attempt, matched or not: the view and the user label follow the typed name) and
// shutdownRequested (end the program at once: "&Shutdown", "Shutdown Server", closing
// this window).
class frmlogin : public QMainWindow
{
    Q_OBJECT
public:
    static inline const QString TRAY_TIP = QStringLiteral("KUV SERVER");

    explicit frmlogin(AdminLogin &login, QWidget *parent = nullptr);

    // The caption of lblOwner: the organisation the machine is registered to.
    void setOwnerCaption(const QString &owner);

    // The user name box; the console puts "SYSTEM" in it when the administrator logs out.
    void setUserName(const QString &userName);
    QString userName() const;

    // Puts the tray icon in place and hides this window; without a tray, shows the window.
    void trayiconme();

    QMenu *fileMenu() const { return m_fileMenu; }
    bool trayIconShown() const;

public Q_SLOTS:
    void login();
    // Removes the tray icon and shows this window.
    void openWindow();

Q_SIGNALS:
    void loginSucceeded(const QString &userName, const ConsoleRights &rights);
    void loginAttempted(const LoginResult &result);
    void shutdownRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void attempted(const LoginResult &result);
    QWidget *buildForm();
    void buildMenu();
    void showTrayIcon();
    void removeTrayIcon();

    AdminLogin &m_login;
    QLabel *m_lblRefused = nullptr;
    QLabel *m_lblOwner = nullptr;
    QLineEdit *m_txtUserName = nullptr;
    QLineEdit *m_txtPassword = nullptr;
    QPushButton *m_cmdLogin = nullptr;
    QMenu *m_fileMenu = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
};

} // namespace kuv
