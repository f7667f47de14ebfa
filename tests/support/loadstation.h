#pragma once

// A station as a load test drives it: over and over, its member logs in, asks for minutes
// and logs out, each request on a connection of its own from the station's address, as the
// station program sends them. Every reply is read with the protocol's own reader, and what
// came back, and what did not, is counted. With the café key it signs its requests and takes
// only replies signed with it, as a station with a key does.

#include "common/cafekey.h"
#include "common/clock.h"
#include "common/protocolreply.h"
#include "common/protocolrequest.h"
#include "common/signedmessage.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>

// What stations sent and got back.
struct LoadCounts {
    qint64 requests = 0;      // requests sent, of every kind
    qint64 replies = 0;       // replies received
    qint64 malformed = 0;     // replies the protocol's reader does not take
    qint64 unexpected = 0;    // well-formed replies that do not answer what was asked
    qint64 unanswered = 0;    // connections that ended, or timed out, without a reply
    qint64 retriedLogins = 0; // logins given up without a reply (sent again until the end)
    qint64 logins = 0;        // logins accepted
    qint64 refusedLogins = 0; // logins refused
    qint64 minuteRequests = 0; // requests for minutes noted
    qint64 logouts = 0;       // logouts answered after an accepted login
    QList<qint64> replyMs;    // from the connect to the reply, each request

    LoadCounts &operator+=(const LoadCounts &other)
    {
        requests += other.requests;
        replies += other.replies;
        malformed += other.malformed;
        unexpected += other.unexpected;
        unanswered += other.unanswered;
        retriedLogins += other.retriedLogins;
        logins += other.logins;
        refusedLogins += other.refusedLogins;
        minuteRequests += other.minuteRequests;
        logouts += other.logouts;
        replyMs += other.replyMs;
        return *this;
    }
};

class LoadStation
{
public:
    // How long a request waits for its reply, as long as the station program waits. A login
    // left unanswered is sent again, as the member at the station would press Login again:
    // the server drops a login whose station has hung up, so the first one changed nothing.
    static constexpr int REPLY_WAIT_MS = 10000;
    // The member uses the station for a while between the login and the request for minutes:
    // a usage is charged by the whole minutes the tick has counted, and one that rounds to
    // none ends without a usage record.
    static constexpr int USE_MS = 45000;
    static inline const QString MINUTES_ASKED = QStringLiteral("30");

    LoadStation(const QHostAddress &address, const QString &member, const QString &password,
                const QHostAddress &server, quint16 requestPort, const std::optional<CafeKey> &key = std::nullopt)
        : m_address(address)
        , m_member(member)
        , m_password(password)
        , m_server(server)
        , m_port(requestPort)
    {
        if (key) {
            m_signer = std::make_unique<MessageSigner>(*key, m_clock);
            m_verifier = std::make_unique<MessageVerifier>(*key, m_clock);
        }
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(REPLY_WAIT_MS);
        QObject::connect(&m_deadline, &QTimer::timeout, [this] { unanswered(); });
        m_use.setSingleShot(true);
        m_use.setInterval(USE_MS);
        QObject::connect(&m_use, &QTimer::timeout, [this] { send(Step::Request); });
    }

    LoadStation(const LoadStation &) = delete;
    LoadStation &operator=(const LoadStation &) = delete;

    void start() { send(Step::Login); }
    // No new login once the running cycle has logged out.
    void finish() { m_finishing = true; }
    // Nothing under way: finished after a logout, or stopped by a reply that never came.
    bool idle() const { return m_step == Step::None; }
    const LoadCounts &counts() const { return m_counts; }
    QString address() const { return m_address.toString(); }
    QString member() const { return m_member; }

private:
    enum class Step { None, Login, Using, Request, Logout };

    ProtocolRequest request(Step step) const
    {
        ProtocolRequest r;
        r.computerIp = m_address.toString();
        r.password = m_password;
        switch (step) {
        case Step::Login:
            r.kind = ProtocolRequest::Kind::Login;
            r.value = m_member;
            break;
        case Step::Request:
            r.kind = ProtocolRequest::Kind::Request;
            r.value = MINUTES_ASKED;
            break;
        case Step::Logout:
        case Step::Using:
        case Step::None:
            r.kind = ProtocolRequest::Kind::Logout;
            r.value = m_member;
            break;
        }
        return r;
    }

