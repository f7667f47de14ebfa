#include "linuxshell.h"

#include "shelllog.h"
#include "systemcontrol.h"
#include "x11desktop.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<X11Desktop> desktopOfApplication()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    // The screen number is read from DISPLAY: ":0.1" gives screen 1, ":0" gives screen 0. A value
    // that cannot be parsed falls back to screen 0.
    if (!xcb_parse_display(qgetenv("DISPLAY").constData(), &host, &display, &screen))
        screen = 0;
    // xcb hands over an allocated host string, though only the screen is wanted.
    std::free(host);
    auto desktop = std::make_unique<X11Desktop>(x11->connection(), screen);
    if (!desktop->isValid())
        return nullptr;
    // Done only for a valid desktop, as it installs an event filter on the application and asks
    // for events on the root window.
    desktop->watchStacking();
    return desktop;
}

xcb_window_t idOf(QWindow *window)
{
    // winId() creates the native window if there is none yet.
    return window ? static_cast<xcb_window_t>(window->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

LinuxShell::LinuxShell(SystemControl &system)
    : m_system(system)
    , m_desktop(desktopOfApplication())
{
}

// Defined here, where X11Desktop is a complete type, because unique_ptr needs that to delete it.
LinuxShell::~LinuxShell() = default;

X11Desktop *LinuxShell::x11()
{
    if (!m_desktop && !m_toldNoDesktop) {
        m_toldNoDesktop = true;
        std::fprintf(stderr, "kuv client: no X11 display (platform \"%s\"): lock window, task "
                             "bar, freeze and window operations are skipped\n",
                     qPrintable(QGuiApplication::platformName()));
        std::fflush(stderr);
    }
    return m_desktop.get();
}

void LinuxShell::coverScreen(QWindow *window)
{
    if (X11Desktop *d = x11(); d && window)
        d->coverScreen(idOf(window));
}

void LinuxShell::releaseScreen(QWindow *window)
{
    if (X11Desktop *d = x11(); d && window)
        d->releaseScreen(idOf(window));
}

void LinuxShell::raiseToTop(QWindow *window)
{
    if (X11Desktop *d = x11(); d && window)
        d->raiseToTop(idOf(window));
}

void LinuxShell::holdDialog(QWindow *dialog)
{
    if (X11Desktop *d = x11(); d && dialog)
        d->holdDialog(idOf(dialog));
}

void LinuxShell::releaseDialog()
{
    if (X11Desktop *d = x11())
        d->releaseDialog();
}

void LinuxShell::whenInputWithheld(std::function<void()> handler)
{
    // Uses m_desktop directly, so registering a handler without a desktop prints nothing. The grab
    // is also the connection's context object, so the handler is dropped when the grab is
    // destroyed.
    if (m_desktop) {
        QObject::connect(&m_desktop->inputGrab(), &X11InputGrab::withheld, &m_desktop->inputGrab(),
                         std::move(handler));
    }
}

void LinuxShell::hideTaskBar()
{
    if (X11Desktop *d = x11())
        d->hidePanels();
}

void LinuxShell::showTaskBar()
{
    if (X11Desktop *d = x11())
        d->showPanels();
}

void LinuxShell::setTaskSwitching(TaskSwitching state)
{
    if (X11Desktop *d = x11())
        d->setTaskSwitching(state);
}

void LinuxShell::minimizeAllWindows()
{
    if (X11Desktop *d = x11())
        d->minimizeAll();
}

void LinuxShell::freezeAllWindows()
{
    if (X11Desktop *d = x11())
        d->freeze();
}

void LinuxShell::unfreezeAllWindows()
{
    if (X11Desktop *d = x11())
        d->unfreeze();
}

QStringList LinuxShell::topLevelWindowTitles()
{
    X11Desktop *d = x11();
    return d ? d->programTitles() : QStringList();
}

bool LinuxShell::closeWindowByTitle(const QString &title)
{
    X11Desktop *d = x11();
    return d && d->closeByTitle(title);
}

void LinuxShell::shutDown()
{
    m_system.powerOff();
}

void LinuxShell::restart()
{
    m_system.reboot();
}

QString LinuxShell::computerName()
{
    return m_system.hostName();
}

void LinuxShell::setComputerName(const QString &name)
{
    m_system.setHostName(name);
}

void LinuxShell::setDate(const QDate &date)
{
    m_system.setDate(date);
}

void LinuxShell::setTime(const QTime &time)
{
    m_system.setTime(time);
}

QList<qint64> LinuxShell::windowProcesses()
{
    X11Desktop *d = x11();
    return d ? d->programProcesses() : QList<qint64>{};
}

void LinuxShell::closeAllWindows()
{
    if (X11Desktop *d = x11())
        d->closeAllPrograms();
}

void LinuxShell::emptySelections()
{
    if (X11Desktop *d = x11())
        d->emptySelections();
}

} // namespace kuvclient
