#pragma once

#include "upgrade/upgradestep.h"

namespace kuvupgrade {

// Gives a table of an older database the key column that the current layout has for it
// (PC and BILLOTHERS have no key of their own). SQLite cannot add a key column to a table,
// so the table is rebuilt: a new table in the current layout (columns that the layout does
// not know keep their own definitions), the rows copied in their order so the key numbers
// them, the old table dropped and the new one renamed, and the indexes and triggers that went
// with the old table made again. Meant to run inside the upgrade's transaction; nothing to do
// when the table has its key already.
StepOutcome addKeyColumn(const QSqlDatabase &db, const QString &table);

// The key column of the layout's table, or "" when it has none.
QString keyColumnOf(const QString &table);

} // namespace kuvupgrade
