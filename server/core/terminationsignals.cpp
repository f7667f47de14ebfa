/*
 * Carries a signal out of its handler over a socket pair: handle() writes a byte to one end, and
 * the notifier on the other end emits terminationRequested() from the event loop.
 */
#include "server/core/terminationsignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kuv {

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // On failure no handler is installed and m_notifier stays null, which isInstalled() reports.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_fds) != 0)
        return;
    m_notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(s_fds[1], &byte, 1) > 0)
            Q_EMIT terminationRequested();
    });
    struct sigaction action = {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are resumed where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void TerminationSignals::handle(int)
{
    // Only async-signal-safe work here: wake the event loop.
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(s_fds[0], &byte, 1);
}

} // namespace kuv
