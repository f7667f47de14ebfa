#pragma once

namespace kuv {

class ClientLoginTab;
class Prompter;
class StationWaker;

// Puts the quick-access menu's "Wake" and "Hardware Address..." into service for the station
// selected in the Client Login tab: Wake sends the station's magic packet (the log says when
// the station answers), the other asks for the address and keeps it.
void connectWakeItems(ClientLoginTab &tab, StationWaker &waker, Prompter &prompter);

} // namespace kuv
