#pragma once

// Changes the size of a test X server's screen through RandR, as a display settings program
// would. Xvfb's screen cannot grow past the size it started with, and cannot shrink below
// its one output's mode, so the output is switched off first. The requests are written out
// by hand: the machines carry the RandR library but not its headers.

#include <QSize>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdlib>
#include <memory>

namespace x11screensize {

// RandR 1.2 request numbers.
enum Request : uint8_t { QUERY_VERSION = 0, SET_SCREEN_SIZE = 7, GET_SCREEN_RESOURCES = 8, SET_CRTC_CONFIG = 21 };

inline xcb_extension_t &randr()
{
    static xcb_extension_t extension{"RANDR", 0};
    return extension;
}

// Sends one request; `words` holds it whole, its first word left for the header.
inline unsigned int send(xcb_connection_t *c, Request request, uint32_t *words, size_t count, bool hasReply)
{
    iovec parts[3];
    parts[2].iov_base = words;
    parts[2].iov_len = count * sizeof(uint32_t);
    xcb_protocol_request_t header{1, &randr(), request, uint8_t(hasReply ? 1 : 0)};
    return xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &header);
}

using Reply = std::unique_ptr<uint32_t, decltype(&std::free)>;

inline Reply ask(xcb_connection_t *c, Request request, uint32_t *words, size_t count)
{
    return Reply(static_cast<uint32_t *>(xcb_wait_for_reply(c, send(c, request, words, count, true), nullptr)),
                 &std::free);
}

} // namespace x11screensize

// False when the server refused.
inline bool setScreenSize(xcb_connection_t *c, xcb_window_t root, QSize size)
{
    using namespace x11screensize;
    uint32_t version[] = {0, 1, 2};
    if (!ask(c, QUERY_VERSION, version, 3))
        return false;
    uint32_t resources[] = {0, root};
    const Reply screen = ask(c, GET_SCREEN_RESOURCES, resources, 2);
    if (!screen)
        return false;
    // Reply words: 2 timestamp, 3 configuration timestamp, 4 CRTC and output counts,
    // 8 on: the CRTCs.
    const uint32_t *words = screen.get();
    const auto *counts = reinterpret_cast<const uint16_t *>(&words[4]);
    for (uint16_t i = 0; i < counts[0]; ++i) {
        // No mode and no outputs: the CRTC is off. Rotation 1 is "none".
        uint32_t off[] = {0, words[8 + i], 0, words[3], 0, 0, 1};
        const Reply status = ask(c, SET_CRTC_CONFIG, off, 7);
        if (!status || reinterpret_cast<const uint8_t *>(status.get())[1] != 0)
            return false;
    }
    constexpr uint32_t MILLIMETRES = 200;
    uint32_t resize[] = {0, root, uint32_t(size.width()) | (uint32_t(size.height()) << 16), MILLIMETRES,
                         MILLIMETRES};
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(c, xcb_void_cookie_t{send(c, SET_SCREEN_SIZE, resize, 5, false)}), &std::free);
    return !error;
}
