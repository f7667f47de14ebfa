#include "shelllog.h"

namespace kuvclient {

Q_LOGGING_CATEGORY(lcShell, "kuv.client.shell")

} // namespace kuvclient
