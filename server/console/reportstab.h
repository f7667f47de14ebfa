#pragma once

#include "server/console/consolepanel.h"

#include "server/reports/reportdefinition.h"
#include "server/core/reportfilter.h"
#include "server/reports/reportrequest.h"

#include <QMap>
#include <QWidget>

class QCalendarWidget;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kuv {

class PurgeButton;
class ReportJob;
class ReportWindow;
struct ServerContext;

// The Reports tab: the report calendar, the paid filter, the daily and the monthly report
// lists with their "View Report" buttons, and the purge of usage records. A report is viewed
// in its layout's window, one window per layout, brought forward when it is open already.
class ReportsTab : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    void applyRights(const ConsoleRights &rights, InventoryUse inventory) override;
    void tabEntered() override;
    explicit ReportsTab(ServerContext &context, QWidget *parent = nullptr);

    PaidFilter paidFilter() const;
    // Views the selected entry of a list; nothing happens while no entry is selected.
    void viewSelected(ReportPeriod period);
    // The window of a layout, once a report has been viewed in it.
    ReportWindow *reportWindow(ReportLayoutId layout) const { return m_windows.value(layout); }
    // A report is being read (by a report job, off the event loop; its progress shows with a
    // Cancel button). Viewing another report cancels it.
    bool isReading() const { return m_job != nullptr; }

private:
    QWidget *buildCalendarSide();
    QWidget *buildListSide();
    QWidget *buildList(ReportPeriod period, const QString &title, const QString &listName,
                       const QString &buttonName);
    void view(const ReportRequest &request);
    ReportWindow *windowFor(ReportLayoutId layout);

    ServerContext &m_context;
    QCalendarWidget *m_calendar = nullptr;
    QRadioButton *m_paid = nullptr;
    QRadioButton *m_notPaid = nullptr;
    QMap<ReportPeriod, QListWidget *> m_lists;
    QMap<ReportLayoutId, ReportWindow *> m_windows;
    QWidget *m_purge = nullptr;
    ReportJob *m_job = nullptr;
};

} // namespace kuv
