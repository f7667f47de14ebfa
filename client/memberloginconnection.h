#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

namespace kuvclient {

// The station's request connection (`Winsock2`): one TCP connection per request to the
// server's request listener, made from the station's own address, so that the server sees
// the address the request names. Waits keep the station working (command datagrams and the
// watchdog run meanwhile) and are bounded: a server that does not take the connection or
// does not answer counts as unreachable after WAIT_MS.
//
// A reply is read until the server stops sending for a moment, so one that arrives in
// pieces is passed on whole.
class ServerSignatures;

class MemberLoginConnection : public QObject
{
    Q_OBJECT
public:
    static constexpr int WAIT_MS = 10000;
    static constexpr int REPLY_SETTLE_MS = 100;

    // `bindAddress` null: the system picks the station's address.
    explicit MemberLoginConnection(QHostAddress bindAddress, QObject *parent = nullptr);
    ~MemberLoginConnection() override;

    void setWait(int milliseconds) { m_waitMs = milliseconds; }
    // Requests go out signed and replies are checked when the station has the café key.
    void setSignatures(ServerSignatures *signatures) { m_signatures = signatures; }

    // CloseRequestSocket: ends a connection still open; a reply still due is not awaited.
    void close();

    // ConnectRequestSocket: connects to `serverAddress` (numeric; a name is never looked up)
    // on the request port. False when the connection failed or was not made in time, or was
    // closed or made anew for another request while this one waited.
    bool connectTo(const QString &serverAddress);

    // The station's address as the connection's local end reports it.
    QString localAddress() const;
    // Where the last connection made went, kept after it closes: a reply may be handed on
    // once the server has hung up.
    QHostAddress peerAddress() const { return m_peer; }

    // Sends one request on the open connection; its reply follows with replyReceived, or
    // noReply once the wait is over. False when the request could not be written.
    bool send(const QByteArray &request);

Q_SIGNALS:
    void replyReceived(const QByteArray &reply);
    void noReply();

private:
    void readPiece();
    void deliver();
    void stopWaiting();

    QHostAddress m_bindAddress;
    int m_waitMs = WAIT_MS;
    QTcpSocket m_socket;
    QTimer m_replyWait;
    QTimer m_settle;
    QByteArray m_reply;
    QHostAddress m_peer;
    // The station's end of the last connection, kept after it closes (what the reply is
    // signed for).
    QHostAddress m_local;
    ServerSignatures *m_signatures = nullptr;
    // Counts the connections closed: a wait to connect that sees it change has lost its socket.
    quint64 m_closes = 0;
};

} // namespace kuvclient
