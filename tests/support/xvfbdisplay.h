#pragma once

// An X server of the test's own (Xvfb, 1024x768 unless told, no TCP), optionally with a window manager,
// for tests of the station's X11 shell. The display number is the first free one from :99.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include "support/programprocess.h"
#include "support/windowmanager.h"

class XvfbDisplay
{
public:
    using WindowManager = ::WindowManager;

    static constexpr int FIRST_DISPLAY = 99;
    static constexpr int LAST_DISPLAY = 199;
    static constexpr int START_WAIT_MS = 20000;
    static constexpr int WIDTH = 1024;
    static constexpr int HEIGHT = 768;

    explicit XvfbDisplay(WindowManager manager = WindowManager::None, int width = WIDTH, int height = HEIGHT)
        : m_width(width)
        , m_height(height)
    {
        for (int number = FIRST_DISPLAY; number <= LAST_DISPLAY && m_name.isEmpty(); ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
                || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                continue;
            tryStart(number);
        }
        if (!m_name.isEmpty() && manager != WindowManager::None)
            startWindowManager(manager);
    }

    ~XvfbDisplay()
    {
        for (QProcess *process : {m_manager.get(), m_server.get()}) {
            if (process && process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    bool isRunning() const { return !m_name.isEmpty(); }
    bool hasWindowManager() const { return m_managerReady; }
    // ":99"
    QString name() const { return m_name; }

    // The environment for a program shown on this display with Qt's X11 platform.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("DISPLAY"), m_name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    static const char *managerName(WindowManager manager) { return windowManagerName(manager); }

private:
    void tryStart(int number)
    {
        m_server = std::make_unique<QProcess>();
        m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // With -displayfd the server writes its display number once it accepts clients;
        // one that finds the number taken ends without writing anything.
        m_server->start(QStringLiteral("Xvfb"),
                        {QStringLiteral(":%1").arg(number), QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("%1x%2x24").arg(m_width).arg(m_height), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_server->waitForStarted(START_WAIT_MS)) {
            m_server.reset();
            return;
        }
        ProgramProcess::waitUntil(
            [&] { return m_server->state() != QProcess::Running || m_server->canReadLine(); }, START_WAIT_MS);
        if (m_server->state() == QProcess::Running && m_server->canReadLine())
            m_name = QStringLiteral(":%1").arg(QString::fromLatin1(m_server->readLine()).trimmed());
        else
            m_server.reset();
    }

    // A window manager is ready once the root names a window that names itself as the
    // manager's check window (EWMH _NET_SUPPORTING_WM_CHECK).
    bool managerAnnounced() const
    {
        xcb_connection_t *c = xcb_connect(m_name.toUtf8().constData(), nullptr);
        bool ready = false;
        if (!xcb_connection_has_error(c)) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            const char *atomName = "_NET_SUPPORTING_WM_CHECK";
            xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 1, uint16_t(std::strlen(atomName)), atomName), nullptr);
            if (atom && atom->atom != XCB_ATOM_NONE) {
                xcb_get_property_reply_t *p = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
                ready = p && xcb_get_property_value_length(p) == 4;
                std::free(p);
            }
            std::free(atom);
        }
        xcb_disconnect(c);
        return ready;
    }

    // A manager announces itself before it has finished starting, and may drop a window
    // mapped meanwhile: it is ready once a window of ours, mapped (again) until it shows,
    // shows.
    bool managerMapsWindows() const
    {
        xcb_connection_t *c = xcb_connect(m_name.toUtf8().constData(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const bool shown = ProgramProcess::waitUntil(
            [&] {
                xcb_map_window(c, window);
                xcb_get_window_attributes_reply_t *a =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
                const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(a);
                return viewable;
            },
            START_WAIT_MS);
        xcb_destroy_window(c, window);
        xcb_disconnect(c);
        return shown;
    }

    void startWindowManager(WindowManager manager)
    {
        m_manager = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        // A home of its own, so the manager reads no one's settings and writes none.
        env.insert(QStringLiteral("HOME"), m_managerHome.path());
        m_manager->setProcessEnvironment(env);
        m_manager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_manager->start(QString::fromLatin1(managerName(manager)), {});
        if (!m_manager->waitForStarted(START_WAIT_MS))
            return;
        m_managerReady = ProgramProcess::waitUntil([&] { return managerAnnounced(); }, START_WAIT_MS)
            && managerMapsWindows();
    }

    int m_width;
    int m_height;
    QString m_name;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_manager;
    QTemporaryDir m_managerHome;
    bool m_managerReady = false;
};
