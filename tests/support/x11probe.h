/*
 * Talks to an X server over a connection of its own, separate from that of the program under test.
 * Most questions are round trips: a request is sent, the reply is awaited, read and freed, and a
 * missing reply becomes a neutral value such as false, XCB_WINDOW_NONE or an empty rectangle.
 * Actions are followed by a flush or by sync(), so that the server has them before the test looks
 * at the outcome. Events for the probe's own windows queue up on the connection until takeEvents()
 * drains them, and received() and waitForEvent() are built on that. Nothing but isConnected() is
 * meaningful until the connection has succeeded.
 */
#pragma once

// A client of its own on a test's X server: it plays "another program" (windows with
// titles, a panel), types and clicks through XTEST as a person would, and looks at the
// server (stacking, grabs, geometry, the picture on the screen). Needs xcb, xcb-keysyms
// and xcb-xtest.

#include "support/programprocess.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

// Owns the connection and the key symbol table, hence no copying. Check isConnected() first:
// root(), and whatever uses it, dereferences the screen, which stays null when connecting failed.
class X11Probe
{
public:
    // The limit for the waits on mapping and focus, and the default one for waitForEvent().
    static constexpr int EVENT_WAIT_MS = 3000;

    struct WindowOptions
    {
        QString title;
        QRect geometry{100, 100, 320, 200};
        // A window manager leaves such a window alone: it gets no frame and is not placed or
        // restacked by it.
        bool overrideRedirect = false;
        // Takes part in WM_DELETE_WINDOW.
        bool deleteProtocol = true;
        // An EWMH window type such as "_NET_WM_WINDOW_TYPE_DOCK"; empty: none.
        QByteArray type;
    };

    // window and data0 are filled in for key presses, button presses and client messages (data0
    // for the last only). Other events carry just their type.
    struct Event
    {
        uint8_t type = 0;
        xcb_window_t window = XCB_WINDOW_NONE;
        uint32_t data0 = 0; // client message: first word
    };

    explicit X11Probe(const QString &display)
    {
        int screen = 0;
        // xcb_connect returns an object even when it fails, so the error has to be asked for.
        // Leaving early keeps m_screen null, which is what isConnected() reports.
        m_connection = xcb_connect(display.toUtf8().constData(), &screen);
        if (xcb_connection_has_error(m_connection))
            return;
        // The display name may choose a screen: for ":5.1" the number is 1 and the iterator moves
        // on once, from screen 0 to screen 1.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&it);
        m_screen = it.data;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }

    ~X11Probe()
    {
        // The table works through the connection, so it goes first. It is null after a failed
        // connect, while xcb_disconnect must be called in that case too.
        if (m_symbols)
            xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    X11Probe(const X11Probe &) = delete;
    X11Probe &operator=(const X11Probe &) = delete;

    // Tells whether connecting succeeded; a connection lost later does not change the answer.
    bool isConnected() const { return m_screen != nullptr; }
    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_screen->root; }
    // The screen's size now (RandR may have changed it since the connection was made).
    QSize screenSize() const { return geometry(root()).size(); }

