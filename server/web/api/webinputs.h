#pragma once

#include "server/stations/consoleinputs.h"

#include <QString>

namespace kuv {

struct AdminApiServices;

// The console's inputs as an operation run by the web user `user` reads them: the console's
// own values, with the web user as the administrator.
ConsoleInputs webInputs(const AdminApiServices &services, const QString &user);

} // namespace kuv
