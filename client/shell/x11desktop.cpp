#include "x11desktop.h"

#include "shelllog.h"
#include "x11reply.h"

#include <QGuiApplication>
#include <QWindow>

namespace kuvclient {

namespace {

// A lock window that another window manages to get above is raised again within this
// time even where the server reports no change of visibility (under a compositor).
constexpr int STACKING_CHECK_MS = 500;

// ICCCM WM_STATE value for an iconified window.
constexpr uint32_t ICONIC_STATE = 3;

} // namespace

xcb_screen_t *X11Desktop::screenOf(xcb_connection_t *connection, int screenNumber)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber)
            return it.data;
    }
    return nullptr;
}

X11Desktop::X11Desktop(xcb_connection_t *connection, int screenNumber, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_screen(screenOf(connection, screenNumber))
    , m_root(m_screen ? m_screen->root : xcb_window_t(XCB_WINDOW_NONE))
    , m_atoms(connection)
    , m_windows(connection, m_atoms, m_root)
    , m_grab(connection)
    , m_keys(connection, m_root)
{
    m_stackingCheck.setInterval(STACKING_CHECK_MS);
    connect(&m_stackingCheck, &QTimer::timeout, this, &X11Desktop::keepOnTop);
    connect(&m_grab, &X11InputGrab::notViewable, this, &X11Desktop::showGrabWindowAgain);
}

X11Desktop::~X11Desktop()
{
    if (m_filtering)
        QCoreApplication::instance()->removeNativeEventFilter(this);
    unfreeze();
    showPanels();
}

void X11Desktop::watchStacking()
{
    if (m_filtering)
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filtering = true;
    // The root's own changes of size (RandR) come as its configure notifications.
    addEventMask(m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

QSize X11Desktop::screenSize() const
{
    // The size the server started with is not the size now once RandR has changed it.
    X11Reply<xcb_get_geometry_reply_t> root(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr));
    if (!root)
        return QSize(m_screen->width_in_pixels, m_screen->height_in_pixels);
    return QSize(root->width, root->height);
}

QRect X11Desktop::screenRect() const
{
    return QRect(QPoint(0, 0), screenSize());
}

void X11Desktop::coverScreen(xcb_window_t window)
{
    m_covering = window;
    const QSize size = screenSize();
    const uint32_t geometry[] = {0, 0, uint32_t(size.width()), uint32_t(size.height())};
    xcb_configure_window(m_connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                             | XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    addEventMask(window, XCB_EVENT_MASK_VISIBILITY_CHANGE);
    raiseToTop(window);
    m_stackingCheck.start();
    holdInputForCurrentState();
}

void X11Desktop::releaseScreen(xcb_window_t window)
{
    if (m_covering != window)
        return;
    m_covering = XCB_WINDOW_NONE;
    m_stackingCheck.stop();
    holdInputForCurrentState();
}

void X11Desktop::raiseToTop(xcb_window_t window)
{
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    xcb_flush(m_connection);
}

void X11Desktop::holdDialog(xcb_window_t window)
{
    m_dialog = window;
    raiseToTop(window);
    holdInputForCurrentState();
    // The grab stays with the lock (or the freeze): the dialog, a window of ours, gets the
    // typing through the focus, and nobody frees the input by taking the dialog down.
    // (A dialog not yet viewable cannot take it; that is no error worth a message.)
    xcb_discard_reply(m_connection,
                      xcb_set_input_focus_checked(m_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME)
                          .sequence);
    xcb_flush(m_connection);
}

void X11Desktop::releaseDialog()
{
    if (m_dialog == XCB_WINDOW_NONE)
        return;
    m_dialog = XCB_WINDOW_NONE;
    holdInputForCurrentState();
    if (m_covering != XCB_WINDOW_NONE)
        raiseToTop(m_covering);
}

void X11Desktop::addEventMask(xcb_window_t window, uint32_t events)
{
    // Each client has its own event mask on a window: add to ours, keep what Qt chose.
    X11Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    if (!attributes || (attributes->your_event_mask & events) == events)
        return;
    const uint32_t mask[] = {attributes->your_event_mask | events};
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, mask);
}

bool X11Desktop::isTopmost(xcb_window_t window) const
{
    const QList<xcb_window_t> children = m_windows.rootChildren();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (*it == window)
            return true;
        if (m_windows.isViewable(*it))
            return false;
    }
    return false;
}

void X11Desktop::keepOnTop()
{
    if (m_covering == XCB_WINDOW_NONE)
        return;
    const xcb_window_t top = m_dialog != XCB_WINDOW_NONE ? m_dialog : m_covering;
    if (isTopmost(top))
        return;
    raiseToTop(m_covering);
    if (m_dialog != XCB_WINDOW_NONE)
        raiseToTop(m_dialog);
}

bool X11Desktop::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) == XCB_UNMAP_NOTIFY) {
        const xcb_window_t window = reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window;
        if (window != m_covering && (window == m_freezeWindow || isShownByUs(window)))
            mapAgain(window);
    }
    if (m_covering == XCB_WINDOW_NONE)
        return false;
    switch (event->response_type & ~0x80) {
    case XCB_VISIBILITY_NOTIFY: {
        const auto *visibility = reinterpret_cast<const xcb_visibility_notify_event_t *>(event);
        if (visibility->window == m_covering && visibility->state != XCB_VISIBILITY_UNOBSCURED)
            keepOnTop();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        // A new screen size: the lock window covers it whole again; a lock window moved or
        // resized by another program is put back at once.
        const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        const QRect now(configure->x, configure->y, configure->width, configure->height);
        if (configure->window == m_root || (configure->window == m_covering && now != screenRect()))
            coverScreen(m_covering);
        break;
    }
    case XCB_UNMAP_NOTIFY:
        // The station takes its lock window down only after releasing it, so an unmap while
        // it covers the screen is another program's doing.
        if (reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window == m_covering)
            putCoveringBack();
        break;
    default:
        break;
    }
    return false;
}