    void send(Step step)
    {
        m_step = step;
        m_socket = std::make_unique<QTcpSocket>();
        QTcpSocket *socket = m_socket.get();
        if (!socket->bind(m_address, 0)) {
            unanswered();
            return;
        }
        const QByteArray text = request(step).build();
        const QByteArray bytes =
            m_signer ? m_signer->sign(text, SignedMessage::Direction::Request, m_address) : text;
        QObject::connect(socket, &QTcpSocket::connected, [socket, bytes] { socket->write(bytes); });
        QObject::connect(socket, &QTcpSocket::readyRead, [this] { readReply(); });
        QObject::connect(socket, &QTcpSocket::disconnected, [this] { unanswered(); });
        QObject::connect(socket, &QTcpSocket::errorOccurred, [this] { unanswered(); });
        ++m_counts.requests;
        m_sent.start();
        m_deadline.start();
        socket->connectToHost(m_server, m_port);
    }

    // A reply comes in one write; the station reads it as it arrives, and so does this.
    void readReply()
    {
        m_deadline.stop();
        QByteArray reply = m_socket->readAll();
        ++m_counts.replies;
        m_counts.replyMs.append(m_sent.elapsed());
        closeConnection();
        if (m_verifier) {
            MessageVerifier::Result verified =
                m_verifier->verify(reply, SignedMessage::Direction::Reply, {m_address}, m_server.toString());
            if (verified.verdict != MessageVerifier::Verdict::Valid) {
                ++m_counts.malformed;
                m_step = Step::None;
                return;
            }
            reply = std::move(verified.text);
        }
        const std::optional<ProtocolReply> parsed = ProtocolReply::parse(reply);
        if (!parsed) {
            ++m_counts.malformed;
            m_step = Step::None;
            return;
        }
        next(*parsed);
    }

    void next(const ProtocolReply &reply)
    {
        switch (m_step) {
        case Step::Login:
            if (reply.kind != ProtocolReply::Kind::Password)
                return stopUnexpected();
            if (!reply.acceptsLogin(m_password)) {
                ++m_counts.refusedLogins;
                if (m_finishing) {
                    m_step = Step::None;
                    return;
                }
                return send(Step::Login);
            }
            ++m_counts.logins;
            m_step = Step::Using;
            m_use.start();
            return;
        case Step::Request:
            if (reply.kind != ProtocolReply::Kind::RequestNoted)
                return stopUnexpected();
            ++m_counts.minuteRequests;
            return send(Step::Logout);
        case Step::Logout:
            if (reply.kind != ProtocolReply::Kind::LogoutDone)
                return stopUnexpected();
            ++m_counts.logouts;
            if (m_finishing) {
                m_step = Step::None;
                return;
            }
            return send(Step::Login);
        case Step::Using:
        case Step::None:
            return;
        }
    }

    void stopUnexpected()
    {
        ++m_counts.unexpected;
        m_step = Step::None;
    }

    // The station cannot tell what the server did with another request left unanswered: it
    // stops.
    void unanswered()
    {
        if (m_step == Step::None)
            return;
        m_deadline.stop();
        closeConnection();
        if (m_step == Step::Login) {
            ++m_counts.retriedLogins;
            if (m_finishing)
                m_step = Step::None;
            else
                send(Step::Login);
            return;
        }
        ++m_counts.unanswered;
        m_step = Step::None;
    }

    void closeConnection()
    {
        if (!m_socket)
            return;
        m_socket->disconnect();
        // The station hangs up once it has its reply.
        m_socket->disconnectFromHost();
        // Deleted from the event loop: this may run inside one of the socket's own signals.
        m_socket.release()->deleteLater();
    }

    QHostAddress m_address;
    QString m_member;
    QString m_password;
    QHostAddress m_server;
    quint16 m_port;
    Step m_step = Step::None;
    bool m_finishing = false;
    std::unique_ptr<QTcpSocket> m_socket;
    QTimer m_deadline;
    QTimer m_use;
    QElapsedTimer m_sent;
    LoadCounts m_counts;
    SystemClock m_clock;
    std::unique_ptr<MessageSigner> m_signer;
    std::unique_ptr<MessageVerifier> m_verifier;
};
