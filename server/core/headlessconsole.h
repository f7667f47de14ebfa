#pragma once

#include <QString>

namespace kuv {

// An unattended server's console: what it says beside the activity log (which goes to
// standard error in every mode, see ActivityLogEcho).
class HeadlessConsole
{
public:
    // One line saying that the server is up and where its program folder is.
    static void announceStarted(const QString &programFolder);
};

} // namespace kuv
