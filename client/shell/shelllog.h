#pragma once

#include <QLoggingCategory>

namespace kuvclient {

// The station shell's messages: what the desktop or the machine could not do.
Q_DECLARE_LOGGING_CATEGORY(lcShell)

} // namespace kuvclient
