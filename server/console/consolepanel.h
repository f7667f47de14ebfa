#pragma once

#include "server/core/consolerights.h"

namespace kuv {

// A part of the console that follows the logins and the tabs: on each login it enables the
// controls the rights grant it, and when its tab is entered it shows what is current. The
// console tells every panel put on a tab through frmMain::addPanel.
class ConsolePanel
{
public:
    virtual ~ConsolePanel() = default;

    virtual void applyRights(const ConsoleRights &rights, InventoryUse inventory)
    {
        Q_UNUSED(rights);
        Q_UNUSED(inventory);
    }
    virtual void tabEntered() {}
};

} // namespace kuv
