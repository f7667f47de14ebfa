#pragma once

#include "client/shell/stationshell.h"

#include <QStringList>

// A shell for tests: does nothing to the machine, writes down every operation in the order
// it was asked for ("hideTaskBar", "setComputerName PC-07", ...) and keeps the state the
// operations would leave behind (covered, frozen, the windows' titles, the name).
class RecordingShell : public kuvclient::StationShell
{
public:
    void coverScreen(QWindow *window) override;
    void releaseScreen(QWindow *window) override;
    void raiseToTop(QWindow *window) override;
    void holdDialog(QWindow *dialog) override;
    void releaseDialog() override;
    void hideTaskBar() override;
    void showTaskBar() override;
    void setTaskSwitching(TaskSwitching state) override;
    void minimizeAllWindows() override;
    void freezeAllWindows() override;
    void unfreezeAllWindows() override;
    QStringList topLevelWindowTitles() override;
    bool closeWindowByTitle(const QString &title) override;
    void shutDown() override;
    void restart() override;
    QString computerName() override;
    void setComputerName(const QString &name) override;
    void setDate(const QDate &date) override;
    void setTime(const QTime &time) override;

    // What was asked, oldest first.
    QStringList calls;
    // The titles topLevelWindowTitles reports; closeWindowByTitle removes one.
    QStringList windowTitles;
    QString name = QStringLiteral("STATION");
    bool covered = false;
    bool frozen = false;
    bool taskBarVisible = true;
    TaskSwitching taskSwitching = TaskSwitching::Allowed;
};
