#include "server/console/reportstab.h"

#include "common/clock.h"
#include "server/console/purgebutton.h"
#include "server/console/reportjobprogress.h"
#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/reports/reportjob.h"
#include "server/reports/reportmaking.h"
#include "server/console/reportwindow.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kuv {

ReportsTab::ReportsTab(ServerContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("ReportsTab"));
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(buildCalendarSide());
    layout->addWidget(buildListSide(), 1);
}

QWidget *ReportsTab::buildCalendarSide()
{
    auto *side = new QWidget(this);
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);

    m_calendar = new QCalendarWidget(side);
    m_calendar->setObjectName(QStringLiteral("RptCalendar"));
    m_calendar->setSelectedDate(m_context.clock->now().date());
    layout->addWidget(m_calendar);

    auto *paidBox = new QGroupBox(side);
    auto *paidLayout = new QHBoxLayout(paidBox);
    m_paid = new QRadioButton(QStringLiteral("Paid "), paidBox);
    m_paid->setObjectName(QStringLiteral("optPaid"));
    m_notPaid = new QRadioButton(QStringLiteral("Not Paid"), paidBox);
    m_notPaid->setObjectName(QStringLiteral("OptNotPaid"));
    auto *all = new QRadioButton(QStringLiteral("All"), paidBox);
    all->setObjectName(QStringLiteral("OptAll"));
    // A report opens on all of the day's income; "Not Paid" alone left the paid sales out.
    all->setChecked(true);
    for (QRadioButton *option : {m_paid, m_notPaid, all})
        paidLayout->addWidget(option);
    layout->addWidget(paidBox);

    // Until somebody logs in as the chief administrator, nobody may purge.
    auto *purge = new PurgeButton(m_context, [this] { return m_calendar->selectedDate(); }, side);
    purge->setEnabled(false);
    m_purge = purge;
    layout->addWidget(purge);
    layout->addStretch();
    return side;
}

QWidget *ReportsTab::buildListSide()
{
    auto *side = new QWidget(this);
    auto *layout = new QHBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildList(ReportPeriod::Daily, QStringLiteral("Daily Report"),
                                QStringLiteral("lstDailyReport"), QStringLiteral("cmdViewPrtDaily")));
    layout->addWidget(buildList(ReportPeriod::Monthly, QStringLiteral("Monthly Report"),
                                QStringLiteral("lstMonthlyReport"),
                                QStringLiteral("cmdViewPrtMonthly")));
    return side;
}

// Builds one list with its button and registers the list under its period, which is how
// viewSelected() finds it again. A second call for the same period would replace the first list in
// the map.
QWidget *ReportsTab::buildList(ReportPeriod period, const QString &title, const QString &listName,
                               const QString &buttonName)
{
    auto *box = new QGroupBox(title, this);
    auto *layout = new QVBoxLayout(box);
    auto *list = new QListWidget(box);
    list->setObjectName(listName);
    list->addItems(reportNames(period));
    auto *view = new QPushButton(QStringLiteral("View Report"), box);
    view->setObjectName(buttonName);
    layout->addWidget(list);
    layout->addWidget(view);
    m_lists.insert(period, list);

    connect(view, &QPushButton::clicked, this, [this, period] { viewSelected(period); });
    // A double click takes the same path as the button, including the check for a selected entry.
    connect(list, &QListWidget::itemDoubleClicked, this, [this, period] { viewSelected(period); });
    return box;
}

PaidFilter ReportsTab::paidFilter() const
{
    if (m_paid->isChecked())
        return PaidFilter::Paid;
    if (m_notPaid->isChecked())
        return PaidFilter::NotPaid;
    return PaidFilter::All;
}

void ReportsTab::viewSelected(ReportPeriod period)
{
    const QListWidget *list = m_lists.value(period);
    const QListWidgetItem *item = list->currentItem();
    // A list can have a current item that is not selected, so having a current item alone is not
    // enough.
    if (!item || !item->isSelected())
        return;
    // The row counts from 0 in the order of reportNames(period), so the third entry is sent as 2.
    // Sorting or filtering the list widget would break that match.
    const auto request = reportRequest(period, list->row(item), paidFilter(),
                                       m_calendar->selectedDate(), QLocale());
    // A choice that yields no request is dropped without a message.
    if (request)
        view(*request);
}

void ReportsTab::view(const ReportRequest &request)
{
    if (m_job)
        m_job->cancel();
    auto content = std::make_shared<std::optional<ReportContent>>();
    m_job = new ReportJob(
        m_context.cafe,
        [request, content](const QSqlDatabase &db, ReportProgress &progress) {
            QString error;
            *content = readReportContent(db, request, &error, &progress);
            return content->has_value() ? QString() : error;
        },
        this);
    m_job->setObjectName(request.caption);
    ReportJob *job = m_job;
    connect(job, &ReportJob::finished, this,
            [this, job, request, content](ReportJob::Outcome outcome, const QString &error) {
                job->deleteLater();
                if (job != m_job)
                    return; // replaced by a later report
                m_job = nullptr;
                if (outcome == ReportJob::Outcome::Failed)
                    m_context.prompter->tell(QStringLiteral("The report could not be read: ") + error,
                                             request.caption, Prompter::Icon::Critical);
                if (outcome == ReportJob::Outcome::Done)
                    windowFor(request.layout)
                        ->showReport(request.caption, std::make_shared<const ReportContent>(std::move(**content)));
            });
    showReportJobProgress(*job, request.caption, QStringLiteral("Reading the report..."), this);
    job->start();
}

// The map gives null for a layout not viewed yet, and the window is then made as a child of the
// tab. Closing a ReportWindow only hides it, so the stored pointer stays valid; deleting it on
// close would leave a dangling entry here.
ReportWindow *ReportsTab::windowFor(ReportLayoutId layout)
{
    ReportWindow *window = m_windows.value(layout);
    if (!window) {
        window = new ReportWindow(reportDefinition(layout).layoutName, *m_context.prompter, this);
        m_windows.insert(layout, window);
    }
    return window;
}

void ReportsTab::applyRights(const ConsoleRights &rights, InventoryUse)
{
    m_purge->setEnabled(rights.isChief());
}

// Puts the calendar back to today by the context's clock, which drops a date picked earlier and
// moves a long-running console on to the new day.
void ReportsTab::tabEntered()
{
    m_calendar->setSelectedDate(m_context.clock->now().date());
}

} // namespace kuv
