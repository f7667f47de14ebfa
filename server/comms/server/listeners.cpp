/*
 * Starts, stops and describes the server program's three listening sockets, taking the address
 * from the settings registry and writing to the activity log. The console start tries each
 * listener and gathers the failures; the administrator's start and stop touch the request and file
 * listeners and leave the web one as it is. The state text follows the request listener alone, and
 * stateChanged is raised whenever the texts may have changed.
 */
#include "server/comms/server/listeners.h"

#include "common/ports.h"
#include "server/comms/server/filerequesthandler.h"
#include "server/core/activitylog.h"
#include "server/core/descriptorlimit.h"
#include "server/core/db/serverregistry.h"
#include "server/core/servercontext.h"

#include <QLoggingCategory>
#include <QStringList>

namespace kuv {

namespace {

Q_LOGGING_CATEGORY(lcListeners, "kuv.listeners")

} // namespace

Listeners::Listeners(ServerContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    // These names head the listeners' log lines and the failures startWithConsole returns.
    m_request.setObjectName(QStringLiteral("Server1"));
    m_file.setObjectName(QStringLiteral("Server2"));
    m_web.setObjectName(QStringLiteral("WEB"));
    m_files = new FileRequestHandler(m_file, context.programFolder, this);
    m_files->setSigning(context.signing);
    connect(&m_request, &Server::StartFailed, this, [this] {
        m_requestFailed = true;
        m_context.log->LogWindow(QStringLiteral("Failed server listening for client request"));
    });
}

// The caps count when the next connection comes; those already open are not closed to meet a lower
// one.
void Listeners::fitConnectionCaps(int descriptorLimit)
{
    const int cap = DescriptorLimit::connectionsPerListener(descriptorLimit, Server::MAX_CONNECTIONS);
    for (Server *listener : {&m_request, &m_file, &m_web})
        listener->setConnectionLimits(Server::MAX_CONNECTIONS_PER_ADDRESS, cap);
    qCInfo(lcListeners) << "descriptor limit" << descriptorLimit << ": at most" << cap
                        << "connections a listener";
}

QString Listeners::serverAddressSetting() const
{
    return m_context.registry ? ServerRegistry::read(*m_context.registry, ServerRegistry::SERVER_IP)
                              : QString();
}

std::optional<QString> Listeners::startWithConsole()
{
    const QString address = serverAddressSetting().trimmed();
    QStringList failures;
    // Failures are gathered, not returned at the first, so one taken port does not keep the other
    // listeners from starting.
    const auto note = [&failures](bool started, const Server &listener) {
        if (!started)
            failures.append(listener.objectName() + QStringLiteral(" (") + listener.StartError()
                            + QLatin1Char(')'));
    };
    note(startRequestListener(address), m_request);
    note(m_file.StartServer(port(PortId::File), address), m_file);
    note(m_web.StartServer(port(PortId::Web), address), m_web);
    Q_EMIT stateChanged();
    if (failures.isEmpty())
        return std::nullopt;
    return failures.join(QStringLiteral(", "));
}

bool Listeners::startServing(const QString &address)
{
    const QString trimmed = address.trimmed();
    // StartServer would take a blank address for the primary one, and the blank would then be
    // stored as the setting.
    if (trimmed.isEmpty())
        return false;
    startRequestListener(trimmed);
    m_file.StartServer(port(PortId::File), trimmed);
    if (m_context.registry)
        ServerRegistry::write(*m_context.registry, ServerRegistry::SERVER_IP, trimmed);
    m_context.log->LogWindow(QStringLiteral("Start server listening for client request"));
    Q_EMIT stateChanged();
    return true;
}

void Listeners::stopServing()
{
    m_request.StopServer();
    m_file.StopServer();
    m_requestFailed = false;
    m_context.log->LogWindow(QStringLiteral("Stop server listening for client request"));
    Q_EMIT stateChanged();
}

bool Listeners::startRequestListener(const QString &address)
{
    // Cleared before the attempt: StartFailed is raised inside StartServer, so clearing afterwards
    // would wipe out a failure just recorded.
    m_requestFailed = false;
    return m_request.StartServer(port(PortId::Request), address);
}

QString Listeners::stateText() const
{
    // The flag goes first because a failed StartServer leaves State as it was: a running listener
    // restarted on an address it cannot bind would still say "Running".
    return QStringLiteral("Server State [") + (m_requestFailed ? FAILED_STATE : m_request.State())
           + QLatin1Char(']');
}

void Listeners::setWebFingerprints(const QString &certificate, const QString &authority)
{
    m_webCertificateText = QStringLiteral("Web certificate SHA-256 ") + certificate
                           + QStringLiteral("\nWeb authority SHA-256 ") + authority;
    Q_EMIT stateChanged();
}

QString Listeners::addressText() const
{
    return QStringLiteral("Server IP : ") + m_request.ServerIP();
}

} // namespace kuv
