/*
 * Accepts TCP connections, keeps each in a map under a small index and reports to its owner
 * through signals that carry the index. A new socket first needs a slot from makeRoom, then gets
 * the lowest free index; its data goes through readArrival, which settles between plain and TLS on
 * the first byte before it raises DataArrival. A connection that the peer ends, or that is closed
 * as if it had, raises SocketClosed; one closed by the owner does not. Handlers may close
 * connections or stop the server from within a signal, so entries are looked up again after one is
 * raised.
 */
#include "server/comms/server/server.h"

#include "common/numericaddress.h"
#include "server/comms/listeneraddress.h"
#include "server/comms/server/connectionadmission.h"

#include <QLoggingCategory>
#include <QSslSocket>
#include <QTcpSocket>

namespace kuv {

namespace {

Q_LOGGING_CATEGORY(lcListener, "kuv.listener")

// An IPv4 peer of a dual-stack socket shows as ::ffff:a.b.c.d; people know it as a.b.c.d.
QString addressText(const QHostAddress &address)
{
    if (address.isNull())
        return QString();
    return plainAddress(address).toString();
}

// An unconnected socket counts as closed or failed by its last error: UnknownSocketError is what
// Qt reports while none has occurred. ConnectionPending and HostResolved have no Qt counterpart
// and do not come from here.
Server::SocketState stateOf(const QTcpSocket &socket)
{
    using State = Server::SocketState;
    switch (socket.state()) {
    case QAbstractSocket::UnconnectedState:
        return socket.error() == QAbstractSocket::UnknownSocketError ? State::Closed : State::Error;
    case QAbstractSocket::HostLookupState:
        return State::ResolvingHost;
    case QAbstractSocket::ConnectingState:
        return State::Connecting;
    case QAbstractSocket::ConnectedState:
        return State::Connected;
    case QAbstractSocket::BoundState:
        return State::Open;
    case QAbstractSocket::ListeningState:
        return State::Listening;
    case QAbstractSocket::ClosingState:
        return State::PeerClosing;
    }
    return State::Closed;
}

} // namespace

Server::Server(QObject *parent)
    : QObject(parent)
{
    connect(&m_listener, &QTcpServer::newConnection, this, &Server::acceptConnections);
    connect(&m_listener, &QTcpServer::acceptError, this, &Server::acceptFailed);
    m_acceptPause.setSingleShot(true);
    m_acceptPause.setInterval(ACCEPT_PAUSE_MS);
    connect(&m_acceptPause, &QTimer::timeout, this, [this] {
        // A StartServer that failed during the pause has closed the listening socket without
        // stopping this timer, so there may be nothing to resume.
        if (m_listener.isListening()) {
            m_listener.resumeAccepting();
            // What waited meanwhile is taken at once.
            acceptConnections();
        }
    });
    // The clock for the times handed to m_refusals.
    m_sinceStart.start();
}

Server::~Server()
{
    // The sockets are children of this object and are deleted by QObject's destructor, after
    // m_connections is gone. With their signals cut here, no handler can run on a half-destroyed
    // server.
    for (auto &[index, connection] : m_connections) {
        if (connection.socket)
            connection.socket->disconnect(this);
    }
}

void Server::setDeadline(int milliseconds, DeadlineStart start)
{
    // Open connections keep the timer they were given, but the choice of start is read at each
    // piece of data and so changes for them too.
    m_deadlineMs = milliseconds;
    m_deadlineStart = start;
}

void Server::setConnectionLimits(int perAddress, int overall)
{
    m_maxPerAddress = perAddress;
    m_maxConnections = overall;
}

void Server::setTls(const QSslConfiguration &configuration)
{
    // Stored before TLS is offered, since transportDecided reads m_tls for a connection that opens
    // a handshake.
    m_tls = configuration;
    m_listener.setOffersTls(true);
}

bool Server::isEncrypted(qint16 index) const
{
    const auto entry = m_connections.find(index);
    return entry != m_connections.end() && entry->second.transport == Transport::Encrypted;
}

void Server::setStrangers(std::function<bool(const QHostAddress &)> isStranger)
{
    m_isStranger = std::move(isStranger);
}

void Server::markAnswering(qint16 index)
{
    const auto entry = m_connections.find(index);
    if (entry != m_connections.end())
        entry->second.answering = true;
}

bool Server::StartServer(qint32 localPort, const QString &localIp)
{
    // Only numeric addresses: a name would have to be looked up.
    const QHostAddress address = localIp.trimmed().isEmpty() ? listenerAddress(QString())
                                                             : QHostAddress(localIp.trimmed());
    // Checked before the listening socket is closed, so a bad address or port leaves a running
    // listener as it is. Port 0 passes: the system then picks a free port, which ServerPort
    // reports.
    if (localPort < 0 || localPort > 65535 || address.isNull()) {
        m_startError = QStringLiteral("not a numeric address and port: ") + localIp.trimmed()
                       + QLatin1Char(':') + QString::number(localPort);
        Q_EMIT StartFailed();
        return false;
    }
    // A QTcpServer that is listening refuses to listen again, so the old socket goes first. When
    // the bind below fails, nothing listens any more, while open connections stay.
    m_listener.close();
    m_boundAddress = address;
    if (!m_listener.listen(address, quint16(localPort))) {
        m_startError = address.toString() + QLatin1Char(':') + QString::number(localPort)
                       + QStringLiteral(": ") + m_listener.errorString();
        Q_EMIT StartFailed();
        return false;
    }
    m_startError.clear();
    m_state = RUNNING;
    Q_EMIT ServerStarted();
    return true;
}

void Server::StopServer()
{
    m_listener.close();
    m_acceptPause.stop();
    // The map is emptied before any socket is aborted, so the loop runs over a copy nothing else
    // can change and a lookup by index finds nothing. No SocketClosed is raised for these
    // connections.
    const auto connections = std::exchange(m_connections, {});
    for (const auto &[index, connection] : connections) {
        if (connection.socket)
            discard(connection.socket);
    }
    m_state = CLOSED;
    Q_EMIT ServerStopped();
}

void Server::acceptConnections()
{
    // Takes all that wait, not one per signal; a later signal that finds the queue empty does
    // nothing.
    while (QTcpSocket *socket = m_listener.nextPendingConnection())
        accept(socket);
}

// Qt pauses a listener whose accept failed for good (out of descriptors); like nginx it
// tries again after a pause, by which the flood that caused it may have let go.
void Server::acceptFailed(QAbstractSocket::SocketError error)
{
    // The throttle decides only about the log line; the pause below follows either way.
    if (const auto leftOut = m_refusals.admit(QStringLiteral("accept"), m_sinceStart.elapsed()))
        qCWarning(lcListener).noquote() << objectName() << "cannot accept a connection ("
                                        << m_listener.errorString() << ", error" << int(error)
                                        << "): accepting again in" << ACCEPT_PAUSE_MS << "ms"
                                        << leftOutText(*leftOut);
    m_listener.pauseAccepting();
    m_acceptPause.start();
}

void Server::refuseLogged(const QHostAddress &peer, const QString &why)
{
    if (const auto leftOut = m_refusals.admit(QStringLiteral("refuse"), m_sinceStart.elapsed()))
        qCWarning(lcListener).noquote() << objectName() << "connection from" << addressText(peer)
                                        << "closed:" << why << leftOutText(*leftOut);
}

bool Server::makeRoom(const QHostAddress &peer, bool stranger)
{
    // Only connections of the newcomer's own kind are counted and can give way, so a stranger
    // never costs a served address its slot. A second connection from one stranger address, for
    // example, meets the cap of 1, and admitConnection decides whether it is refused or the first
    // one goes.
    std::vector<HeldConnection> held;
    for (const auto &[index, connection] : m_connections) {
        if (connection.stranger == stranger)
            held.push_back({index, connection.peer, connection.serial, connection.answering});
    }
    const ConnectionCaps caps = stranger
        ? ConnectionCaps{STRANGER_CONNECTIONS_PER_ADDRESS, MAX_STRANGER_CONNECTIONS}
        : ConnectionCaps{m_maxPerAddress, m_maxConnections};
    const Admission admission = admitConnection(held, peer, caps);
    switch (admission.verdict) {
    case Admission::Verdict::Admit:
        return true;
    case Admission::Verdict::Refuse:
        refuseLogged(peer, QStringLiteral("too many connections"));
        return false;
    case Admission::Verdict::AdmitInPlaceOf:
        closeAsHungUp(qint16(admission.givesWay), "it gives way to a new one");
        return true;
    }
    return false;
}

void Server::accept(QTcpSocket *socket)
{
    // Plain form, so that a peer seen through a dual-stack socket counts towards the same
    // per-address limit as one seen directly.
    const QHostAddress peer = plainAddress(socket->peerAddress());
    const bool stranger = m_isStranger && m_isStranger(peer);
    // makeRoom comes first because it may free an index: with 2, 3 and 4 in use and 3 giving way,
    // the new connection becomes 3. A refused socket has no entry yet, so it goes without a
    // signal.
    if (!makeRoom(peer, stranger) || freeIndex() > HIGHEST_INDEX) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    const int index = freeIndex();
    const qint16 n = qint16(index);
    socket->setParent(this);
    if (m_readLimit > 0)
        socket->setReadBufferSize(m_readLimit);
    // The socket's class tells whether TLS is possible; only an SSL socket has its first byte
    // examined. The serial grows with each connection and, unlike the index, is not handed out
    // again.
    m_connections[index] = Connection{socket, peer, nullptr,
                                      qobject_cast<QSslSocket *>(socket) ? Transport::Undecided
                                                                         : Transport::Plain,
                                      ++m_lastSerial, stranger, false, false};
    // The handlers keep the index, not the entry, which may be gone by the time they run.
    // CloseSocket and discard cut them, so an old socket cannot act on a connection that has taken
    // over its index.
    connect(socket, &QTcpSocket::readyRead, this, [this, n] { readArrival(n); });
    connect(socket, &QTcpSocket::disconnected, this, [this, n] { peerClosed(n); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, n, socket] {
        if (m_deadlineStart == DeadlineStart::LastActivity) {
            const auto entry = m_connections.find(n);
            if (entry != m_connections.end() && entry->second.deadline)
                entry->second.deadline->start();
        }
        if (socket->bytesToWrite() == 0)
            Q_EMIT SendComplete(n);
    });
    // Both limits are set before SocketOpened is raised: its handler may close the connection, and
    // m_connections[index] would then create an empty entry for an index no longer in use.
    startDeadline(n, socket);
    startSilenceLimit(n, socket);
    Q_EMIT SocketOpened(n, GetLocalPort(n), GetRemoteIP(n), GetRemoteHost(n));
}

void Server::startSilenceLimit(qint16 index, QTcpSocket *socket)
{
    if (m_silenceMs <= 0)
        return;
    // A socket closed by CloseSocket can live on while its reply goes out, and this timer with it.
    // If index 2 is closed after 1 s and taken again at 1.5 s, the old timer fires at 2 s; without
    // the serial it would close the new connection after half a second of silence.
    const quint64 serial = m_connections[index].serial;
    QTimer::singleShot(m_silenceMs, socket, [this, index, serial] {
        const auto entry = m_connections.find(index);
        if (entry != m_connections.end() && entry->second.serial == serial && !entry->second.heard)
            closeAsHungUp(index, "it sent nothing");
    });
}

void Server::startDeadline(qint16 index, QTcpSocket *socket)
{
    if (m_deadlineMs <= 0)
        return;
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    timer->setInterval(m_deadlineMs);
    connect(timer, &QTimer::timeout, this, [this, index] { deadlinePassed(index); });
    m_connections[index].deadline = timer;
    timer->start();
}

void Server::deadlinePassed(qint16 index)
{
    closeAsHungUp(index, "its time is up");
}

void Server::closeAsHungUp(qint16 index, const char *why)
{
    QTcpSocket *socket = socketAt(index);
    if (!socket)
        return;
    // The reason is the throttle's key, so each kind of closing is handed to it separately.
    if (const auto leftOut = m_refusals.admit(QLatin1String(why), m_sinceStart.elapsed()))
        qCInfo(lcListener).noquote() << objectName() << "connection" << index << "from"
                                     << GetRemoteIP(index) << "closed:" << why << leftOutText(*leftOut);
    // Raised while the entry still stands, so the handler can ask about the connection. The
    // handler may close it, hence the fresh lookup and the comparison of sockets afterwards; the
    // pointer stays usable because the closing methods delete through deleteLater.
    Q_EMIT SocketClosed(index, GetLocalPort(index), GetRemoteIP(index), GetRemoteHost(index));
    const auto entry = m_connections.find(index);
    if (entry != m_connections.end() && entry->second.socket == socket)
        m_connections.erase(entry);
    discard(socket);
}

void Server::readArrival(qint16 index)
{
    QTcpSocket *socket = socketAt(index);
    // peerClosed calls this too, when there may be nothing left, and an empty DataArrival must not
    // be raised.
    if (!socket || socket->bytesAvailable() <= 0)
        return;
    Connection &connection = m_connections[index];
    // Any byte counts, even the first of a TLS handshake, so the silence limit does not cut off a
    // handshake under way.
    connection.heard = true;
    if (m_deadlineStart == DeadlineStart::LastActivity) {
        if (QTimer *deadline = connection.deadline)
            deadline->start();
    }
    if (!transportDecided(connection))
        return;
    const QByteArray data = socket->readAll();
    // Last step on purpose: the handler may close the connection, which destroys the entry that
    // `connection` refers to.
    Q_EMIT DataArrival(index, data, qint32(data.size()), GetRemoteIP(index), GetRemoteHost(index));
}

bool Server::transportDecided(Connection &connection)
{
    if (connection.transport != Transport::Undecided)
        return true;
    // The cast holds because accept marks only a QSslSocket as Undecided.
    auto *socket = static_cast<QSslSocket *>(connection.socket.data());
    // Peeking an unencrypted QSslSocket leaves the bytes for the handshake to read.
    char first = 0;
    if (socket->peek(&first, 1) < 1)
        return false;
    if (first != TLS_HANDSHAKE_RECORD) {
        connection.transport = Transport::Plain;
        return true;
    }
    // Settled before the handshake starts, so later arrivals, by then decrypted, pass straight
    // through. The bytes at hand belong to the handshake, and returning false keeps them from the
    // handler.
    connection.transport = Transport::Encrypted;
    socket->setSslConfiguration(*m_tls);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::SslHandshakeFailedError)
            qCInfo(lcListener) << objectName() << "TLS handshake from"
                               << addressText(socket->peerAddress()) << "failed:" << socket->errorString();
    });
    socket->startServerEncryption();
    return false;
}

