#include "x11inputgrab.h"

#include "shelllog.h"
#include "x11reply.h"

namespace kuvclient {

namespace {

constexpr int RETRY_MS = 100;
constexpr int REASSERT_MS = 1000;
// Failed attempts before the station says that it cannot hold the input (once).
constexpr int ATTEMPTS_BEFORE_WARNING = 50;
// 2000 / 100 = 20 failed attempts make up one withheld period.
constexpr int ATTEMPTS_PER_WITHHELD = X11InputGrab::WITHHELD_MS / RETRY_MS;

constexpr uint16_t POINTER_EVENTS = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
    | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;

} // namespace

X11InputGrab::X11InputGrab(xcb_connection_t *connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
{
    connect(&m_timer, &QTimer::timeout, this, &X11InputGrab::attempt);
}

X11InputGrab::~X11InputGrab()
{
    release();
}

void X11InputGrab::hold(xcb_window_t window)
{
    m_window = window;
    m_failedAttempts = 0;
    attempt();
}

void X11InputGrab::release()
{
    m_timer.stop();
    if (m_window == XCB_WINDOW_NONE)
        return;
    xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    m_window = XCB_WINDOW_NONE;
    m_held = false;
}

void X11InputGrab::attempt()
{
    const bool wasHeld = m_held;
    // Both are asked for every time: the owner of a grab may take it again at no cost.
    const int keyboard = grabKeyboard();
    const int pointer = grabPointer();
    m_held = keyboard == XCB_GRAB_STATUS_SUCCESS && pointer == XCB_GRAB_STATUS_SUCCESS;
    const bool hidden = keyboard == XCB_GRAB_STATUS_NOT_VIEWABLE || pointer == XCB_GRAB_STATUS_NOT_VIEWABLE;
    const bool taken = keyboard == XCB_GRAB_STATUS_ALREADY_GRABBED || keyboard == XCB_GRAB_STATUS_FROZEN
        || pointer == XCB_GRAB_STATUS_ALREADY_GRABBED || pointer == XCB_GRAB_STATUS_FROZEN;
    if (m_held || !taken)
        m_failedAttempts = 0;
    else if (++m_failedAttempts == ATTEMPTS_BEFORE_WARNING)
        qCWarning(lcShell, "cannot grab keyboard and pointer yet; still trying");
    m_timer.start(m_held ? REASSERT_MS : RETRY_MS);
    if (m_held && !wasHeld)
        Q_EMIT held();
    if (hidden)
        Q_EMIT notViewable();
    else if (taken && m_failedAttempts % ATTEMPTS_PER_WITHHELD == 0)
        Q_EMIT withheld();
}

int X11InputGrab::grabKeyboard()
{
    const auto cookie = xcb_grab_keyboard(m_connection, 1, m_window, XCB_CURRENT_TIME,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    X11Reply<xcb_grab_keyboard_reply_t> reply(
        xcb_grab_keyboard_reply(m_connection, cookie, nullptr));
    return reply ? reply->status : -1;
}

int X11InputGrab::grabPointer()
{
    const auto cookie = xcb_grab_pointer(m_connection, 1, m_window, POINTER_EVENTS,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE,
                                         XCB_CURSOR_NONE, XCB_CURRENT_TIME);
    X11Reply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(m_connection, cookie, nullptr));
    return reply ? reply->status : -1;
}

} // namespace kuvclient
