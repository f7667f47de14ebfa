#include "server/stations/stationgridmodel.h"

#include "common/dateformats.h"
#include "common/dottedipv4.h"
#include "common/numbermask.h"
#include "common/numbertext.h"
#include "common/rounding.h"
#include "server/core/activitylog.h"
#include "server/core/stationcalls.h"
#include "server/stations/pctable.h"
#include "server/stations/stationglance.h"
#include "server/stations/stationnaminglog.h"
#include "server/stations/stationstatus.h"
#include "server/stations/stationlinks.h"
#include "server/stations/stationlinkview.h"
#include "server/stations/stationslog.h"

#include <QLocale>

#include <variant>

namespace kuv {

namespace {

const char *const CAPTIONS[StationGridModel::COLUMN_COUNT] = {
    "Computer Name", "IP Address", "Start Time", "R/Hr", "U. Min", "R. Min",
    "P. Min",        "I. Min",     "Login Name", "Status", "Adv P", "Free",
    "Link",
};

qint64 stationKey(const PcRow &row)
{
    return row.id;
}

const QString MINUTES_EXPECTED =
    QStringLiteral("I. Min takes the minutes of the next usage as a number, like 60.");
const QString ADVANCE_EXPECTED =
    QStringLiteral("Adv P takes the amount paid in advance as a number, like 50.00.");

// What an idle station's stored status is called in the grid: NEW, STOP, OPEN and a blank
// status all mean the same to the operator, a station free for the next customer.
const QString FREE_STATUS = QStringLiteral("FREE");

QString statusWord(const PcRow &row)
{
    const QString stored = row.status.trimmed();
    const bool free = stored.isEmpty() || stored == StationStatus::NEW
                      || stored == StationStatus::STOP || stored == StationStatus::OPEN;
    return free && !row.inUse() ? FREE_STATUS : row.status;
}

const QString STATION_IN_USE = QStringLiteral("The station is in use: stop it first.");

bool isNameOrAddress(int column)
{
    return column == StationGridModel::ComputerName || column == StationGridModel::IpAddress;
}

QString addressRefusal(const QString &typed)
{
    return QStringLiteral("\"%1\" is not an IP address. Type four numbers from 0 to 255 with "
                          "a dot between each, like 192.168.1.10.")
        .arg(typed.trimmed());
}

// The column a typed cell is written to and the value it holds once read, or why the text
// cannot be stored.
std::variant<PcField, QString, std::monostate> typedField(int column, const QString &text)
{
    // The three results are a field to write, a message for the operator, and monostate for a
    // column that takes no typing; setData drops the last without a message.
    switch (column) {
    case StationGridModel::ComputerName:
        return PcField{PcColumn::PCNO, text.left(StationGridModel::PCNO_MAX_LENGTH)};
    case StationGridModel::IpAddress:
        if (!isDottedIpv4(text))
            return addressRefusal(text);
        return PcField{PcColumn::IP, text.trimmed()};
    case StationGridModel::InitialMinutes:
        if (const std::optional<double> minutes = numberFromText(text))
            return PcField{PcColumn::SETMIN, *minutes};
        return notANumberMessage(text, MINUTES_EXPECTED);
    case StationGridModel::AdvancePayment:
        if (const std::optional<double> amount = numberFromText(text))
            return PcField{PcColumn::ADVPAY, roundCurrency(*amount)};
        return notANumberMessage(text, ADVANCE_EXPECTED);
    default:
        return std::monostate{};
    }
}

} // namespace

StationGridModel::StationGridModel(const QSqlDatabase &cafe, QObject *parent)
    : KeyedTableModel(stationKey, parent)
    , m_cafe(cafe)
{
}

bool StationGridModel::refresh(QString *error)
{
    const Result<QList<PcRow>> rows = PcTable::readAll(m_cafe, PcOrder::ByPcNo);
    if (!succeeded(rows, error))
        return false;
    m_endingSoonMinutes = endingSoonMinutesOf(m_cafe);
    const int position = m_currentRow;
    const std::optional<qint64> selected =
        atEnd() ? std::nullopt : std::optional<qint64>(m_rows.at(m_currentRow).id);
    const bool wasEmpty = m_rows.isEmpty();
    replaceRows(*rows);
    // The cursor stays on its station wherever the re-read sorts it; a station that is gone
    // leaves the cursor on its position.
    const int moved = selected ? rowOfKey(*selected) : -1;
    if (moved >= 0)
        m_currentRow = moved;
    else
        m_currentRow = position < m_rows.size() ? position : -1;
    // A cursor over no rows at all comes to the first row once there are some; one that was
    // left at its end among rows stays there until the operator picks a row.
    if (wasEmpty && !m_rows.isEmpty())
        m_currentRow = 0;
    Q_EMIT currentStationChanged();
    return true;
}

void StationGridModel::setCurrentRow(int row)
{
    const int moved = row >= 0 && row < m_rows.size() ? row : -1;
    // Setting the row that is already current sends nothing, so a view that answers the signal by
    // setting the row again does not start a loop.
    if (moved == m_currentRow)
        return;
    m_currentRow = moved;
    Q_EMIT currentStationChanged();
}

std::optional<PcRow> StationGridModel::currentStation() const
{
    if (atEnd())
        return std::nullopt;
    return m_rows.at(m_currentRow);
}

void StationGridModel::setNameAddressEditing(NameAddressEditing editing)
{
    m_nameAddress = editing;
    // The range covers the name and address columns, the two whose editing depends on this
    // setting. An empty table has no last row to name, hence the check.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, ComputerName), index(int(m_rows.size()) - 1, IpAddress));
}

QString StationGridModel::cellText(const PcRow &row, int column)
{
    switch (column) {
    case ComputerName:
        return row.pcNo;
    case IpAddress:
        return row.ip;
    case StartTime:
        return startText(row.start);
    case RatePerHour:
        return row.ratePerHour.text(NumberMask::MoneyPhp);
    case UsedMinutes:
        return minutesToOneDecimal(row.used);
    case RemainMinutes:
        return minutesToOneDecimal(row.remain);
    case PausedMinutes:
        return minutesToOneDecimal(row.pauseMin);
    case InitialMinutes:
        return minutesToOneDecimal(row.setMin);
    case LoginName:
        return row.member;
    case Status:
        return statusWord(row);
    case AdvancePayment:
        return row.advPay.text(NumberMask::MoneyPhp);
    case FreeMinutes:
        return minutesToOneDecimal(row.freeMin);
    default:
        return QString();
    }
}

int StationGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StationGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant StationGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PcRow &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole && index.column() != Link)
        return cellText(row, index.column());
    if (role == Qt::EditRole)
        return editValue(row, index.column());
    if (role == Qt::BackgroundRole && isCalling(index.row()))
        return CALLING_COLOUR;
    if (role == Qt::BackgroundRole && index.column() == Status)
        return glanceColour(row);
    return linkData(row, index.column(), role);
}

