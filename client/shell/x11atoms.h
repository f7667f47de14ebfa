#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace kuvclient {

// The atoms of the window manager conventions (EWMH and ICCCM) that the station shell
// speaks, interned once per connection.
class X11Atoms
{
public:
    explicit X11Atoms(xcb_connection_t *connection);
    ~X11Atoms();
    X11Atoms(const X11Atoms &) = delete;
    X11Atoms &operator=(const X11Atoms &) = delete;

    bool isValid() const { return m_valid; }
    const xcb_ewmh_connection_t &net() const { return m_ewmh; }

    xcb_atom_t wmState() const { return m_wmState; }
    xcb_atom_t wmDeleteWindow() const { return m_wmDeleteWindow; }
    xcb_atom_t wmChangeState() const { return m_wmChangeState; }
    xcb_atom_t clipboard() const { return m_clipboard; }

private:
    xcb_atom_t intern(const char *name);

    xcb_connection_t *m_connection;
    xcb_ewmh_connection_t m_ewmh{};
    bool m_valid = false;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
    xcb_atom_t m_wmDeleteWindow = XCB_ATOM_NONE;
    xcb_atom_t m_wmChangeState = XCB_ATOM_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
};

} // namespace kuvclient
