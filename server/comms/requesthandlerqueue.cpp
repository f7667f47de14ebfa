#include "server/comms/requesthandlerqueue.h"

#include "common/protocolkeywords.h"
#include "common/protocollimits.h"
#include "server/comms/server/server.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcRequestQueue, "kuv.requests.queue")

constexpr int REQUEST_SEPARATORS = 2;

} // namespace

RequestHandlerQueue::RequestHandlerQueue(Server &listener, RequestHandler &handler, QObject *parent)
    : QObject(parent)
    , m_listener(listener)
    , m_handler(handler)
{
    // Reading stops a byte past the largest request, so an oversized one is refused early.
    m_listener.setReadLimit(MAX_REQUEST_BYTES + 1);
    connect(&m_listener, &Server::SocketOpened, this,
            [this](qint16 index, qint32, const QString &remoteIp, const QString &) {
                onSocketOpened(index, remoteIp);
            });
    connect(&m_listener, &Server::DataArrival, this,
            [this](qint16 index, const QByteArray &data, qint32, const QString &remoteIp,
                   const QString &) { onDataArrival(index, data, remoteIp); });
    connect(&m_listener, &Server::SocketClosed, this,
            [this](qint16 index, qint32, const QString &, const QString &) { onSocketClosed(index); });
    connect(&m_listener, &Server::ServerStopped, this, [this] { m_connections.clear(); });
    // Each waiting request gets a turn of the event loop of its own. A timer, not a posted
    // call: timers fall due in the order they were started, so a tick that came due during
    // a request runs before the next request switches it off again.
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &RequestHandlerQueue::handleQueued);
}

RequestHandlerQueue::~RequestHandlerQueue() = default;

bool RequestHandlerQueue::isComplete(const QByteArray &data)
{
    qsizetype separator = -1;
    for (int found = 0; found < REQUEST_SEPARATORS; ++found) {
        separator = data.indexOf(Keyword::FIELD_SEPARATOR, separator + 1);
        if (separator < 0)
            return false;
    }
    return data.size() - (separator + 1) >= Keyword::PASSWORD.size();
}

void RequestHandlerQueue::onSocketOpened(qint16 index, const QString &remoteIp)
{
    Connection &connection = m_connections[index];
    connection = Connection{};
    connection.serial = ++m_lastSerial;
    connection.remoteIp = remoteIp;
}

void RequestHandlerQueue::onDataArrival(qint16 index, const QByteArray &data, const QString &remoteIp)
{
    if (!m_connections.contains(index))
        onSocketOpened(index, remoteIp);
    Connection &connection = m_connections[index];
    if (connection.stage != Connection::Stage::Collecting) {
        qCInfo(lcRequestQueue) << data.size() << "bytes after the request from" << remoteIp << "ignored";
        return;
    }
    connection.data += data;
    if (connection.data.size() > MAX_REQUEST_BYTES) {
        refuse(index, connection);
        return;
    }
    if (isComplete(connection.data)) {
        take(index, connection);
        return;
    }
    if (!connection.wait) {
        connection.wait = std::make_unique<QTimer>();
        connection.wait->setSingleShot(true);
        connect(connection.wait.get(), &QTimer::timeout, this, [this, index] {
            const auto entry = m_connections.find(index);
            if (entry != m_connections.end() && entry->second.stage == Connection::Stage::Collecting)
                take(index, entry->second);
        });
    }
    connection.wait->start(m_incompleteWaitMs);
}

void RequestHandlerQueue::onSocketClosed(qint16 index)
{
    const auto entry = m_connections.find(index);
    if (entry == m_connections.end())
        return;
    // What a station sent before it went away is still its request.
    if (entry->second.stage == Connection::Stage::Collecting && !entry->second.data.isEmpty())
        take(index, entry->second);
    m_connections.erase(index);
}

void RequestHandlerQueue::refuse(qint16 index, Connection &connection)
{
    qCWarning(lcRequestQueue) << "request of more than" << MAX_REQUEST_BYTES << "bytes from"
                              << connection.remoteIp << "refused";
    connection.stage = Connection::Stage::Refused;
    connection.data.clear();
    connection.wait.reset();
    m_listener.CloseSocket(index);
}

void RequestHandlerQueue::take(qint16 index, Connection &connection)
{
    connection.stage = Connection::Stage::Taken;
    if (connection.wait)
        connection.wait->stop();
    m_queue.append({index, connection.serial,
                    IncomingRequest{std::exchange(connection.data, {}), connection.remoteIp,
                                    m_listener.ServerIP()}});
    // Handled on a turn of its own, not inside the pass over the connections that have
    // data: one pass may bring many stations' requests, and handling them all in it would
    // hold off the tick and every other connection for as long as they take together.
    m_next.start();
}

void RequestHandlerQueue::handleQueued()
{
    if (m_handling || m_queue.isEmpty())
        return;
    const Queued next = m_queue.takeFirst();
    m_handling = true;
    const std::optional<RequestFailure> failure = m_handler.handle(
        next.request, [this, index = next.index, serial = next.serial](const QByteArray &reply) {
            sendReply(index, serial, reply);
        });
    m_handling = false;
    // A message shown for a failed request lets the next ones in: the failed one is over.
    if (failure)
        m_handler.report(*failure);
    // The next one waits for the event loop's next turn: the tick, the console and the web
    // console run between requests, however many stations are waiting.
    if (!m_queue.isEmpty())
        m_next.start();
}

void RequestHandlerQueue::sendReply(qint16 index, quint64 serial, const QByteArray &reply)
{
    const auto entry = m_connections.find(index);
    // The station has gone, and its index may belong to another one by now.
    if (entry == m_connections.end() || entry->second.serial != serial)
        return;
    m_listener.SendData(index, reply);
}
