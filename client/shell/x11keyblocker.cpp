#include "x11keyblocker.h"

#include "x11reply.h"

#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace kuvclient {

namespace {

// Key symbols (X11/keysymdef.h).
constexpr xcb_keysym_t KEY_TAB = 0xff09;
constexpr xcb_keysym_t KEY_ESCAPE = 0xff1b;
constexpr xcb_keysym_t KEY_DELETE = 0xffff;
constexpr xcb_keysym_t KEY_KP_DELETE = 0xff9f;
constexpr xcb_keysym_t KEY_SUPER_L = 0xffeb;
constexpr xcb_keysym_t KEY_SUPER_R = 0xffec;

constexpr uint16_t SHIFT = XCB_MOD_MASK_SHIFT;
constexpr uint16_t CONTROL = XCB_MOD_MASK_CONTROL;
constexpr uint16_t ALT = XCB_MOD_MASK_1;

struct Combination
{
    xcb_keysym_t key;
    uint16_t modifiers;
};

constexpr Combination BLOCKED[] = {
    {KEY_TAB, ALT},                 {KEY_TAB, ALT | SHIFT},   {KEY_ESCAPE, ALT},
    {KEY_ESCAPE, CONTROL},          {KEY_ESCAPE, CONTROL | SHIFT},
    {KEY_DELETE, CONTROL | ALT},    {KEY_KP_DELETE, CONTROL | ALT},
    {KEY_SUPER_L, 0},               {KEY_SUPER_R, 0},
};

// Caps Lock and Num Lock (usually Mod2) change the state a key arrives with, so every
// combination is taken with each of them on and off.
constexpr uint16_t LOCK_STATES[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct KeySymbolsDeleter
{
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};

} // namespace

X11KeyBlocker::X11KeyBlocker(xcb_connection_t *connection, xcb_window_t root)
    : m_connection(connection)
    , m_root(root)
{
}

X11KeyBlocker::~X11KeyBlocker()
{
    allow();
}

int X11KeyBlocker::block()
{
    // Drops the grabs of an earlier call first; otherwise a second block() would list the same
    // grabs twice.
    allow();
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols(
        xcb_key_symbols_alloc(m_connection));
    if (!symbols)
        return 0;
    int taken = 0;
    for (const Combination &combination : BLOCKED) {
        // Null when no key of the current layout carries the symbol; the combination is then not
        // counted.
        X11Reply<xcb_keycode_t> codes(
            xcb_key_symbols_get_keycode(symbols.get(), combination.key));
        if (!codes)
            continue;
        bool all = true;
        for (const xcb_keycode_t *code = codes.get(); *code != XCB_NO_SYMBOL; ++code) {
            // grab() stands left of && so that it still runs after a failure. With one key code,
            // Alt-Tab asks for 4 grabs; if one is refused the other 3 stay in force, but the
            // combination is not counted.
            for (uint16_t lock : LOCK_STATES)
                all = grab(*code, combination.modifiers | lock) && all;
        }
        taken += all ? 1 : 0;
    }
    xcb_flush(m_connection);
    return taken;
}

bool X11KeyBlocker::grab(xcb_keycode_t key, uint16_t modifiers)
{
    // The checked form lets a refusal, such as another client's earlier grab, come back here
    // instead of as an error in the event queue.
    const auto cookie = xcb_grab_key_checked(m_connection, 1, m_root, modifiers, key,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    X11Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
    if (error)
        return false;
    m_grabs.append({key, modifiers});
    return true;
}

void X11KeyBlocker::allow()
{
    for (const Grab &g : std::as_const(m_grabs))
        xcb_ungrab_key(m_connection, g.key, m_root, g.modifiers);
    if (!m_grabs.isEmpty())
        xcb_flush(m_connection);
    m_grabs.clear();
}

} // namespace kuvclient
