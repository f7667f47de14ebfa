#pragma once

#include "server/comms/requesthandler.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>

class Server;

// Feeds the request listener's connections to the request handler. A request may arrive in
// pieces: the pieces of a connection are put together until the request is complete, that
// is until its third field holds its tag ("PASSWORD"), or until the station closes the
// connection or stops sending for a while. A station writes its request in one piece, so
// its password is never cut off from its tag. A connection that sends more than any request
// can hold is refused and closed at once; anything after a complete request is ignored.
//
// Complete requests are handled one at a time, each to its end, in the order they were
// completed: one that comes in while another is handled (the console may be showing a
// message meanwhile) waits its turn, and the event loop has a turn between two requests.
class RequestHandlerQueue : public QObject
{
    Q_OBJECT
public:
    // How long an incomplete request is waited for before it is handled as it is.
    static constexpr int INCOMPLETE_WAIT_MS = 5000;

    RequestHandlerQueue(Server &listener, RequestHandler &handler, QObject *parent = nullptr);
    ~RequestHandlerQueue() override;

    void setIncompleteWait(int milliseconds) { m_incompleteWaitMs = milliseconds; }

    // Whether `data` holds a whole request: three fields, the third with its 8-character tag.
    static bool isComplete(const QByteArray &data);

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

    void onSocketOpened(qint16 index, const QString &remoteIp);
    void onDataArrival(qint16 index, const QByteArray &data, const QString &remoteIp);
    void onSocketClosed(qint16 index);
    void refuse(qint16 index, Connection &connection);
    // The connection's request is as complete as it will get: it joins the queue.
    void take(qint16 index, Connection &connection);
    void handleQueued();
    void sendReply(qint16 index, quint64 serial, const QByteArray &reply);

    Server &m_listener;
    RequestHandler &m_handler;
    int m_incompleteWaitMs = INCOMPLETE_WAIT_MS;
    std::map<qint16, Connection> m_connections;
    quint64 m_lastSerial = 0;

    struct Queued {
        qint16 index;
        quint64 serial;
        IncomingRequest request;
    };
    QList<Queued> m_queue;
    bool m_handling = false;
    QTimer m_next; // the next waiting request's turn
};
