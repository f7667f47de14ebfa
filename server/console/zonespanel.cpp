/*
 * Shows the zones in a grid beside a form that changes them, with the database as the only lasting
 * state. Adding a zone or placing a station writes first and then calls refresh, which rebuilds
 * the grid and both combo boxes from what was stored. Waking works from the selected grid row,
 * while the income report is computed afresh at each click. Failures reach the user through tell
 * and end the action.
 */
#include "server/console/zonespanel.h"

#include "common/clock.h"
#include "server/comms/stationwaker.h"
#include "server/console/formbesidegrid.h"
#include "server/console/reportwindow.h"
#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/reports/zoneincome.h"
#include "server/stations/pctable.h"
#include "server/stations/zones.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

namespace kuv {

namespace {

const QString TITLE = QStringLiteral("Zones");
const QString NONE = QStringLiteral("(no zone)");

template<typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Walks the whole map because it is keyed by station, not by zone. A hash has no fixed order, so
// the names are sorted to keep the cell's text the same between refreshes. The ", " separator is
// also what wakeZone splits on; change both together.
QString stationsOf(const QHash<QString, QString> &zoneOf, const QString &zone)
{
    QStringList stations;
    for (auto it = zoneOf.constBegin(); it != zoneOf.constEnd(); ++it) {
        if (it.value() == zone)
            stations.append(it.key());
    }
    stations.sort();
    return stations.join(QStringLiteral(", "));
}

} // namespace

// The waker may be null; wakeZone then does nothing. The context is kept by reference and must
// outlive the panel.
ZonesPanel::ZonesPanel(ServerContext &context, StationWaker *waker, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_waker(waker)
{
    setObjectName(QStringLiteral("ZonesPanel"));
    m_grid = named(new QTableWidget(0, 3, this), "grdZones");
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Zone"), QStringLiteral("Rate/Hour"), QStringLiteral("Stations")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_name = named(new QLineEdit(this), "txtZoneName");
    m_rate = named(new QLineEdit(this), "txtZoneRate");
    m_station = named(new QComboBox(this), "cboZoneStation");
    m_zone = named(new QComboBox(this), "cboZone");
    auto *add = named(new QPushButton(QStringLiteral("Add Zone"), this), "cmdAddZone");
    auto *place = named(new QPushButton(QStringLiteral("Put in Zone"), this), "cmdPutInZone");
    auto *wake = named(new QPushButton(QStringLiteral("Wake Zone"), this), "cmdWakeZone");
    auto *income = named(new QPushButton(QStringLiteral("Today's Income Per Zone"), this), "cmdZoneIncome");
    connect(add, &QPushButton::clicked, this, &ZonesPanel::addZone);
    connect(place, &QPushButton::clicked, this, &ZonesPanel::placeStation);
    connect(wake, &QPushButton::clicked, this, &ZonesPanel::wakeZone);
    connect(income, &QPushButton::clicked, this, &ZonesPanel::viewIncome);
    // The widgets applyRights switches. The zone box, Wake Zone and the income button are left out
    // and stay enabled for everybody; the zone box takes effect only through the Put in Zone
    // button, which is listed.
    m_chiefOnly = {m_name, m_rate, add, m_station, place};

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Zone :"), m_name);
    form->addRow(QStringLiteral("Rate/Hour :"), m_rate);
    form->addRow(add);
    form->addRow(QStringLiteral("Station :"), m_station);
    form->addRow(QStringLiteral("Into :"), m_zone);
    form->addRow(place);
    form->addRow(wake);
    form->addRow(income);
    layOutFormBesideGrid(this, TITLE, form, m_grid);
    // Comes last because it fills the grid and both combo boxes, which must exist by then.
    refresh();
}

void ZonesPanel::applyRights(const ConsoleRights &rights, InventoryUse)
{
    for (QWidget *widget : std::as_const(m_chiefOnly))
        widget->setEnabled(rights.isChief());
}

// Without a prompter in the context the message is dropped.
void ZonesPanel::tell(const QString &message) const
{
    if (m_context.prompter)
        m_context.prompter->tell(message, TITLE, Prompter::Icon::Exclamation);
}

// Rebuilds everything from the database, also each time the tab is entered. A list that cannot be
// read counts as empty, and no message is shown for it.
void ZonesPanel::refresh()
{
    const QList<Zone> zones = Zones::list(m_context.cafe).valueOr({});
    const QHash<QString, QString> zoneOf = Zones::stationZoneNames(m_context.cafe).valueOr({});
    m_grid->setRowCount(int(zones.size()));
    // Remembered before clear() wipes it. If the zone is no longer listed, setCurrentText below
    // changes nothing and the box stays on its first item, "(no zone)".
    const QString chosenZone = m_zone->currentText();
    m_zone->clear();
    m_zone->addItem(NONE);
    for (int row = 0; row < zones.size(); ++row) {
        m_grid->setItem(row, 0, new QTableWidgetItem(zones[row].name));
        // Two decimals with a point whatever the system's locale, so 90 shows as 90.00, the same
        // form addZone reads.
        m_grid->setItem(row, 1, new QTableWidgetItem(QString::number(zones[row].ratePerHour, 'f', 2)));
        m_grid->setItem(row, 2, new QTableWidgetItem(stationsOf(zoneOf, zones[row].name)));
        m_zone->addItem(zones[row].name);
    }
    m_zone->setCurrentText(chosenZone);
    // Same save and restore as for the zone; a station that has gone leaves the first one chosen.
    const QString chosenStation = m_station->currentText();
    m_station->clear();
    for (const PcRow &row : PcTable::readAll(m_context.cafe, PcOrder::ByPcNo).valueOr({}))
        m_station->addItem(row.pcNo.trimmed());
    m_station->setCurrentText(chosenStation);
}

void ZonesPanel::addZone()
{
    bool number = m_rate->text().trimmed().isEmpty();
    const double rate = number ? 0 : QLocale::c().toDouble(m_rate->text().trimmed(), &number);
    if (!number)
        return tell(QStringLiteral("Type the zone's rate per hour as a number, like 90.00, or leave it empty."));
    // On failure the typed name and rate stay in their fields to be corrected; they are cleared
    // only after the zone is stored.
    if (const Result<Zone> added = Zones::add(m_context.cafe, m_name->text(), rate); !added)
        return tell(added.error());
    m_name->clear();
    m_rate->clear();
    refresh();
}

void ZonesPanel::placeStation()
{
    if (m_station->currentText().isEmpty())
        return;
    // Left empty for "(no zone)", which takes the station out of its zone.
    std::optional<qint64> zoneId;
    if (m_zone->currentText() != NONE) {
        const Result<std::optional<Zone>> zone = Zones::named(m_context.cafe, m_zone->currentText());
        // Covers both a failed lookup and one that ran but found no zone of that name.
        if (!zone || !*zone)
            return tell(QStringLiteral("There is no such zone."));
        zoneId = (*zone)->id;
    }
    if (const Result<void> set = Zones::assign(m_context.cafe, m_station->currentText(), zoneId); !set)
        return tell(set.error());
    refresh();
}

void ZonesPanel::wakeZone()
{
    // -1 when no row is current, for example in an empty grid.
    const int row = m_grid->currentRow();
    if (!m_waker || row < 0)
        return;
    const QString zone = m_grid->item(row, 0)->text();
    // Takes the stations from the cell as last refreshed, not from the database: "PC01, PC02"
    // becomes two names. An empty cell gives an empty list, because empty parts are skipped.
    const QStringList stations = m_grid->item(row, 2)->text().split(QStringLiteral(", "), Qt::SkipEmptyParts);
    if (stations.isEmpty())
        return tell(zone + QStringLiteral(" has no stations."));
    const Result<QList<StationWaker::Outcome>> outcomes = m_waker->wake(stations);
    if (!outcomes)
        return tell(outcomes.error());
    const auto sent = std::count_if(outcomes->begin(), outcomes->end(), [](const StationWaker::Outcome &o) {
        return o.kind == StationWaker::Outcome::Kind::Sent;
    });
    // Silent when every packet was sent. With three stations, one of them without an address, it
    // reports 2 of 3.
    if (sent < outcomes->size())
        tell(QStringLiteral("Wake sent to %1 of %2 stations of %3; the others have no hardware address.")
                 .arg(sent)
                 .arg(outcomes->size())
                 .arg(zone));
}

void ZonesPanel::viewIncome()
{
    const QDate today = m_context.clock->now().date();
    const QString title = QStringLiteral("PC INCOME PER ZONE FOR ") + today.toString(Qt::ISODate);
    // The period runs from today to the following day, such as 2026-12-13 to 2026-12-14, while the
    // title names only the first.
    const Result<ReportContent> report = zoneIncomeReport(m_context.cafe, today, today.addDays(1), title);
    if (!report)
        return tell(report.error());
    // Created for the first report that succeeds and reused afterwards, so later clicks replace
    // its content instead of opening more windows.
    if (!m_window)
        m_window = new ReportWindow(reportDefinition(ReportLayoutId::PrtZone).layoutName, *m_context.prompter, this);
    // The content is copied into shared ownership because the local report ends with this method.
    m_window->showReport(reportDefinition(ReportLayoutId::PrtZone).ownCaption + QLatin1Char(' ') + title,
                         std::make_shared<const ReportContent>(*report));
}

} // namespace kuv
