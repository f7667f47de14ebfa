#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

class TickTimer;

// Where the station grid's cursor stands when "&New Client" is pressed.
enum class GridCursor {
    OnStation, // a station is selected
    AtEnd,     // no station is selected: the grid is empty, or a quick start found none
};

// How a press of "&New Client" ended.
enum class AddStationOutcome {
    Added,             // a placeholder "New Host" / "N/A" with status "NEW" was added
    PlaceholderExists, // a placeholder was already there: nothing was added
    NotAllowed,        // only "admin" adds stations while the grid shows some
    Failed,            // the table could not be read or written
};

struct AddStationResult {
    AddStationOutcome outcome = AddStationOutcome::Failed;
    std::optional<qint64> placeholderId; // the row the grid goes to: the new or the existing one
};

// "&New Client": adds a placeholder station for the operator to name and address in the grid,
// unless one is there already (at most one at a time). Allowed to the administrator named
// "admin" (compared trimmed and in lower case) and, so that an empty table can get its first
// station, to anybody while the grid's cursor stands at its end. The tick is off meanwhile.
AddStationResult AddStation(const QSqlDatabase &cafe, TickTimer &tick, const QString &userName,
                            GridCursor cursor);

} // namespace kuv