bool X11Desktop::isShownByUs(xcb_window_t window) const
{
    // Qt takes a window down only after marking it hidden: an unmap of a window it still
    // shows is another program's doing.
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [window](const QWindow *shown) {
        return shown->handle() && xcb_window_t(shown->winId()) == window && shown->isVisible();
    });
}

void X11Desktop::mapAgain(xcb_window_t window)
{
    xcb_map_window(m_connection, window);
    raiseToTop(window);
    if (m_covering != XCB_WINDOW_NONE || m_freezeWindow != XCB_WINDOW_NONE)
        holdInputForCurrentState();
}

void X11Desktop::showGrabWindowAgain()
{
    const xcb_window_t window = m_grab.window();
    if (window == XCB_WINDOW_NONE)
        return;
    // Never mapped (a screen without output at start) or unmapped: shown again, with the grab.
    xcb_map_window(m_connection, window);
    if (window == m_covering)
        keepOnTop();
    else
        raiseToTop(window);
}

void X11Desktop::putCoveringBack()
{
    xcb_map_window(m_connection, m_covering);
    keepOnTop();
    // Unmapping ended the grab; the window is viewable again once the map is through.
    holdInputForCurrentState();
}

void X11Desktop::holdInputForCurrentState()
{
    if (m_covering != XCB_WINDOW_NONE)
        m_grab.hold(m_covering);
    else if (m_freezeWindow != XCB_WINDOW_NONE)
        m_grab.hold(m_freezeWindow);
    else
        m_grab.release();
}

void X11Desktop::hidePanels()
{
    for (const X11WindowList::Panel &panel : m_windows.panels()) {
        xcb_unmap_window(m_connection, panel.window);
        if (!m_hiddenPanels.contains(panel))
            m_hiddenPanels += panel;
    }
    xcb_flush(m_connection);
}

void X11Desktop::showPanels()
{
    for (const X11WindowList::Panel &panel : std::as_const(m_hiddenPanels)) {
        // A panel that has gone meanwhile is no error worth a message.
        xcb_discard_reply(m_connection, xcb_map_window_checked(m_connection, panel.window).sequence);
    }
    m_hiddenPanels.clear();
    xcb_flush(m_connection);
}

