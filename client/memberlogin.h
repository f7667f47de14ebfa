#pragma once

#include "common/protocolrequest.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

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
// login controls again, a request for minutes restores its button and label.
//
// A logout is never lost: the station locks at once, and the logout goes again every
// LOGOUT_RETRY_MS until the server answers it (LOGOUTKO or LOCKTHIS), each time saying how
// many seconds ago the member logged out (HELD), counted on the monotonic clock, which
// nobody sets. Logins and requests meanwhile go as usual; the logout waits for their answer.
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
    static constexpr int LOGOUT_RETRY_MS = 5000;
    // Milliseconds on a clock that only goes forward.
    using MonotonicClock = std::function<qint64()>;

    MemberLogin(MemberLoginView &view, StationActions &actions, QTimer &timer1,
                MemberLoginConnection &connection,
                std::optional<QHostAddress> server = std::nullopt, QObject *parent = nullptr);

    void setLogoutRetryInterval(int milliseconds) { m_logoutRetry.setInterval(milliseconds); }
    void setMonotonicClock(MonotonicClock clock) { m_monotonicMs = std::move(clock); }
    // Logouts the server has not answered yet.
    qsizetype logoutsWaiting() const { return m_logouts.size(); }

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
    // True from the press of Member Logout until the server has answered every logout
    // waiting: the station is locked for members who have left.
    void logoutWaitingChanged(bool waiting);
    // The server has noted the station's call, or could not be reached with it.
    void callNoted();
    void callFailed();

private:
    enum class Pending { Nothing, Login, Request, Logout, Call };

    // A logout the server has not answered.
    struct WaitingLogout {
        QString member;
        QString password;       // as the box held it when the member logged out
        qint64 pressedAtMs = 0; // on the monotonic clock
        int attempts = 0;
        bool held = false;      // said so in the log
    };

    // Closes the last connection, connects and sends `request` with the station's address
    // filled in; false when any step failed.
    bool sendRequest(ProtocolRequest request);
    // Sends the oldest logout waiting, unless another request is on its way.
    void sendWaitingLogout();
    void logoutNotAnswered();
    void logoutAnswered();
    void noteHeld(WaitingLogout &logout);
    qint64 secondsSincePressed(const WaitingLogout &logout) const;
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
    // A request is being connected or written: nothing else may use the connection now.
    bool m_sending = false;
    QList<WaitingLogout> m_logouts; // oldest first
    QTimer m_logoutRetry;
    QElapsedTimer m_uptime;
    MonotonicClock m_monotonicMs;
};

} // namespace kuvclient
