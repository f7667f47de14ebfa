#pragma once

#include "server/comms/server/tlsreadylistener.h"

#include "server/core/refusalthrottle.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>

class QTcpSocket;

namespace kuv {

// The listening component: one listening TCP socket and one socket per accepted connection,
// each known by a small index. The listening socket is index 1; an accepted connection gets
// the lowest index not in use from 2 on, so an index comes free again as soon as its
// connection has ended or been closed, however long other connections stay. The server
// program holds three of them: the request listener, the file listener and the web console
// listener.
//
// One host cannot crowd out the others: at most MAX_CONNECTIONS_PER_ADDRESS connections
// from one address and MAX_CONNECTIONS in all are open at a time. Beyond that a connection
// still waiting for its whole request gives way to the new one (ConnectionAdmission); only
// when every connection has a request under way (markAnswering) is the new one closed at
// once, unannounced. Addresses the handler does not serve (setStrangers) have slots of their
// own, a few, so they never take one from those it serves. A connection that sends nothing
// within SILENCE_LIMIT_MS is closed: stations and browsers send at once. When accepting
// fails (out of descriptors) the listener logs it and tries again after ACCEPT_PAUSE_MS,
// never giving up. A deadline (setDeadline) closes a connection that has taken too long, counted
// from its accept or from its last piece of data in either direction, and raises SocketClosed
// as if the peer had hung up.
//
// Data is passed on as it arrives: a message that comes in two pieces raises DataArrival
// twice, and putting pieces together is the handler's business. Host names are never looked
// up: a connection's remote host is its address.
class Server : public QObject
{
    Q_OBJECT
public:
    // Socket states as the component reports them.
    enum class SocketState : qint16 {
        Closed = 0,
        Open = 1,
        Listening = 2,
        ConnectionPending = 3,
        ResolvingHost = 4,
        HostResolved = 5,
        Connecting = 6,
        Connected = 7,
        PeerClosing = 8,
        Error = 9,
    };

    static inline const QString RUNNING = QStringLiteral("Running");
    static inline const QString CLOSED = QStringLiteral("Closed");

    static constexpr qint16 LISTENING_INDEX = 1;
    // Indexes are 16-bit: a connection that would need a higher one is not accepted.
    static constexpr int HIGHEST_INDEX = 32767;
    // A station or updater needs one connection at a time, a browser a few.
    static constexpr int MAX_CONNECTIONS_PER_ADDRESS = 8;
    // Every station of a large café at once, with room to spare.
    static constexpr int MAX_CONNECTIONS = 1024;
    // Addresses the handler does not serve get an answer that it does not, no more.
    static constexpr int STRANGER_CONNECTIONS_PER_ADDRESS = 1;
    static constexpr int MAX_STRANGER_CONNECTIONS = 16;
    static constexpr int SILENCE_LIMIT_MS = 2000;
    static constexpr int ACCEPT_PAUSE_MS = 500;

    // From when a connection's deadline runs.
    enum class DeadlineStart {
        Accept,       // the whole connection must be over within the deadline
        LastActivity, // each piece read or written starts the deadline anew
    };

    explicit Server(QObject *parent = nullptr);
    ~Server() override;

    // Binds the listening socket to `localPort` on `localIp` (the machine's primary address
    // when empty) and listens. A socket already listening is closed first; connections stay.
    // On failure (port taken, not an address of this machine, not an address at all)
    // StartFailed is raised and State is left as it was.
    bool StartServer(qint32 localPort, const QString &localIp = QString());
    // Closes the listening socket and every connection; State becomes "Closed".
    void StopServer();

    // Sends on a connection; a missing or closed index is ignored.
    void SendData(qint16 index, const QByteArray &data);
    // Closes a connection without an event; a reply written just before still goes out. Its
    // index is free for the next connection at once.
    void CloseSocket(qint16 index);

    // Errors give empty text or 0.
    QString GetRemoteHost(qint16 index) const;
    QString GetRemoteIP(qint16 index) const;
    qint32 GetBytesReceived(qint16 index) const;
    qint32 GetLocalPort(qint16 index) const;
    qint16 GetState(qint16 index) const;
    // Bytes handed to SendData that have not yet gone out on the connection; 0 on error.
    qint64 GetBytesToSend(qint16 index) const;