    // Creates the atom when the server does not know the name yet, so XCB_ATOM_NONE means that the
    // request itself failed. Each call costs a round trip.
    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    // A round trip: everything asked before has been done by the server.
    void sync() const { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    // Sets the properties before mapping the window, because a window manager reads them when it
    // is asked to map. The id is returned even if the window did not become viewable in time; a
    // test that depends on it should ask isViewable().
    xcb_window_t createWindow(const WindowOptions &options)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        // The server reads these values in the order of the mask bits: background,
        // override-redirect, event mask. A new attribute has to go in at its bit's place, not
        // simply at the end. Without the event mask the probe would not hear of key presses or
        // clicks on its own window.
        const uint32_t values[] = {m_screen->white_pixel, options.overrideRedirect ? 1u : 0u,
                                   XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS
                                       | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, root(), int16_t(options.geometry.x()),
                          int16_t(options.geometry.y()), uint16_t(options.geometry.width()),
                          uint16_t(options.geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        // The title is stored twice: as Latin-1 in the old WM_NAME, and as UTF-8 in _NET_WM_NAME,
        // which can also hold characters outside Latin-1.
        if (!options.title.isEmpty()) {
            const QByteArray latin1 = options.title.toLatin1();
            const QByteArray utf8 = options.title.toUtf8();
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                                8, uint32_t(latin1.size()), latin1.constData());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                                atom("UTF8_STRING"), 8, uint32_t(utf8.size()), utf8.constData());
        }
        // With this protocol listed, a manager closes the window by sending a client message whose
        // first word, data0 in Event, is the WM_DELETE_WINDOW atom. Without it, the manager may
        // cut the client's connection instead.
        if (options.deleteProtocol) {
            const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("WM_PROTOCOLS"),
                                XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        }
        if (!options.type.isEmpty()) {
            const xcb_atom_t type = atom(options.type.constData());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"),
                                XCB_ATOM_ATOM, 32, 1, &type);
        }
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        ProgramProcess::waitUntil([&] { return isViewable(window); }, EVENT_WAIT_MS);
        return window;
    }

    // Only flushes. A window manager may intercept the request and carry it out later, so the new
    // stacking is not certain to be in place on return.
    void raise(xcb_window_t window)
    {
        const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
        xcb_flush(m_connection);
    }

    // The answer need not be a real window: the server may also report no focus, or the special
    // value for focus that follows the pointer.
    xcb_window_t focusedWindow() const
    {
        xcb_get_input_focus_reply_t *f =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t window = f ? f->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(f);
        return window;
    }

    // Gives `window` the keyboard focus, asking the window manager too (a manager may move
    // the focus back on its own otherwise). False when it never got it.
    bool focus(xcb_window_t window)
    {
        xcb_client_message_event_t activate{};
        activate.response_type = XCB_CLIENT_MESSAGE;
        activate.format = 32;
        activate.window = window;
        activate.type = atom("_NET_ACTIVE_WINDOW");
        activate.data.data32[0] = 2; // a pager's request
        // The requests are part of the condition, so each check makes them anew; a manager that
        // moved the focus away in between is asked again.
        return ProgramProcess::waitUntil(
            [&] {
                // Client messages for a window manager go to the root with these two masks, since
                // it is the manager that selects them there.
                xcb_send_event(m_connection, 0, root(),
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char *>(&activate));
                xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
                sync();
                return focusedWindow() == window;
            },
            EVENT_WAIT_MS);
    }

    // The server lists children from the bottom of the stack to the top, which topmostViewable()
    // relies on. Empty when the window is gone.
    QList<xcb_window_t> children(xcb_window_t window) const
    {
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        QList<xcb_window_t> result;
        if (tree) {
            const xcb_window_t *first = xcb_query_tree_children(tree);
            result = QList<xcb_window_t>(first, first + xcb_query_tree_children_length(tree));
        }
        std::free(tree);
        return result;
    }

    // The child of the root that holds `window` (the window itself, or a manager's frame).
    xcb_window_t topLevelOf(xcb_window_t window) const
    {
        // Climbs one parent at a time. For a client inside a manager's frame the steps are client,
        // frame, root, and the frame is returned. If a window vanishes during the climb, the
        // answer is XCB_WINDOW_NONE.
        for (;;) {
            xcb_query_tree_reply_t *tree =
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            if (!tree)
                return XCB_WINDOW_NONE;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == root() || parent == XCB_WINDOW_NONE)
                return window;
            window = parent;
        }
    }

    // Viewable means that the window and all its ancestors are mapped, so a mapped window in an
    // unmapped frame does not count. It may still be covered by others. False for a window that is
    // gone.
    bool isViewable(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return viewable;
    }

    bool isOverrideRedirect(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool result = a && a->override_redirect;
        std::free(a);
        return result;
    }

    bool exists(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        std::free(a);
        return a != nullptr;
    }

    // The position is in screen coordinates, the size excludes the border. Empty when the window
    // is gone.
    QRect geometry(xcb_window_t window) const
    {
        xcb_get_geometry_reply_t *g =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!g)
            return {};
        // The server gives a position relative to the parent, so the window's own origin is
        // translated to the root. A borderless client at (4, 24) in a borderless frame at (100,
        // 100) comes out at (104, 124).
        xcb_translate_coordinates_reply_t *t = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, root(), 0, 0), nullptr);
        const QRect r(t ? t->dst_x : g->x, t ? t->dst_y : g->y, g->width, g->height);
        std::free(t);
        std::free(g);
        return r;
    }

    // The highest mapped child of the root.
    xcb_window_t topmostViewable() const
    {
        const QList<xcb_window_t> all = children(root());
        // Walks backwards because the last child is the highest.
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (isViewable(*it))
                return *it;
        }
        return XCB_WINDOW_NONE;
    }

    // The first window at most four levels below the root that carries `property`.
    xcb_window_t windowWithProperty(xcb_atom_t property) const
    {
        // Searches level by level, so a window nearer the root wins over a deeper one. The root's
        // children are the first level and the root itself is not examined.
        QList<xcb_window_t> level = children(root());
        for (int depth = 0; depth < 4; ++depth) {
            QList<xcb_window_t> next;
            for (xcb_window_t w : std::as_const(level)) {
                // The type alone tells whether the property exists, so one 4-byte unit of its
                // value is enough.
                xcb_get_property_reply_t *p = xcb_get_property_reply(
                    m_connection, xcb_get_property(m_connection, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                    nullptr);
                const bool has = p && p->type != XCB_ATOM_NONE;
                std::free(p);
                if (has)
                    return w;
                next += children(w);
            }
            level = next;
        }
        return XCB_WINDOW_NONE;
    }

    // The windows at most four levels below the root whose _NET_WM_NAME (or WM_NAME) is
    // `title`, in the order of the tree.
    QList<xcb_window_t> windowsNamed(const QString &title) const
    {
        QList<xcb_window_t> found;
        QList<xcb_window_t> level = children(root());
        for (int depth = 0; depth < 4; ++depth) {
            QList<xcb_window_t> next;
            for (xcb_window_t w : std::as_const(level)) {
                // One test for both names keeps a window that carries the title in each from being
                // listed twice. The children of a match are searched as well.
                if (textProperty(w, atom("_NET_WM_NAME")) == title
                    || textProperty(w, XCB_ATOM_WM_NAME) == title)
                    found.append(w);
                next += children(w);
            }
            level = next;
        }
        return found;
    }

    // Reads at most 1024 units of 4 bytes, that is 4096 bytes. A property that is absent or not
    // made of bytes gives an empty text, so an empty title in windowsNamed() also matches windows
    // without a name.
    QString textProperty(xcb_window_t window, xcb_atom_t property) const
    {
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        QString text;
        if (p && p->format == 8)
            text = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(p)),
                                     xcb_get_property_value_length(p));
        std::free(p);
        return text;
    }

    // What a title bar's minimise button does: asks the window manager to iconify `window`
    // (ICCCM WM_CHANGE_STATE with IconicState).
    void requestIconify(xcb_window_t window)
    {
        constexpr uint32_t ICONIC_STATE = 3;
        xcb_client_message_event_t change{};
        change.response_type = XCB_CLIENT_MESSAGE;
        change.format = 32;
        change.window = window;
        change.type = atom("WM_CHANGE_STATE");
        change.data.data32[0] = ICONIC_STATE;
        xcb_send_event(m_connection, 0, root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&change));
        // The round trip shows that the server has passed the message on, not that the manager has
        // acted on it; a test has to wait for the result.
        sync();
    }

    // A mapped override-redirect child of the root that covers the whole screen.
    xcb_window_t screenCoveringWindow() const
    {
        // The geometry must equal the screen's exactly; one pixel less does not count. With
        // several such windows the lowest in the stack is returned.
        for (xcb_window_t w : children(root())) {
            if (isViewable(w) && isOverrideRedirect(w) && geometry(w) == QRect(QPoint(0, 0), screenSize()))
                return w;
        }
        return XCB_WINDOW_NONE;
    }

    // Tries to take the keyboard (and the pointer) as another program would; gives it
    // back at once. The grab status (XCB_GRAB_STATUS_SUCCESS, _ALREADY_GRABBED, ...).
    uint8_t tryGrabKeyboard()
    {
        // Asynchronous modes keep input flowing during the brief grab instead of freezing it.
        xcb_grab_keyboard_reply_t *r = xcb_grab_keyboard_reply(
            m_connection,
            xcb_grab_keyboard(m_connection, 0, root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        // 0xff is no grab status of the protocol, so a missing reply cannot be taken for success
        // or for a refusal.
        const uint8_t status = r ? r->status : 0xff;
        std::free(r);
        if (status == XCB_GRAB_STATUS_SUCCESS)
            xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        // Ensures that the server has released the keyboard before the caller goes on; otherwise a
        // grab by the program under test could still meet this one.
        sync();
        return status;
    }

    // The pointer's counterpart of tryGrabKeyboard(), with the same 0xff for a missing reply and
    // the same release before returning.
    uint8_t tryGrabPointer()
    {
        xcb_grab_pointer_reply_t *r = xcb_grab_pointer_reply(
            m_connection,
            xcb_grab_pointer(m_connection, 0, root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
            nullptr);
        const uint8_t status = r ? r->status : 0xff;
        std::free(r);
        if (status == XCB_GRAB_STATUS_SUCCESS)
            xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
        sync();
        return status;
    }

    // Whether this client could take the key combination (passively, on the root).
    bool canGrabKey(xcb_keysym_t symbol, uint16_t modifiers)
    {
        // The symbol must be on the keyboard map: keycode() gives 0 for an unknown one, and a grab
        // takes 0 to mean any key.
        const xcb_keycode_t code = keycode(symbol);
        // The server refuses a combination that another client has grabbed on the same window. The
        // checked request waits for that error here, so it does not turn up among the events.
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, root(), modifiers, code, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
        const bool granted = error == nullptr;
        std::free(error);
        if (granted)
            xcb_ungrab_key(m_connection, code, root(), modifiers);
        sync();
        return granted;
    }

    // Several keys may carry the symbol; the first one is taken. 0 when no key does.
    xcb_keycode_t keycode(xcb_keysym_t symbol) const
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, symbol);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }

    // A person pressing and releasing a key.
    void pressKey(xcb_keysym_t symbol)
    {
        const xcb_keycode_t code = keycode(symbol);
        // No modifier is pressed along with it, so a symbol that needs Shift would arrive as the
        // key's unshifted one. The key goes wherever the focus is, so call focus() first when a
        // certain window should get it.
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        sync();
    }

    // A person typing text of lower-case letters, digits, '.' and '-' (US keyboard).
    void type(const QString &text)
    {
        // For these characters the key symbol has the same number as the character: 'a' is 0x61 in
        // both.
        for (QChar c : text)
            pressKey(xcb_keysym_t(c.unicode()));
    }

    // A person clicking the left button at `point` (screen coordinates).
    void click(QPoint point)
    {
        // The pointer moves first because a button event goes to what lies under the pointer. The
        // 0 makes the coordinates absolute, and the 1 in the next two requests is the left button.
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), int16_t(point.x()),
                            int16_t(point.y()), 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        sync();
    }

    // Every event that has arrived since the last call.
    QList<Event> takeEvents()
    {
        // Polling does not wait. Errors of unchecked requests also come out of this queue, with
        // type 0.
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_connection)) {
            Event event;
            // The top bit marks events that a client sent, such as a manager's close request.
            // Clearing it lets 161 compare equal to XCB_CLIENT_MESSAGE, 33.
            event.type = e->response_type & ~0x80;
            switch (event.type) {
            case XCB_KEY_PRESS:
            case XCB_BUTTON_PRESS:
                // Key and button presses share one layout, so this cast serves both.
                event.window = reinterpret_cast<xcb_key_press_event_t *>(e)->event;
                break;
            case XCB_CLIENT_MESSAGE:
                event.window = reinterpret_cast<xcb_client_message_event_t *>(e)->window;
                event.data0 = reinterpret_cast<xcb_client_message_event_t *>(e)->data.data32[0];
                break;
            default:
                break;
            }
            m_events += event;
            std::free(e);
        }
        QList<Event> taken;
        // The swap empties the member, so no event is handed out twice.
        taken.swap(m_events);
        return taken;
    }

    // Whether an event of `type` on `window` has arrived. Input this client made through
    // XTEST (and synced) has been delivered by then, so its absence needs no waiting.
    bool received(uint8_t type, xcb_window_t window)
    {
        // The reply comes after the events the server sent before it, so they are in the queue by
        // now. Everything queued is then taken, not just the match: to check several events of one
        // action, call takeEvents() once and search its list.
        sync();
        const QList<Event> events = takeEvents();
        return std::any_of(events.cbegin(), events.cend(),
                           [&](const Event &e) { return e.type == type && e.window == window; });
    }

    // Waits for an event of `type` on `window`; false when none came in time.
    bool waitForEvent(uint8_t type, xcb_window_t window, int timeoutMs = EVENT_WAIT_MS)
    {
        // Lives outside the condition because each check takes the events away; a match would be
        // forgotten otherwise. Events already queued before the call count too, and those that do
        // not match are dropped.
        bool seen = false;
        ProgramProcess::waitUntil(
            [&] {
                for (const Event &e : takeEvents())
                    seen = seen || (e.type == type && e.window == window);
                return seen;
            },
            timeoutMs);
        return seen;
    }

    // What the screen shows.
    QImage screenshot() const
    {
        const QSize size = screenSize();
        // An image of the root includes the windows shown on it. The pixels are read as 32 bits
        // each, so the screen must use that layout, as is usual at depth 24.
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), 0, 0, uint16_t(size.width()),
                          uint16_t(size.height()), ~0u),
            nullptr);
        if (!image)
            return {};
        const QImage picture(xcb_get_image_data(image), size.width(), size.height(), QImage::Format_RGB32);
        // The first QImage only points into the reply, so a deep copy is made before the reply is
        // freed.
        QImage copy = picture.copy();
        std::free(image);
        return copy;
    }

private:
    xcb_connection_t *m_connection = nullptr;
    // Points into the connection's own setup data: it is not freed separately and is valid only as
    // long as the connection.
    xcb_screen_t *m_screen = nullptr;
    xcb_key_symbols_t *m_symbols = nullptr;
    QList<Event> m_events;
};
