#pragma once

#include "server/people/consolerights.h"

class QWidget;

// Applies a login's rights to the console's controls. Every element of
// ConsoleRights::elements() that exists in the console (found by objectName, a frame also
// by its title) is enabled for the chief administrator and disabled otherwise; elements not
// built yet are skipped. The charge descriptions grid is left alone while an inventory
// database is in use.
//
// Station grid hook: the columns "Computer Name" and "IP Address" and the grid-wide row
// editing live in the station grid's model, which this function cannot reach. It calls
//
//     Q_INVOKABLE void setEditRights(bool nameAndAddressEditable, bool rowEditing);
//
// (a slot works too) on the widget named ConsoleRights::STATION_GRID ("grdPCLoginGrid") if
// that widget declares it, else on the console itself if it declares it. Without either,
// nothing is done for the station grid.
void applyConsoleRights(QWidget *console, const ConsoleRights &rights, InventoryUse inventory);

// The name of the station grid hook above.
inline constexpr const char *STATION_GRID_RIGHTS_HOOK = "setEditRights";
