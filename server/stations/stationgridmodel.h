#pragma once

#include "server/stations/keyedtablemodel.h"
#include "server/stations/pcrow.h"
#include "server/stations/stationglance.h"

#include <QColor>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace kuv {

// Whether the operator may type station names and addresses into the grid: only the chief
// administrator may.
enum class NameAddressEditing { Locked, Editable };

// The station grid's cursor `datPCGRID`: every PC row by station number, with a current row
// that is the selected station of every console operation. The cursor is "at its end" while
// it stands on no row (an empty table, or a re-read that left fewer rows than its position).
//
// Cells the operator may type into: "Computer Name" and "IP Address" (chief administrator
// only, and only while the station is idle), "I. Min" while the station is idle, and "Adv P".
// Every rename and new address is logged. Everything else is the operations'
// business. A typed address must be dotted IPv4 and a typed number a number; other text is
// refused with a message and the cell keeps its value. Edits reach the row they were started
// on: a re-read moves rows by their key, and the cursor stays on its station.
class ActivityLog;
class StationCalls;
class StationLinks;

class StationGridModel : public KeyedTableModel<PcRow, qint64>
{
    Q_OBJECT
public:
    // The background of a station whose customer calls the staff.
    static inline const QColor CALLING_COLOUR = QColor(0xff, 0xc8, 0x3d);
    // The backgrounds of a station offline, refusing, or showing what its row does not say.
    // The Status cell's background by what the station needs (a free station has none).
    static inline const QColor IN_USE_COLOUR = QColor(0xc8, 0xee, 0xc8);
    static inline const QColor ENDING_SOON_COLOUR = QColor(0xff, 0xe0, 0x70);
    static inline const QColor TIMES_UP_COLOUR = QColor(0xff, 0x6b, 0x6b);
    static inline const QColor PAUSED_COLOUR = QColor(0xd8, 0xd8, 0xf4);
    static inline const QColor OFFLINE_COLOUR = QColor(0xc4, 0xc4, 0xc4);
    static inline const QColor REFUSING_COLOUR = QColor(0xff, 0x8f, 0x85);
    static inline const QColor DISAGREEING_COLOUR = QColor(0xa8, 0xcc, 0xff);

    enum Column {
        ComputerName = 0,
        IpAddress,
        StartTime,
        RatePerHour,
        UsedMinutes,
        RemainMinutes,
        PausedMinutes,
        InitialMinutes,
        LoginName,
        Status,
        AdvancePayment,
        FreeMinutes,
        Link, // what the server hears from the station (showLinks)
        COLUMN_COUNT
    };

    // PCNO is kept in text(30) wherever it is copied to.
    static constexpr int PCNO_MAX_LENGTH = 30;

    explicit StationGridModel(const QSqlDatabase &cafe, QObject *parent = nullptr);

    // Re-reads the rows and keeps the cursor on the same station, wherever it is sorted now
    // (on the same position when that station is gone). Rows are kept, moved, added and
    // removed by their key, so a cell the operator is typing into survives the tick.
    bool refresh(QString *error = nullptr);

    int currentRow() const { return m_currentRow; }
    bool atEnd() const { return m_currentRow < 0; }
    // Moves the cursor; a row outside the table puts it at its end.
    void setCurrentRow(int row);
    std::optional<PcRow> currentStation() const;

    // The rows of stations that call the staff stand out until the call is acknowledged.
    void showCalls(const StationCalls *calls);
    bool isCalling(int row) const;

    // The "Link" column, the rows' tooltips and the backgrounds of stations offline,
    // refusing or disagreeing follow `links`; without them the column stays empty.
    void showLinks(const StationLinks *links);

    void setNameAddressEditing(NameAddressEditing editing);
    void setLog(ActivityLog *log) { m_log = log; }
    // Why the operator may not type into a cell he could otherwise edit: the name and the
    // address of a station in use. Nothing for every other cell.
    std::optional<QString> editRefusal(const QModelIndex &index) const;
    NameAddressEditing nameAddressEditing() const { return m_nameAddress; }

    // The value a cell shows, formatted as the grid shows it: minutes to one decimal, amounts
    // through the café's money mask, a usage's start in the café's date form.
    static QString cellText(const PcRow &row, int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // A typed text was not stored; `message` tells the operator what the cell expects.
    void refused(const QString &message);
    // The cursor moved to another row, or its row was re-read.
    void currentStationChanged();

private:
    bool editable(const PcRow &row, int column) const;
    QVariant editValue(const PcRow &row, int column) const;
    QVariant linkData(const PcRow &row, int column, int role) const;
    QVariant glanceColour(const PcRow &row) const;
    void announceAllCells(const QList<int> &roles);

    QSqlDatabase m_cafe;
    // The café's ending-soon minutes, read with the rows.
    double m_endingSoonMinutes = DEFAULT_ENDING_SOON_MINUTES;
    int m_currentRow = -1;
    NameAddressEditing m_nameAddress = NameAddressEditing::Locked;
    const StationCalls *m_calls = nullptr;
    ActivityLog *m_log = nullptr;
    const StationLinks *m_links = nullptr;
};

} // namespace kuv
