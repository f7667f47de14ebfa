#pragma once

#include <QTableView>

#include <optional>

namespace kuv {

class GridCellDelegate;
class StationGridModel;

// The station grid `grdPCLoginGrid` over the grid cursor. Its current row is the cursor's:
// choosing a row moves the cursor, and a re-read cursor puts the selection back on its row.
// Column 0 ("Computer Name") and column 3 ("R/Hr") carry a button; a click on it reports the
// column, the way the console opens the quick-access menu and the rate selection.
// A double-click edits the station the operator aimed at: when the tick has sorted another
// station under a pointer that stood still, the edit is refused with a message instead.
class StationGrid : public QTableView
{
    Q_OBJECT
public:
    static inline const QString OBJECT_NAME = QStringLiteral("grdPCLoginGrid");

    explicit StationGrid(StationGridModel &model, QWidget *parent = nullptr);

    StationGridModel &stations() const { return m_model; }
    GridCellDelegate *buttons() const { return m_buttons; }
    // Whether rows may be added or removed through the grid. The grid offers neither (the
    // "&New Client" button adds stations and no station is ever deleted), so the permission
    // the login sets locks nothing further; it is kept so the rights stay visible.
    bool rowEditing() const { return m_rowEditing; }

    // The login's rights: station names and addresses, and row editing. Called by
    // the Client Login tab at each login.
    void setEditRights(bool nameAndAddressEditable, bool rowEditing);

Q_SIGNALS:
    void columnButtonClicked(int column, const QPoint &globalPos);
    // The operator began typing into a cell.
    void editStarted();
    // The login's rights changed whether rows may be added or removed.
    void rowEditingChanged(bool allowed);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The station shown where the operator last put the pointer, as it was shown then.
    struct Aim {
        QPoint position;
        std::optional<qint64> station;
    };

    std::optional<qint64> stationAt(const QPoint &position) const;
    // Whether the station under a double-click is another than the one aimed at; says so.
    bool refusedAsResorted(const QPoint &position);

    void fixColumnWidths();
    void tellWhyLocked(const QModelIndex &index);
    void showCursorRow();

    StationGridModel &m_model;
    GridCellDelegate *m_buttons = nullptr;
    bool m_rowEditing = false;
    std::optional<Aim> m_aim;
};

} // namespace kuv
