#pragma once

#include "server/core/consolerights.h"

#include <QList>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QStatusBar;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace kuv {

class ClientLoginTab;
class DatabaseConfigTab;
class GlobalVariablesPanel;
struct ServerContext;

// The tabs of the console, by index.
enum class ConsoleTab {
    ClientLogin = 0,
    Billing,
    Administration,
    DatabaseConfiguration,
    Reports,
    ClientUtilities,
    About,
    LogWindow,
    // The members' own tab, after the eight of old so that theirs keep their numbers.
    Members,
};

// The server console: every operator control in nine tabs, the activity log, the status
// bar, the large clock and the announcer's switches. It shows what the server's services
// hold and hands the operator's choices to them.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(ServerContext &context, QWidget *parent = nullptr);

    QWidget *tab(ConsoleTab which) const;
    // Puts a panel on a tab, above the tab's closing stretch if it has one. A ConsolePanel
    // follows the logins' rights and the entries into its tab from then on.
    void addPanel(ConsoleTab which, QWidget *panel);
    // Tells every panel what a login grants.
    void applyRights(const ConsoleRights &rights, InventoryUse inventory);
    DatabaseConfigTab *databaseConfigTab() const { return m_databaseConfig; }
    ClientLoginTab *clientLoginTab() const { return m_clientLogin; }

    void setProgramCaption(const QString &caption);
    void setOwnerCaption(const QString &owner);
    void setUserName(const QString &userName);
    // The slider and its label for a tick interval read at start-up.
    void showTickInterval(int intervalMs);
    void showSoundSwitch(bool on);
    // Puts the window where it was left (the registry's "ConsoleGeometry"), or at its
    // preferred size cut to the screen's free area; called before each showing.
    void placeOnScreen();
    // The same within the given free area of a screen: the whole window, its frame, its
    // buttons and its status bar, lies inside it.
    void placeWithin(const QRect &screenArea);

Q_SIGNALS:
    // The administrator pressed "Log &Out": the console is hidden (to the tray, or to the
    // login window where there is no tray), and that logs him out. Minimising the window
    // only minimises it.
    void logoutRequested();
    void closeRequested();

protected:
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window manager's frame around the console, or room for one where it has none yet.
    QMargins frameMargins() const;

    QWidget *buildHeader();
    QWidget *buildButtonRow();
    void buildTabs();
    QWidget *buildAdministrationTab();
    QWidget *buildAboutTab();
    QWidget *buildLogTab();
    void connectServices();
    void onSliderMoved(int seconds);
    void onSoundToggled(bool on);
    void showClock();
    void openHelp();
    void rememberPlace();
    void switchTab(int step);
    void follow(ConsoleTab which, QWidget *panel);
    void tellTabEntered(int index);

    ServerContext &m_context;
    QTabWidget *m_tabs = nullptr;
    DatabaseConfigTab *m_databaseConfig = nullptr;
    ClientLoginTab *m_clientLogin = nullptr;
    GlobalVariablesPanel *m_globalVariables = nullptr;
    QTreeWidget *m_log = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_largeTime = nullptr;
    QLabel *m_userName = nullptr;
    QLabel *m_programCaption = nullptr;
    QLabel *m_ownerCaption = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_sliderLabel = nullptr;
    QCheckBox *m_sound = nullptr;
    QTimer *m_clockTimer = nullptr;
    bool m_showingTickInterval = false;
    struct PlacedPanel {
        ConsoleTab tab;
        QPointer<QWidget> widget;
    };
    QList<PlacedPanel> m_panels;
};

} // namespace kuv
