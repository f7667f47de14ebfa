#include "x11windowlist.h"

#include "x11reply.h"

#include <xcb/res.h>

#include <cstring>

namespace kuvclient {

namespace {

// Properties longer than this (in 32-bit units) are cut; titles and client lists are far
// shorter.
constexpr quint32 PROPERTY_LIMIT = 16384;

// How deep the walk below a root child looks for the program's window: reparenting window
// managers put it one or two frames down.
constexpr int CLIENT_SEARCH_DEPTH = 4;

} // namespace

X11WindowList::X11WindowList(xcb_connection_t *connection, X11Atoms &atoms, xcb_window_t root)
    : m_connection(connection)
    , m_atoms(atoms)
    , m_root(root)
{
}

// A failed request and a missing property look the same to callers: type XCB_ATOM_NONE and no
// data. A property that exists but is empty still has its type, which clientBelow() relies on.
X11WindowList::Property X11WindowList::property(xcb_window_t window, xcb_atom_t name) const
{
    const auto cookie = xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY,
                                         0, PROPERTY_LIMIT);
    X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    // The length is in bytes, whatever the format of the property's items.
    const int length = xcb_get_property_value_length(reply.get());
    return {reply->type,
            QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length)};
}

QList<quint32> X11WindowList::cardinals(xcb_window_t window, xcb_atom_t name) const
{
    const Property p = property(window, name);
    // Four bytes make one value and a remainder is dropped: 10 bytes give 2 values. Neither the
    // type nor the format of the property is checked, so callers must ask only for properties made
    // of 32-bit items.
    QList<quint32> values(p.data.size() / int(sizeof(quint32)));
    std::memcpy(values.data(), p.data.constData(), values.size() * sizeof(quint32));
    return values;
}

qint64 X11WindowList::processId(xcb_window_t window) const
{
    // The server names the client that made the window (X-Resource), whatever the window
    // says of itself in _NET_WM_PID, which any program may write.
    xcb_res_client_id_spec_t whose{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    X11Reply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(
        m_connection, xcb_res_query_client_ids(m_connection, 1, &whose), nullptr));
    if (!reply)
        return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0
            && xcb_res_client_id_value_value_length(it.data) == 1)
            return qint64(*xcb_res_client_id_value_value(it.data));
    }
    return 0;
}

QList<xcb_window_t> X11WindowList::children(xcb_window_t window) const
{
    X11Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *first = xcb_query_tree_children(tree.get());
    return QList<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

QList<xcb_window_t> X11WindowList::rootChildren() const
{
    return children(m_root);
}

bool X11WindowList::managerSupports(xcb_atom_t atom) const
{
    const auto &net = m_atoms.net();
    const QList<quint32> check = cardinals(m_root, net._NET_SUPPORTING_WM_CHECK);
    if (check.isEmpty())
        return false;
    // The root names a check window, and that window must name itself in the same property. After
    // a manager has gone its window is gone too, or the id belongs to a window without the
    // property, so the stale root entry fails here.
    const QList<quint32> self = cardinals(check.first(), net._NET_SUPPORTING_WM_CHECK);
    if (self.isEmpty() || self.first() != check.first())
        return false;
    return cardinals(m_root, net._NET_SUPPORTED).contains(atom);
}

bool X11WindowList::isViewable(xcb_window_t window) const
{
    X11Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool X11WindowList::isOverrideRedirect(xcb_window_t window) const
{
    X11Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return attributes && attributes->override_redirect;
}

bool X11WindowList::isOrdinaryTopLevel(xcb_window_t rootChild) const
{
    X11Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, rootChild), nullptr));
    // Input-only windows show nothing, and override-redirect ones are menus, tooltips and the like
    // that bypass the window manager.
    return attributes && !attributes->override_redirect
        && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT
        && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Searches level by level, so the match nearest to the given window wins. With a depth of 4 it