QVariant StationGridModel::glanceColour(const PcRow &row) const
{
    switch (stationGlance(row, m_endingSoonMinutes)) {
    case StationGlance::InUse:
        return IN_USE_COLOUR;
    case StationGlance::EndingSoon:
        return ENDING_SOON_COLOUR;
    case StationGlance::TimesUp:
        return TIMES_UP_COLOUR;
    case StationGlance::Paused:
        return PAUSED_COLOUR;
    case StationGlance::Free:
        break;
    }
    return {};
}

QVariant StationGridModel::linkData(const PcRow &row, int column, int role) const
{
    if (!m_links)
        return {};
    const StationLinkView view = stationLinkView(row, m_links->link(row.ip));
    if (role == Qt::DisplayRole && column == Link)
        return view.text;
    if (role == Qt::ToolTipRole && view.mark != LinkMark::None)
        return view.toolTip;
    if (role != Qt::BackgroundRole)
        return {};
    switch (view.mark) {
    case LinkMark::Offline:
        return OFFLINE_COLOUR;
    case LinkMark::Refusing:
        return REFUSING_COLOUR;
    case LinkMark::Disagreeing:
        return DISAGREEING_COLOUR;
    case LinkMark::None:
        break;
    }
    return {};
}

void StationGridModel::announceAllCells(const QList<int> &roles)
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, COLUMN_COUNT - 1), roles);
}

