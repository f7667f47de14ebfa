#pragma once

#include <QLoggingCategory>

namespace kuv {

// Failures of station operations that nobody is asked about: the operation goes on with its
// next step, and the reason is kept here.
Q_DECLARE_LOGGING_CATEGORY(lcStations)

} // namespace kuv
