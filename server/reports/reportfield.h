#pragma once

#include "server/reports/reportdefinition.h"

#include <QString>
#include <QVariant>

namespace kuv {

// The text a detail field prints: amounts with the mask "#,##0.00", used minutes as a whole
// number, free and pause minutes with two decimals, moments as "07/15/2026 01:05 PM".
// A null field prints nothing.
QString fieldText(const QVariant &value, FieldFormat format);

} // namespace kuv