// looks at the window itself and three generations below it.
xcb_window_t X11WindowList::clientBelow(xcb_window_t window) const
{
    QList<xcb_window_t> level{window};
    for (int depth = 0; depth < CLIENT_SEARCH_DEPTH && !level.isEmpty(); ++depth) {
        QList<xcb_window_t> next;
        for (xcb_window_t w : level) {
            // The presence of WM_STATE counts, not its value, so a minimised program's window
            // matches as well.
            if (property(w, m_atoms.wmState()).type != XCB_ATOM_NONE)
                return w;
            next += children(w);
        }
        level = next;
    }
    return XCB_WINDOW_NONE;
}

QList<xcb_window_t> X11WindowList::walkedClients() const
{
    // Sorts the root's children into those with a WM_STATE window at or below them and those
    // without. For the first kind the client is kept rather than its frame, because titles and
    // protocols are properties of the client.
    QList<xcb_window_t> managed;
    QList<xcb_window_t> unmanaged;
    for (xcb_window_t child : rootChildren()) {
        if (!isOrdinaryTopLevel(child))
            continue;
        if (const xcb_window_t client = clientBelow(child))
            managed += client;
        else
            unmanaged += child;
    }
    // Only a window manager sets WM_STATE: where one runs, the windows without it are its
    // own decorations and helpers, not programs.
    return managed.isEmpty() ? unmanaged : managed;
}

bool X11WindowList::isPanel(xcb_window_t client) const
{
    const auto &net = m_atoms.net();
    if (cardinals(client, net._NET_WM_WINDOW_TYPE).contains(net._NET_WM_WINDOW_TYPE_DOCK))
        return true;
    // Having a strut property is enough; its numbers are not looked at, so a window that reserves
    // 0 pixels also counts as a panel.
    return !cardinals(client, net._NET_WM_STRUT_PARTIAL).isEmpty()
        || !cardinals(client, net._NET_WM_STRUT).isEmpty();
}

bool X11WindowList::isProgram(xcb_window_t client) const
{
    const auto &net = m_atoms.net();
    return !isPanel(client)
        && !cardinals(client, net._NET_WM_WINDOW_TYPE).contains(net._NET_WM_WINDOW_TYPE_DESKTOP);
}

QList<xcb_window_t> X11WindowList::programWindows() const
{
    const auto &net = m_atoms.net();
    QList<xcb_window_t> candidates;
    if (managerSupports(net._NET_CLIENT_LIST)) {
        for (quint32 window : cardinals(m_root, net._NET_CLIENT_LIST))
            candidates += window;
    } else {
        candidates = walkedClients();
    }
    // Applied to both sources, since a manager's client list may also hold docks and the desktop
    // window.
    candidates.removeIf([this](xcb_window_t w) { return !isProgram(w); });
    return candidates;
}

QList<X11WindowList::Panel> X11WindowList::panels() const
{
    QList<Panel> found;
    for (xcb_window_t child : rootChildren()) {
        if (!isViewable(child))
            continue;
        const xcb_window_t client = clientBelow(child);
        // With no WM_STATE window below, the root child itself is tested, which finds docks where
        // no manager runs.
        const xcb_window_t window = client ? client : child;
        if (!isPanel(window))
            continue;
        // A client inside an ordinary frame is returned itself. If the frame is override-redirect,
        // or the panel is the root child, the root child is returned.
        const bool managed = window != child && !isOverrideRedirect(child);
        found += Panel{managed ? window : child};
    }
    return found;
}

QString X11WindowList::title(xcb_window_t window) const
{
    // An empty _NET_WM_NAME is treated like a missing one and falls through to WM_NAME.
    const Property netName = property(window, m_atoms.net()._NET_WM_NAME);
    if (!netName.data.isEmpty())
        return QString::fromUtf8(netName.data);
    const Property name = property(window, XCB_ATOM_WM_NAME);
    if (name.type == m_atoms.net().UTF8_STRING)
        return QString::fromUtf8(name.data);
    // STRING is Latin-1 by definition; COMPOUND_TEXT titles are nearly always plain ASCII.
    return QString::fromLatin1(name.data);
}

bool X11WindowList::takesDeleteWindow(xcb_window_t window) const
{
    return cardinals(window, m_atoms.net().WM_PROTOCOLS).contains(m_atoms.wmDeleteWindow());
}

} // namespace kuvclient
