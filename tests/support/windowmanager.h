#pragma once

// The window managers the X11 tests run the station under, by their program names.

enum class WindowManager { None, Openbox, Icewm };

inline const char *windowManagerName(WindowManager manager)
{
    switch (manager) {
    case WindowManager::None:
        return "none";
    case WindowManager::Openbox:
        return "openbox";
    case WindowManager::Icewm:
        return "icewm";
    }
    return "?";
}
