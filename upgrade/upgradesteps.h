#pragma once

#include "upgrade/upgradestep.h"

#include <QList>

namespace kuvupgrade {

// The steps that bring an older café database to the current layout, in the order they
// run: the guarded column additions and the data steps (1 to 9), the statements that are
// skipped when they fail (10 to 24), the key columns of PC and BILLOTHERS (25, 26), and the
// index, tickets and rate schedule added since (27 to 30), skipped when they are there, and the
// pause and rate note columns (31, 32), added where missing, and every index of the layout
// that is missing (33), the shifts with the cash and charges they count (34 to 37), and the
// stations' hardware addresses for waking them (38), and the zones with the stations and
// schedule lines of each (39 to 41).
// Each step is safe to run again on a database that has it already.
const QList<UpgradeStep> &upgradeSteps();

} // namespace kuvupgrade