void X11Desktop::setTaskSwitching(StationShell::TaskSwitching state)
{
    if (state == StationShell::TaskSwitching::Allowed) {
        m_keys.allow();
        return;
    }
    m_keys.block();
}

void X11Desktop::sendToRoot(const xcb_client_message_event_t &message)
{
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

void X11Desktop::minimizeAll()
{
    if (m_windows.managerSupports(m_atoms.net()._NET_SHOWING_DESKTOP)) {
        // Managers take this message as meant for the root only when it names the root
        // (xcb-ewmh's helper names no window).
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_root;
        message.type = m_atoms.net()._NET_SHOWING_DESKTOP;
        message.data.data32[0] = 1;
        sendToRoot(message);
        xcb_flush(m_connection);
        return;
    }
    // An ICCCM window manager iconifies on request; without a window manager nobody can,
    // and the lock window covers the windows anyway.
    for (xcb_window_t window : m_windows.programWindows()) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_atoms.wmChangeState();
        message.data.data32[0] = ICONIC_STATE;
        sendToRoot(message);
    }
    xcb_flush(m_connection);
}

void X11Desktop::freeze()
{
    if (m_freezeWindow != XCB_WINDOW_NONE)
        return;
    m_freezeWindow = xcb_generate_id(m_connection);
    // Its unmap by another program is heard (and undone) like the lock window's.
    const uint32_t values[] = {1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    const QSize size = screenSize();
    xcb_create_window(m_connection, 0, m_freezeWindow, m_root, 0, 0, uint16_t(size.width()),
                      uint16_t(size.height()), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(m_connection, m_freezeWindow);
    raiseToTop(m_freezeWindow);
    holdInputForCurrentState();
}

void X11Desktop::unfreeze()
{
    if (m_freezeWindow == XCB_WINDOW_NONE)
        return;
    xcb_destroy_window(m_connection, m_freezeWindow);
    m_freezeWindow = XCB_WINDOW_NONE;
    holdInputForCurrentState();
    xcb_flush(m_connection);
}

QStringList X11Desktop::programTitles() const
{
    QStringList titles;
    for (xcb_window_t window : m_windows.programWindows()) {
        const QString title = m_windows.title(window);
        if (!title.isEmpty())
            titles += title;
    }
    return titles;
}

bool X11Desktop::closeByTitle(const QString &title)
{
    for (xcb_window_t window : m_windows.programWindows()) {
        if (m_windows.title(window) == title) {
            close(window);
            return true;
        }
    }
    return false;
}

int X11Desktop::closeAllPrograms()
{
    // Ids of windows this connection made share its resource base: those are ours.
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    int asked = 0;
    for (xcb_window_t window : m_windows.programWindows()) {
        if ((window & ~setup->resource_id_mask) == setup->resource_id_base)
            continue;
        close(window);
        ++asked;
    }
    return asked;
}

void X11Desktop::close(xcb_window_t window)
{
    if (m_windows.takesDeleteWindow(window)) {
        // The polite close every toolkit understands, with or without a window manager.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_atoms.net().WM_PROTOCOLS;
        message.data.data32[0] = m_atoms.wmDeleteWindow();
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&message));
    } else {
        // A program that cannot be asked is closed the way window managers do it.
        xcb_kill_client(m_connection, window);
    }
    xcb_flush(m_connection);
}

void X11Desktop::emptySelections()
{
    // Owned for a moment by a window of ours, then by nobody once that window is gone.
    const xcb_window_t owner = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, 0, owner, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    for (const xcb_atom_t selection : {xcb_atom_t(XCB_ATOM_PRIMARY), xcb_atom_t(XCB_ATOM_SECONDARY),
                                       m_atoms.clipboard()})
        xcb_set_selection_owner(m_connection, owner, selection, XCB_CURRENT_TIME);
    xcb_destroy_window(m_connection, owner);
    xcb_flush(m_connection);
}

QList<qint64> X11Desktop::programProcesses() const
{
    QList<qint64> processes;
    for (const xcb_window_t window : m_windows.programWindows()) {
        const qint64 pid = m_windows.processId(window);
        if (pid > 0 && !processes.contains(pid))
            processes.append(pid);
    }
    return processes;
}

} // namespace kuvclient
