#include "x11atoms.h"

#include <cstdlib>
#include <cstring>

namespace kuvclient {

X11Atoms::X11Atoms(xcb_connection_t *connection)
    : m_connection(connection)
{
    xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(connection, &m_ewmh);
    m_valid = cookies && xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr);
    m_wmState = intern("WM_STATE");
    m_wmDeleteWindow = intern("WM_DELETE_WINDOW");
    m_wmChangeState = intern("WM_CHANGE_STATE");
    m_clipboard = intern("CLIPBOARD");
    m_valid = m_valid && m_wmState != XCB_ATOM_NONE && m_wmDeleteWindow != XCB_ATOM_NONE
        && m_wmChangeState != XCB_ATOM_NONE;
}

X11Atoms::~X11Atoms()
{
    // xcb_ewmh_init_atoms_replies frees its cookies; the screens array is ours to free.
    xcb_ewmh_connection_wipe(&m_ewmh);
}

xcb_atom_t X11Atoms::intern(const char *name)
{
    // The 0 lets the server create a missing atom, so XCB_ATOM_NONE comes back only when the
    // request fails.
    const auto cookie = xcb_intern_atom(m_connection, 0, std::strlen(name), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace kuvclient
