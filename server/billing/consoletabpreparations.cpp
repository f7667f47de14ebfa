/*
 * Refreshes a console page whenever its tab becomes the current one. The tab widget's signal
 * drives prepare, which turns the index into a page and runs the step for it. Widgets are looked
 * up by object name on each call, and one that is absent or of another type is skipped. The server
 * address and the connection count come from callables that are used only when set.
 */
#include "server/billing/consoletabpreparations.h"

#include "common/clock.h"
#include "server/billing/billingtab.h"
#include "server/billing/chargedescriptions.h"
#include "server/core/frmmain.h"
#include "server/core/servercontext.h"
#include "server/people/administratorsview.h"
#include "server/stations/pctable.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

namespace {

// A null widget is allowed: qobject_cast then gives null and nothing is shown, so callers can pass
// a lookup result unchecked.
void showText(QWidget *widget, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(widget))
        line->setText(text);
}

} // namespace

// The billing tab is the parent, so this object is deleted together with it; the console, the
// descriptions and the context must outlive it.
ConsoleTabPreparations::ConsoleTabPreparations(QWidget &console, QTabWidget &tabs,
                                               BillingTab &billing,
                                               ChargeDescriptions &descriptions,
                                               ServerContext &context)
    : QObject(&billing)
    , m_console(console)
    , m_billing(billing)
    , m_descriptions(descriptions)
    , m_context(context)
{
    setObjectName(QStringLiteral("ConsoleTabPreparations"));
    // The signal comes only when the current tab changes, so the page showing at this moment is
    // not prepared until it is selected again.
    connect(&tabs, &QTabWidget::currentChanged, this, &ConsoleTabPreparations::prepare);
}

void ConsoleTabPreparations::prepare(int tabIndex)
{
    // The index is cast directly, so the order of the tabs must match the values of ConsoleTab; an
    // index without a case does nothing.
    switch (ConsoleTab(tabIndex)) {
    case ConsoleTab::Billing:
        m_billing.open();
        break;
    case ConsoleTab::Administration:
        prepareAdministration();
        break;
    case ConsoleTab::DatabaseConfiguration:
        prepareDatabaseConfiguration();
        break;
    case ConsoleTab::ClientUtilities:
        prepareClientUtilities();
        break;
    case ConsoleTab::Reports:
        prepareReports();
        break;
    default:
        break;
    }
}

void ConsoleTabPreparations::prepareAdministration()
{
    if (auto *grid = m_console.findChild<QAbstractItemView *>(QStringLiteral("grdUsersGrid"))) {
        auto *administrators = qobject_cast<AdministratorsView *>(grid->model());
        // The cast gives null when the grid shows another model, and an empty list has no row 0 to
        // select.
        if (administrators && administrators->rowCount() > 0)
            administrators->setCurrentRow(0);
        grid->viewport()->update();
    }
    // Picks up entries changed since the last read; if the read fails, the old ones stay.
    m_descriptions.requery();
    if (m_serverAddress)
        showText(m_console.findChild<QWidget *>(QStringLiteral("TxtServerIP")), m_serverAddress());
}

void ConsoleTabPreparations::prepareDatabaseConfiguration()
{
    if (m_connectionCount)
        showText(m_console.findChild<QWidget *>(QStringLiteral("Label15")),
                 QString::number(m_connectionCount()) + CONNECTED_CLIENTS_SUFFIX);
    if (auto *members = m_console.findChild<QComboBox *>(QStringLiteral("DataComboMember"))) {
        members->setCurrentIndex(-1);
        // Has an effect only on an editable box; for a fixed list the index of -1 alone clears the
        // choice.
        members->setEditText(QString());
    }
}

void ConsoleTabPreparations::prepareClientUtilities()
{
    const std::optional<qint64> station = m_billing.selectedStation();
    // Having no selected station is turned into a failure, so the single test below covers that
    // and a failed read. In both cases the label keeps its old text, while the program list is
    // still emptied.
    const Result<PcRow> row = station ? PcTable::read(m_context.cafe, *station) : Failure{};
    if (row)
        showText(m_console.findChild<QWidget *>(QStringLiteral("lblMiscHostName")), row->pcNo);
    if (auto *running = m_console.findChild<QListWidget *>(QStringLiteral("lstProgramRunning")))
        running->clear();
}

void ConsoleTabPreparations::prepareReports()
{
    const QDateTime now = m_context.clock->now();
    QWidget *calendar = m_console.findChild<QWidget *>(QStringLiteral("RptCalendar"));
    // The widget may be a calendar, which takes the date alone, or a date and time field, which
    // takes the time as well.
    if (auto *month = qobject_cast<QCalendarWidget *>(calendar))
        month->setSelectedDate(now.date());
    else if (auto *edit = qobject_cast<QDateTimeEdit *>(calendar))
        edit->setDateTime(now);
}
