#pragma once

#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

namespace kuvclient {

// Holds the keyboard and the pointer for one window of ours, so that no other program
// receives input. A grab can only start once the window is mapped and while nobody else
// holds one (a menu of another program, say), so it is retried until it succeeds. Once
// held it is asserted again now and then: a pop-up of our own takes the grab and lets go
// of it when it closes. Another program that holds a grab keeps ours from starting; that
// is reported (withheld) every WITHHELD_MS while it lasts.
class X11InputGrab : public QObject
{
    Q_OBJECT
public:
    static constexpr int WITHHELD_MS = 2000;

    explicit X11InputGrab(xcb_connection_t *connection, QObject *parent = nullptr);
    ~X11InputGrab() override;

    // Grabs for `window` now or as soon as the server allows.
    void hold(xcb_window_t window);
    // Lets go of keyboard and pointer and stops retrying.
    void release();

    // True while both grabs were granted at the last attempt.
    bool isHeld() const { return m_held; }
    xcb_window_t window() const { return m_window; }

Q_SIGNALS:
    void held();
    // The grab has failed for another WITHHELD_MS: some other program holds it.
    void withheld();
    // The grab was refused because the window is not viewable.
    void notViewable();

private:
    void attempt();
    // The server's answers: XCB_GRAB_STATUS_*, or -1 without an answer.
    int grabKeyboard();
    int grabPointer();

    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    bool m_held = false;
    // Attempts in a row refused because another client holds a grab.
    int m_failedAttempts = 0;
    QTimer m_timer;
};

} // namespace kuvclient
