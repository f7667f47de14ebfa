#pragma once

namespace kuv {

class CafeCore;
class frmMain;

// Puts the remote commands into the console: the "Client Utilities" tab's controls and the
// quick-access menu's Enable Login, Restart, Refresh and Shutdown. The commands themselves
// are the café core's.
void installClientUtilities(frmMain &console, CafeCore &cafe);

} // namespace kuv
