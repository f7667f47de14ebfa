#pragma once

#include "stationshell.h"
#include "x11atoms.h"
#include "x11inputgrab.h"
#include "x11keyblocker.h"
#include "x11windowlist.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <xcb/xcb.h>

namespace kuvclient {

// The station's desktop operations on an X server, by window id. Works on any xcb
// connection; on Qt's own connection (`watchStacking`) it also hears at once when another
// window comes over the lock window, and raises the lock window again. A dialog of the
// lock window's own (holdDialog) is the one window let stand above it. A lock window that
// another program unmaps is mapped again, on top and with the input, as soon as it is heard;
// when the screen changes size it covers the new size, and moved or resized it is put back.
// The freeze window and every window of ours that Qt shows are mapped again when another
// program unmaps them; the grab stays with the lock (or the freeze) while a dialog is up.
class X11Desktop : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    X11Desktop(xcb_connection_t *connection, int screenNumber, QObject *parent = nullptr);
    ~X11Desktop() override;

    bool isValid() const { return m_root != XCB_WINDOW_NONE && m_atoms.isValid(); }
    xcb_window_t root() const { return m_root; }

    // Installs this object as a filter of the application's X events. Only for the
    // connection Qt itself reads.
    void watchStacking();

    void coverScreen(xcb_window_t window);
    void releaseScreen(xcb_window_t window);
    void raiseToTop(xcb_window_t window);
    // A window of ours that stands above the lock window and holds the input meanwhile.
    void holdDialog(xcb_window_t window);
    void releaseDialog();

    void hidePanels();
    void showPanels();
    void setTaskSwitching(StationShell::TaskSwitching state);
    void minimizeAll();
    void freeze();
    void unfreeze();
    bool isFrozen() const { return m_freezeWindow != XCB_WINDOW_NONE; }

    QStringList programTitles() const;
    bool closeByTitle(const QString &title);
    // Asks every program window but ours to close; how many were asked.
    int closeAllPrograms();
    // PRIMARY, SECONDARY and CLIPBOARD are owned by nobody afterwards.
    void emptySelections();
    // The processes that own the programs' top-level windows (each once).
    QList<qint64> programProcesses() const;

    // True while the keyboard and pointer are held for the lock window or the freeze.
    bool holdsInput() const { return m_grab.isHeld(); }
    X11InputGrab &inputGrab() { return m_grab; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override;

private:
    static xcb_screen_t *screenOf(xcb_connection_t *connection, int screenNumber);
    void addEventMask(xcb_window_t window, uint32_t events);
    QSize screenSize() const;
    QRect screenRect() const;
    void keepOnTop();
    // True for a window of the application that Qt shows (not one it took down itself).
    bool isShownByUs(xcb_window_t window) const;
    void mapAgain(xcb_window_t window);
    void showGrabWindowAgain();
    void putCoveringBack();
    bool isTopmost(xcb_window_t window) const;
    void close(xcb_window_t window);
    void sendToRoot(const xcb_client_message_event_t &message);
    void holdInputForCurrentState();

    xcb_connection_t *m_connection;
    xcb_screen_t *m_screen;
    xcb_window_t m_root;
    X11Atoms m_atoms;
    X11WindowList m_windows;
    X11InputGrab m_grab;
    X11KeyBlocker m_keys;
    xcb_window_t m_covering = XCB_WINDOW_NONE;
    xcb_window_t m_dialog = XCB_WINDOW_NONE;
    xcb_window_t m_freezeWindow = XCB_WINDOW_NONE;
    QList<X11WindowList::Panel> m_hiddenPanels;
    QTimer m_stackingCheck;
    bool m_filtering = false;
};

} // namespace kuvclient