void Server::peerClosed(qint16 index)
{
    QTcpSocket *socket = socketAt(index);
    if (!socket)
        return;
    // What came with the close is still the peer's data.
    readArrival(index);
    Q_EMIT SocketClosed(index, GetLocalPort(index), GetRemoteIP(index), GetRemoteHost(index));
    // The handler may have stopped the server or closed the socket meanwhile.
    const auto entry = m_connections.find(index);
    // An entry alone proves nothing: the index could by now belong to a newer connection with
    // another socket.
    if (entry != m_connections.end() && entry->second.socket == socket)
        m_connections.erase(entry);
    discard(socket);
}

void Server::SendData(qint16 index, const QByteArray &data)
{
    QTcpSocket *socket = socketAt(index);
    // Data for a socket that is already closing is dropped without notice. What cannot go out at
    // once stays in the socket's buffer, where GetBytesToSend counts it.
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
        socket->write(data);
        socket->flush(); // on its way at once, not after the handler is done
    }
}

void Server::CloseSocket(qint16 index)
{
    const auto entry = m_connections.find(index);
    if (entry == m_connections.end())
        return;
    QTcpSocket *socket = entry->second.socket;
    // The timer knows only the index. Left running while the socket sends its last bytes, it could
    // close the next connection to get that index.
    if (QTimer *deadline = entry->second.deadline) {
        deadline->stop();
        QObject::disconnect(deadline, nullptr, this, nullptr);
    }
    m_connections.erase(entry);
    if (!socket)
        return;
    // From here the owner hears nothing more of this connection. The steps below have the socket
    // itself as context, so they work without an entry and end with the socket.
    socket->disconnect(this);
    // Even a peer that never reads its reply goes within the deadline.
    if (m_deadlineMs > 0)
        QTimer::singleShot(m_deadlineMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    // A reply written just before still goes out before the connection ends.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Qt closes the connection only after the data already written has gone out, unlike abort,
    // which drops it.
    socket->disconnectFromHost();
    // A socket that was already unconnected raises no disconnected signal, so its deletion is
    // scheduled here. Scheduling it twice does no harm.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

void Server::discard(QTcpSocket *socket)
{
    // Signals are cut first, because abort raises disconnected and would lead into peerClosed.
    // Unsent data is lost, and deletion waits for the event loop since this may run inside one of
    // the socket's own signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

QTcpSocket *Server::socketAt(qint16 index) const
{
    const auto entry = m_connections.find(index);
    // Null both for an unknown index and for an entry whose socket has been deleted, which the
    // QPointer notices.
    return entry == m_connections.end() ? nullptr : entry->second.socket.data();
}

int Server::freeIndex() const
{
    // The map is sorted, so the first key that differs from the count marks a gap: 2, 3, 5 gives
    // 4, and an empty map gives 2. With every index up to HIGHEST_INDEX in use the result is one
    // above it, which accept refuses.
    int index = LISTENING_INDEX + 1;
    for (const auto &[used, connection] : m_connections) {
        if (used != index)
            break;
        ++index;
    }
    return index;
}

int Server::highestIndex() const
{
    return m_connections.empty() ? LISTENING_INDEX : m_connections.rbegin()->first;
}

QString Server::GetRemoteHost(qint16 index) const
{
    return GetRemoteIP(index);
}

QString Server::GetRemoteIP(qint16 index) const
{
    const QTcpSocket *socket = socketAt(index);
    return socket ? addressText(socket->peerAddress()) : QString();
}

qint32 Server::GetBytesReceived(qint16 index) const
{
    const QTcpSocket *socket = socketAt(index);
    return socket ? qint32(socket->bytesAvailable()) : 0;
}

qint32 Server::GetLocalPort(qint16 index) const
{
    if (index == LISTENING_INDEX)
        return ServerPort();
    const QTcpSocket *socket = socketAt(index);
    return socket ? socket->localPort() : 0;
}

qint16 Server::GetState(qint16 index) const
{
    if (index == LISTENING_INDEX)
        return qint16(m_listener.isListening() ? SocketState::Listening : SocketState::Closed);
    const QTcpSocket *socket = socketAt(index);
    return qint16(socket ? stateOf(*socket) : SocketState::Closed);
}

qint64 Server::GetBytesToSend(qint16 index) const
{
    const QTcpSocket *socket = socketAt(index);
    return socket ? socket->bytesToWrite() : 0;
}

qint32 Server::ServerPort() const
{
    return m_listener.isListening() ? m_listener.serverPort() : 0;
}

QString Server::ServerIP() const
{
    // After a failed bind this still names the address that was tried, as StartServer stores it
    // before listening.
    if (m_listener.isListening())
        return addressText(m_listener.serverAddress());
    return addressText(m_boundAddress.isNull() ? listenerAddress(QString()) : m_boundAddress);
}

qint32 Server::ConnectionCount() const
{
    // With only 2 and 5 open this gives 4, not 2; with none open it gives 0.
    return highestIndex() - LISTENING_INDEX;
}

} // namespace kuv
