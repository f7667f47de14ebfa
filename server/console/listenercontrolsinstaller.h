#pragma once

namespace kuv {

class CafeCore;
class frmMain;

// Puts the listeners' controls on the Administration tab, and lets the Database
// Configuration tab count the request listener's connections.
void installListenerControls(frmMain &console, CafeCore &cafe);

} // namespace kuv
