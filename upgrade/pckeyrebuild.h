#pragma once

#include "upgrade/upgradestep.h"

// Gives the PC table of an older database its key column. SQLite cannot add a key column to
// a table, so PC is rebuilt: a new table in the current layout (columns that the layout does
// not know keep their own definitions), the rows copied in their order so the key numbers
// them, the old table dropped and the new one renamed, and the indexes and triggers that
// went with the old table made again. Meant to run inside the upgrade's transaction;
// nothing to do when PC has the key already.
StepOutcome addPcKey(const QSqlDatabase &db);
