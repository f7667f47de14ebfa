#pragma once

#include "server/comms/passwordcheckqueue.h"
#include "server/comms/recentwrongpasswords.h"
#include "server/comms/requesthandler.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <map>
#include <memory>

namespace kuv {

class Server;
class StationSigning;

// Feeds the request listener's connections to the request handler. A request may arrive in
// pieces: the pieces of a connection are put together until the request is complete, that
// is until its third field holds its tag ("PASSWORD"), or until the station stops sending
// for a while. A station writes its request in one piece, so its password is never cut off
// from its tag. A connection that sends more than any request can hold is refused and closed
// at once; anything after a complete request is ignored; a connection is closed once
// REQUEST_DEADLINE_MS have passed since it was accepted.
//
// Complete requests wait their turn in the order they were completed, and each turn of the
// event loop handles one step of one request. A login's password is checked on a worker
// meanwhile (PasswordCheckQueue): other requests, the tick, the console and the web console go
// on, and the login is carried out on a later turn once its verdict is back. Requests of the
// same station (its address) keep their order: one waits until the one before it is over.
// Logins and logouts naming one member from different stations do not wait for each other:
// each one's last step runs whole on the event loop, so of two logins of one member the later
// sees the usage of the earlier. Only a station that has just guessed wrong for a member name
// (RecentWrongPasswords) is made to wait behind the other guesses for that name, and its
// checks go after those of every other station: a flood of wrong logins for one name, from
// however many addresses, takes at most one hash worker and never delays the member's own
// station.
//
// A request whose station hung up before its turn, or while its password waited to be checked
// or was checked, is dropped with one line in the log: the station no longer waits for it, so
// it changes nothing, and its password is not hashed if it has not been yet. A failed request
// is reported without stopping the queue.
class RequestHandlerQueue : public QObject
{
    Q_OBJECT
public:
    // How long an incomplete request is waited for before it is handled as it is.
    static constexpr int INCOMPLETE_WAIT_MS = 5000;
    // A station gives up on its reply after 10 seconds; its connection goes a little later.
    static constexpr int REQUEST_DEADLINE_MS = 15000;

    RequestHandlerQueue(Server &listener, RequestHandler &handler, QObject *parent = nullptr);
    ~RequestHandlerQueue() override;

    void setIncompleteWait(int milliseconds) { m_incompleteWaitMs = milliseconds; }
    // Requests are checked and replies signed when the café has a key; null: never.
    void setSigning(StationSigning *signing) { m_signing = signing; }

    // Whether `data` holds a whole request: three fields, the third with its 8-character tag.
    static bool isComplete(const QByteArray &data);

    // What a request's order is kept by: its station's address, and the member named by a
    // login or a logout (which holds only between guesses, see above).
    static QStringList orderKeys(const IncomingRequest &request);

    // The checks handed to the hash workers wait here.
    PasswordCheckQueue &passwordChecks() { return m_checks; }

Q_SIGNALS:
    // A request is over: answered, left unanswered or dropped.
    void requestOver(const QString &remoteIp);
    // A request whose station had hung up was dropped.
    void requestDropped(const QString &remoteIp);

private:
    // What has come in on one connection.
    struct Connection {
        enum class Stage { Collecting, Taken, Refused };
        quint64 serial = 0; // tells a connection from a later one under the same index
        Stage stage = Stage::Collecting;
        QByteArray data;
        QString remoteIp;
        std::unique_ptr<QTimer> wait;
    };

    // A request from its turn in the queue to its reply.
    struct Queued {
        enum class Stage {
            Waiting,  // for its turn
            Checking, // its password, on a worker
            Checked,  // its verdict is back: the rest waits for a turn
            Holding,  // its reply is held back
        };
        qint16 index = 0;
        quint64 serial = 0;
        IncomingRequest request;
        QStringList keys;
        QString member; // named by a login or a logout; empty for the other requests
        // Its station has just guessed wrong for that member name.
        bool guessing = false;
        Stage stage = Stage::Waiting;
        PasswordCheckPtr check;
        RequestStep step;
        PasswordVerdict verdict;
        QByteArray reply;
    };
    using QueuedPtr = std::shared_ptr<Queued>;

    void onSocketOpened(qint16 index, const QString &remoteIp);
    void onDataArrival(qint16 index, const QByteArray &data, const QString &remoteIp);
    void onSocketClosed(qint16 index);
    void refuse(qint16 index, Connection &connection);
    // The connection's request is as complete as it will get: it joins the queue.
    void take(qint16 index, Connection &connection);
    void handleQueued();
    QueuedPtr nextToRun() const;
    bool waitsBehindAnother(const Queued &queued) const;
    void start(const QueuedPtr &queued);
    void submitCheck(const QueuedPtr &queued);
    void finish(const QueuedPtr &queued);
    void conclude(const QueuedPtr &queued, RequestDone done);
    void sendReply(const Queued &queued);
    void remove(const QueuedPtr &queued);
    bool stationStillWaits(const Queued &queued) const;
    void drop(const QueuedPtr &queued);
    void noteVerdict(const Queued &queued);

    Server &m_listener;
    RequestHandler &m_handler;
    int m_incompleteWaitMs = INCOMPLETE_WAIT_MS;
    StationSigning *m_signing = nullptr;
    std::map<qint16, Connection> m_connections;
    quint64 m_lastSerial = 0;

    QList<QueuedPtr> m_queue;
    PasswordCheckQueue m_checks;
    RecentWrongPasswords m_wrongPasswords;
    bool m_handling = false;
    QTimer m_next; // the next step's turn
};

} // namespace kuv