    qint32 ServerPort() const;
    // The address the listening socket is bound to (or was, or is to be when never started).
    QString ServerIP() const;
    // The highest index in use minus 1: the number of open connections only while no lower
    // index is free.
    qint32 ConnectionCount() const;
    // The number of connections open now.
    int openConnections() const { return int(m_connections.size()); }
    QString State() const { return m_state; }
    // Why the last StartServer failed; empty after a start that succeeded.
    QString StartError() const { return m_startError; }

    // At most this many bytes of a connection are held unread at a time (0: no limit), so a
    // handler that refuses an oversized message stops the reading there.
    void setReadLimit(qint64 bytes) { m_readLimit = bytes; }
    // Every connection accepted from now on is closed once `milliseconds` have passed since
    // `start` (0: never).
    void setDeadline(int milliseconds, DeadlineStart start);
    // The listeners lower them below the process's descriptor limit; tests lower them too.
    void setConnectionLimits(int perAddress, int overall);
    // From now on a connection whose first byte opens a TLS handshake is taken into TLS with
    // `configuration` (its certificate and key) and its data passed on decrypted; any other
    // connection stays plain. Already open connections stay as they are.
    void setTls(const QSslConfiguration &configuration);
    bool offersTls() const { return m_tls.has_value(); }
    // Whether a connection speaks TLS (false for a missing index).
    bool isEncrypted(qint16 index) const;
    int maxConnections() const { return m_maxConnections; }
    // Peers for whom `isStranger` holds are kept to the stranger slots.
    void setStrangers(std::function<bool(const QHostAddress &peer)> isStranger);
    // Tests shorten it; 0: never.
    void setSilenceLimit(int milliseconds) { m_silenceMs = milliseconds; }
    // The connection has brought its whole request: it no longer gives way to new ones.
    void markAnswering(qint16 index);

Q_SIGNALS:
    void DataArrival(qint16 index, const QByteArray &data, qint32 bytesTotal,
                     const QString &remoteIp, const QString &remoteHost);
    void SendComplete(qint16 index);
    void SocketOpened(qint16 index, qint32 localPort, const QString &remoteIp,
                      const QString &remoteHost);
    void SocketClosed(qint16 index, qint32 localPort, const QString &remoteIp,
                      const QString &remoteHost);
    void ServerStarted();
    void ServerStopped();
    void StartFailed();

private:
    // What a connection speaks: on a listener that offers TLS, unknown until its first byte.
    enum class Transport : char { Plain, Undecided, Encrypted };
    struct Connection {
        QPointer<QTcpSocket> socket;
        QHostAddress peer; // plain
        QTimer *deadline = nullptr; // a child of the socket
        Transport transport = Transport::Plain;
        quint64 serial = 0;
        bool stranger = false;
        bool answering = false;
        bool heard = false; // it has sent something
    };

    void acceptConnections();
    void acceptFailed(QAbstractSocket::SocketError error);
    void accept(QTcpSocket *socket);
    // The slot for a new connection from `peer`, another connection closed for it when it
    // must give way; false: none.
    bool makeRoom(const QHostAddress &peer, bool stranger);
    void refuseLogged(const QHostAddress &peer, const QString &why);
    void startSilenceLimit(qint16 index, QTcpSocket *socket);
    void closeAsHungUp(qint16 index, const char *why);
    void startDeadline(qint16 index, QTcpSocket *socket);
    void deadlinePassed(qint16 index);
    void readArrival(qint16 index);
    // Whether the connection's data is to be read as it is; false while the TLS handshake is
    // still to come or has just been started.
    bool transportDecided(Connection &connection);
    void peerClosed(qint16 index);
    QTcpSocket *socketAt(qint16 index) const;
    int freeIndex() const;
    int highestIndex() const;
    void discard(QTcpSocket *socket);

    TlsReadyListener m_listener;
    // Only a listener that speaks TLS holds a configuration.
    std::optional<QSslConfiguration> m_tls;
    QHostAddress m_boundAddress;
    QString m_state = CLOSED;
    QString m_startError;
    qint64 m_readLimit = 0;
    int m_deadlineMs = 0;
    DeadlineStart m_deadlineStart = DeadlineStart::Accept;
    int m_maxPerAddress = MAX_CONNECTIONS_PER_ADDRESS;
    int m_maxConnections = MAX_CONNECTIONS;
    int m_silenceMs = SILENCE_LIMIT_MS;
    std::function<bool(const QHostAddress &)> m_isStranger;
    quint64 m_lastSerial = 0;
    QTimer m_acceptPause;
    RefusalThrottle m_refusals;
    QElapsedTimer m_sinceStart;
    // The open connections by index.
    std::map<int, Connection> m_connections;
};

} // namespace kuv
