#pragma once

namespace kuvclient {

// Delay: waits this many milliseconds while the program goes on handling its events (a
// command datagram or a timer tick may run inside the wait, and runs to its end before the
// wait goes on).
void waitHandlingEvents(int milliseconds);

} // namespace kuvclient
