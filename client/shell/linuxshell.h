#pragma once

#include "stationshell.h"

#include <memory>

namespace kuvclient {

class SystemControl;
class X11Desktop;

// The station shell of a Linux desktop: the window operations on the X server the
// application shows its windows on, power, name and clock through a SystemControl.
// Where the application has no X server (the offscreen platform, Wayland), the window
// operations do nothing and say so once on standard error.
class LinuxShell : public StationShell
{
public:
    explicit LinuxShell(SystemControl &system);
    ~LinuxShell() override;

    // The X desktop in use, or null.
    X11Desktop *desktop() const { return m_desktop.get(); }

    void coverScreen(QWindow *window) override;
    void releaseScreen(QWindow *window) override;
    void raiseToTop(QWindow *window) override;
    void holdDialog(QWindow *dialog) override;
    void releaseDialog() override;
    void whenInputWithheld(std::function<void()> handler) override;
    void hideTaskBar() override;
    void showTaskBar() override;
    void setTaskSwitching(TaskSwitching state) override;
    void minimizeAllWindows() override;
    void freezeAllWindows() override;
    void unfreezeAllWindows() override;
    QStringList topLevelWindowTitles() override;
    bool closeWindowByTitle(const QString &title) override;
    QList<qint64> windowProcesses() override;
    void closeAllWindows() override;
    void emptySelections() override;
    void shutDown() override;
    void restart() override;
    QString computerName() override;
    void setComputerName(const QString &name) override;
    void setDate(const QDate &date) override;
    void setTime(const QTime &time) override;

private:
    // The desktop, or null after telling (once) that there is none.
    X11Desktop *x11();

    SystemControl &m_system;
    std::unique_ptr<X11Desktop> m_desktop;
    bool m_toldNoDesktop = false;
};

} // namespace kuvclient