void StationGridModel::showLinks(const StationLinks *links)
{
    if (m_links)
        disconnect(m_links, nullptr, this, nullptr);
    m_links = links;
    if (m_links) {
        connect(m_links, &StationLinks::changed, this, [this] {
            announceAllCells({Qt::DisplayRole, Qt::BackgroundRole, Qt::ToolTipRole});
        });
    }
}

void StationGridModel::showCalls(const StationCalls *calls)
{
    if (m_calls)
        disconnect(m_calls, nullptr, this, nullptr);
    m_calls = calls;
    if (m_calls) {
        connect(m_calls, &StationCalls::changed, this,
                [this] { announceAllCells({Qt::BackgroundRole}); });
    }
}

bool StationGridModel::isCalling(int row) const
{
    // Calls are matched by station name, not by row key.
    return m_calls && row >= 0 && row < m_rows.size() && m_calls->isCalling(m_rows.at(row).pcNo);
}

QVariant StationGridModel::editValue(const PcRow &row, int column) const
{
    switch (column) {
    case InitialMinutes:
        return minutesText(row.setMin);
    case AdvancePayment:
        return row.advPay.plainText();
    default:
        return cellText(row, column);
    }
}

QVariant StationGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range check keeps the index inside CAPTIONS; row headers and other roles are left to the
    // base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= COLUMN_COUNT)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(CAPTIONS[section]);
}

Qt::ItemFlags StationGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.row() < m_rows.size()
        && editable(m_rows.at(index.row()), index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool StationGridModel::editable(const PcRow &row, int column) const
{
    switch (column) {
    case ComputerName:
    case IpAddress:
        // A running station keeps its name and address: its usage and its commands go by them.
        return m_nameAddress == NameAddressEditing::Editable && !row.inUse();
    case InitialMinutes:
        // The minutes bought are fixed once the usage runs; a restart adds to them.
        return !row.inUse();
    case AdvancePayment:
        return true;
    default:
        return false;
    }
}

bool StationGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    const PcRow &shown = m_rows.at(index.row());
    if (!editable(shown, index.column()))
        return false;
    const auto typed = typedField(index.column(), value.toString());
    if (const QString *refusal = std::get_if<QString>(&typed)) {
        Q_EMIT refused(*refusal);
        return false;
    }
    const PcField *field = std::get_if<PcField>(&typed);
    if (!field)
        return false;

    // The row may have changed since it was read: a member may have logged in meanwhile.
    QString error;
    const Result<PcRow> stored = PcTable::read(m_cafe, shown.id);
    const bool startedMeanwhile = stored && isNameOrAddress(index.column()) && stored->inUse();
    if (!succeeded(stored, &error) || !editable(*stored, index.column())
        || !succeeded(PcTable::update(m_cafe, shown.id, {*field}), &error)) {
        if (!error.isEmpty())
            qCWarning(lcStations) << "station grid edit not written:" << error;
        refresh();
        if (startedMeanwhile)
            Q_EMIT refused(STATION_IN_USE);
        return false;
    }
    const PcRow written = PcTable::read(m_cafe, shown.id).valueOr(*stored);
    if (m_log)
        logStationNaming(*m_log, *stored, written);
    replaceRow(index.row(), written);
    if (index.row() == m_currentRow)
        Q_EMIT currentStationChanged();
    return true;
}

std::optional<QString> StationGridModel::editRefusal(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || !isNameOrAddress(index.column())
        || m_nameAddress != NameAddressEditing::Editable || !m_rows.at(index.row()).inUse())
        return std::nullopt;
    return STATION_IN_USE;
}


} // namespace kuv
