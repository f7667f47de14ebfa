#pragma once

#include <QList>

#include <xcb/xcb.h>

namespace kuvclient {

// Takes the key combinations that switch tasks or reach the session's secure keys
// (Alt-Tab, Ctrl-Alt-Delete, Ctrl-Esc, the Windows keys, ...) away from every other
// program by grabbing them passively on the root window: the X server then hands them to
// us, and we drop them. A combination another program (usually the window manager)
// grabbed first stays with it; X gives each combination to one client only.
class X11KeyBlocker
{
public:
    X11KeyBlocker(xcb_connection_t *connection, xcb_window_t root);
    ~X11KeyBlocker();
    X11KeyBlocker(const X11KeyBlocker &) = delete;
    X11KeyBlocker &operator=(const X11KeyBlocker &) = delete;

    // Returns how many of the combinations could be taken.
    int block();
    void allow();
    bool isBlocking() const { return !m_grabs.isEmpty(); }

private:
    struct Grab
    {
        xcb_keycode_t key;
        uint16_t modifiers;
    };

    bool grab(xcb_keycode_t key, uint16_t modifiers);

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    QList<Grab> m_grabs;
};

} // namespace kuvclient
