/*
 * Carries one request at a time over a single reused socket: connectTo, then send, then either
 * replyReceived or noReply. Pieces of a reply gather in m_reply until the server pauses, hangs up,
 * sends too much or the wait runs out. connectTo runs an event loop of its own, so another request
 * can come in during it; m_closes shows the first one that its socket is gone. send relies on the
 * local address that connectTo stored.
 */
#include "client/memberloginconnection.h"

#include "client/serversignatures.h"
#include "common/ports.h"
#include "common/protocollimits.h"

#include <QEventLoop>

namespace kuvclient {

MemberLoginConnection::MemberLoginConnection(QHostAddress bindAddress, QObject *parent)
    : QObject(parent)
    , m_bindAddress(std::move(bindAddress))
{
    m_socket.setObjectName(QStringLiteral("Winsock2"));
    // One byte over the limit, so that readPiece can tell an oversized reply from one that just
    // fits.
    m_socket.setReadBufferSize(MAX_REQUEST_BYTES + 1);
    m_replyWait.setSingleShot(true);
    m_settle.setSingleShot(true);
    connect(&m_socket, &QTcpSocket::readyRead, this, &MemberLoginConnection::readPiece);
    connect(&m_settle, &QTimer::timeout, this, &MemberLoginConnection::deliver);
    // Pieces do not restart this timer, so it also bounds a server that keeps sending little by
    // little; what has come by then is delivered as it is.
    connect(&m_replyWait, &QTimer::timeout, this, [this] {
        if (!m_reply.isEmpty()) {
            deliver();
            return;
        }
        stopWaiting();
        Q_EMIT noReply();
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        // After close() the reply is empty and the wait stopped, so a connection ended from this
        // side raises no signal.
        if (!m_reply.isEmpty()) {
            deliver();
        } else if (m_replyWait.isActive()) {
            // The server hung up without answering: no use waiting any longer.
            stopWaiting();
            Q_EMIT noReply();
        }
    });
}

MemberLoginConnection::~MemberLoginConnection()
{
    // The socket goes last and says "disconnected" as it goes, when the timers its handlers
    // use are gone already.
    m_socket.disconnect(this);
}

void MemberLoginConnection::close()
{
    ++m_closes;
    // Waiting and reply are cleared before the socket is closed, or its disconnected handler would
    // deliver the remains.
    stopWaiting();
    m_reply.clear();
    m_socket.disconnectFromHost();
    // disconnectFromHost lingers while bytes are still unwritten; abort drops them, leaving the
    // socket free for the next connection.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
}

bool MemberLoginConnection::connectTo(const QString &serverAddress)
{
    close();
    // Read after close(), which raises the count itself; from here a change means that someone
    // else closed the socket.
    const quint64 closes = m_closes;
    m_peer.clear();
    const QHostAddress server(serverAddress.trimmed());
    if (server.isNull())
        return false;
    if (!m_bindAddress.isNull() && !m_socket.bind(m_bindAddress, 0))
        return false;

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&m_socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    // A refused connection ends the wait at once instead of using up the timeout.
    connect(&m_socket, &QTcpSocket::stateChanged, &loop, [&loop](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            loop.quit();
    });
    m_socket.connectToHost(server, port(PortId::Request));
    const auto pending = [this] {
        const auto state = m_socket.state();
        return state != QAbstractSocket::ConnectedState && state != QAbstractSocket::UnconnectedState;
    };
    // When the connection is already made or refused, its signal has gone by and could no longer
    // end the loop.
    if (pending()) {
        timeout.start(m_waitMs);
        loop.exec();
        // Another request ran inside the wait and took the socket over: it is that one's now.
        if (closes != m_closes)
            return false;
    }
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_peer = m_socket.peerAddress();
        m_local = QHostAddress(localAddress());
        return true;
    }
    m_socket.abort();
    return false;
}

QString MemberLoginConnection::localAddress() const
{
    // An IPv4 address mapped into IPv6 is given in plain dotted form.
    bool isIPv4 = false;
    const quint32 ipv4 = m_socket.localAddress().toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4).toString() : m_socket.localAddress().toString();
}

bool MemberLoginConnection::send(const QByteArray &request)
{
    const QByteArray wire = m_signatures ? m_signatures->signRequest(request, m_local)
                                         : request;
    if (m_socket.state() != QAbstractSocket::ConnectedState || m_socket.write(wire) != wire.size())
        return false;
    m_socket.flush();
    // This wait is separate from the one for connecting, so with the default 10 seconds each a
    // request can take about 20 to fail.
    m_replyWait.start(m_waitMs);
    return true;
}

// Each piece restarts the settle time: with pieces at 0, 60 and 150 ms the reply is delivered at
// about 250 ms.
void MemberLoginConnection::readPiece()
{
    m_reply += m_socket.readAll();
    // More than any reply can hold is not read on: it goes as it is, to be found wanting.
    if (m_reply.size() > MAX_REQUEST_BYTES)
        deliver();
    else
        m_settle.start(REPLY_SETTLE_MS);
}

void MemberLoginConnection::deliver()
{
    stopWaiting();
    // Emptied before the signal goes out: a slot may close the socket, and the disconnected
    // handler must not find the same reply again.
    const QByteArray reply = std::exchange(m_reply, {});
    if (!m_signatures) {
        Q_EMIT replyReceived(reply);
        return;
    }
    // A reply the café server did not sign is no reply at all.
    const std::optional<QByteArray> text = m_signatures->acceptReply(reply, m_local, m_peer);
    if (text)
        Q_EMIT replyReceived(*text);
    else
        Q_EMIT noReply();
}

void MemberLoginConnection::stopWaiting()
{
    m_replyWait.stop();
    m_settle.stop();
}

} // namespace kuvclient
