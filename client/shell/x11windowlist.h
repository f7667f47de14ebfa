#pragma once

#include "x11atoms.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <xcb/xcb.h>

namespace kuvclient {

// What windows the X desktop holds, found the way window managers and pagers find them:
// the EWMH client list when a conforming window manager runs, otherwise the ICCCM walk
// from the root's children to the windows that carry WM_STATE, and with no window manager
// at all, the mapped children of the root.
class X11WindowList
{
public:
    X11WindowList(xcb_connection_t *connection, X11Atoms &atoms, xcb_window_t root);

    // True when a running EWMH window manager lists `atom` as supported. A property left
    // behind by a manager that has gone is not believed.
    bool managerSupports(xcb_atom_t atom) const;

    // The top-level windows of programs (not panels, not the desktop), in the order the
    // window manager lists them, else bottom to top.
    QList<xcb_window_t> programWindows() const;

    struct Panel
    {
        // What to unmap and map again: a panel the window manager manages is withdrawn
        // through its own window (the manager lets go of it, and takes it up anew when it
        // is mapped); any other (no manager, or the manager's own task bar) through its
        // top-level window, which nobody redirects.
        xcb_window_t window;
        bool operator==(const Panel &) const = default;
    };

    // The mapped task bars and panels: windows of type dock, or ones that reserve a screen
    // edge.
    QList<Panel> panels() const;

    // The children of the root, bottom to top.
    QList<xcb_window_t> rootChildren() const;

    // The window's title: _NET_WM_NAME, else WM_NAME; "" when it has none.
    QString title(xcb_window_t window) const;

    // The process of the client that made the window, as the X server knows it (X-Resource);
    // 0 when the server cannot tell (a client from another machine, no X-Resource).
    qint64 processId(xcb_window_t window) const;

    // True when the window asks to be told of a close through WM_DELETE_WINDOW.
    bool takesDeleteWindow(xcb_window_t window) const;

    bool isViewable(xcb_window_t window) const;
    bool isOverrideRedirect(xcb_window_t window) const;

private:
    struct Property
    {
        xcb_atom_t type = XCB_ATOM_NONE;
        QByteArray data;
    };

    Property property(xcb_window_t window, xcb_atom_t name) const;
    QList<quint32> cardinals(xcb_window_t window, xcb_atom_t name) const;
    QList<xcb_window_t> children(xcb_window_t window) const;
    // The window itself or its first descendant that carries WM_STATE; 0 when none.
    xcb_window_t clientBelow(xcb_window_t window) const;
    QList<xcb_window_t> walkedClients() const;
    bool isPanel(xcb_window_t client) const;
    bool isProgram(xcb_window_t client) const;
    bool isOrdinaryTopLevel(xcb_window_t rootChild) const;

    xcb_connection_t *m_connection;
    X11Atoms &m_atoms;
    xcb_window_t m_root;
};

} // namespace kuvclient
