#pragma once

#include "common/protocolrequest.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <optional>

class QTimer;

namespace kuvclient {

class MemberLoginConnection;
class MemberLoginView;
class StationActions;

// The member's own requests from the lock screen: "Login" (cmdLogin), "Send Request"
// (cmdRequest) and "Member Logout" (mnuLogout on the tray menu), and what the station does
// with the server's reply. Each request goes over a connection of its own; the watchdog
// `Timer1` is off while one is being sent and on again afterwards, whichever way it went.
//
// A login is accepted only when the reply echoes the password typed: the station then
// unlocks and counts down the member's minutes. A server that cannot be reached, or does
// not answer in time, takes each request's failure path: a login says so and shows the
// login controls again, a request for minutes restores its button and label, a logout
// fails silently.
//
// A station told its server sends every request there and reads replies from there alone,
// whatever address is in the server box: a customer cannot log in at a listener of his own
// that echoes any password with the minutes he likes. Without one, the box says where.
class MemberLogin : public QObject
{
    Q_OBJECT
public:
    static inline const QString ANONYMOUS = QStringLiteral("Anonymous");
    static inline const QString CONNECTION_TITLE = QStringLiteral("TCP/IP");
    static inline const QString CONNECTION_ERROR = QStringLiteral("Error connecting to server.. Try Again");
    static inline const QString LOGIN_TITLE = QStringLiteral("Login");
    static inline const QString LOGIN_REFUSED = QStringLiteral("Invalid username and password try again");
    static inline const QString INVALID_RESPONSE = QStringLiteral("Invalid server response...Try Again");
    static inline const QString CONNECTING = QStringLiteral("Connecting...");
    static inline const QString PLEASE_WAIT = QStringLiteral("Please wait....");
    static constexpr int LOGOUT_DELAY_SECONDS = 2;

    MemberLogin(MemberLoginView &view, StationActions &actions, QTimer &timer1,
                MemberLoginConnection &connection,
                std::optional<QHostAddress> server = std::nullopt, QObject *parent = nullptr);

public Q_SLOTS:
    void Login();
    void SendRequest();
    void MemberLogout();
    // "Call staff" of the time-left window: the customer calls the staff to the station.
    void CallStaff();

    // One reply of the server, read whole.
    void handleReply(const QByteArray &reply);

Q_SIGNALS:
    // A member's login was accepted: the usage now running is theirs.
    void memberUsageStarted(const QString &user);
    // The server has noted the station's call, or could not be reached with it.
    void callNoted();
    void callFailed();

private:
    enum class Pending { Nothing, Login, Request, Logout, Call };

    // Closes the last connection, connects and sends; false when any step failed.
    bool sendRequest(ProtocolRequest::Kind kind, const QString &value);
    QString serverAddress() const;
    bool fromTheServer() const;
    void loginFailed();
    void requestFailed();
    void noReply();
    void tell(const QString &text, const QString &title);

    MemberLoginView &m_view;
    StationActions &m_actions;
    QTimer &m_timer1;
    MemberLoginConnection &m_connection;
    std::optional<QHostAddress> m_server;
    Pending m_pending = Pending::Nothing;
};

} // namespace kuvclient
