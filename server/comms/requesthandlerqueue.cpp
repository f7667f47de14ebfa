#include "server/comms/requesthandlerqueue.h"

#include "common/logtext.h"
#include "common/protocolkeywords.h"
#include "common/protocollimits.h"
#include "common/protocolrequest.h"
#include "server/comms/server/server.h"
#include "server/comms/stationsigning.h"

#include <QLoggingCategory>

namespace kuv {

namespace {

Q_LOGGING_CATEGORY(lcRequestQueue, "kuv.requests.queue")

constexpr int REQUEST_SEPARATORS = 2;
constexpr qsizetype KEYWORD_CHARACTERS = 5;

// What the log names a request by: its keyword, never what follows.
QString keywordOf(const QByteArray &data)
{
    return logText(data.left(KEYWORD_CHARACTERS));
}

} // namespace

RequestHandlerQueue::RequestHandlerQueue(Server &listener, RequestHandler &handler, QObject *parent)
    : QObject(parent)
    , m_listener(listener)
    , m_handler(handler)
{
    // Reading stops a byte past the largest request, so an oversized one is refused early.
    m_listener.setReadLimit(MAX_REQUEST_BYTES + 1);
    m_listener.setDeadline(REQUEST_DEADLINE_MS, Server::DeadlineStart::Accept);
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
    // Each step gets a turn of the event loop of its own. A timer, not a posted call: timers
    // fall due in the order they were started, so a tick that came due during a request runs
    // before the next request switches it off again.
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

namespace {

const QString MEMBER_KEY = QStringLiteral("member:");

// The member a login or a logout names; empty for the other requests.
QString memberOf(const IncomingRequest &request)
{
    const std::optional<ProtocolRequest> parsed = ProtocolRequest::parse(request.data);
    if (parsed && (parsed->kind == ProtocolRequest::Kind::Login || parsed->kind == ProtocolRequest::Kind::Logout))
        return parsed->value;
    return QString();
}

} // namespace

QStringList RequestHandlerQueue::orderKeys(const IncomingRequest &request)
{
    QStringList keys{QStringLiteral("station:") + request.remoteIp};
    if (const QString member = memberOf(request); !member.isEmpty())
        keys.append(MEMBER_KEY + member);
    return keys;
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
    const Connection &connection = entry->second;
    if (connection.stage == Connection::Stage::Collecting && !connection.data.isEmpty()) {
        qCWarning(lcRequestQueue).noquote() << "request" << keywordOf(connection.data) << "from"
                                            << connection.remoteIp << "dropped: the station hung up";
        Q_EMIT requestDropped(connection.remoteIp);
    }
    // A request of this connection still in the queue is dropped at its next step; its
    // password is not checked if that can still be helped.
    const quint64 serial = connection.serial;
    m_connections.erase(entry);
    for (const QueuedPtr &queued : std::as_const(m_queue)) {
        if (queued->index == index && queued->serial == serial && queued->check)
            m_checks.abandon(queued->check);
    }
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
    m_listener.markAnswering(index);
    if (connection.wait)
        connection.wait->stop();
    QByteArray data = std::exchange(connection.data, {});
    if (m_signing) {
        std::optional<QByteArray> text = m_signing->acceptRequest(data, connection.remoteIp);
        if (!text) {
            // Forged, replayed or unsigned: no reply, not even a refusal.
            connection.stage = Connection::Stage::Refused;
            m_listener.CloseSocket(index);
            return;
        }
        data = std::move(*text);
    }
    auto queued = std::make_shared<Queued>();
    queued->index = index;
    queued->serial = connection.serial;
    queued->request = IncomingRequest{std::move(data), connection.remoteIp, m_listener.ServerIP()};
    queued->keys = orderKeys(queued->request);
    queued->member = memberOf(queued->request);
    queued->guessing = !queued->member.isEmpty()
                       && m_wrongPasswords.guessedRecently(queued->member, queued->request.remoteIp);
    m_queue.append(queued);
    // Handled on a turn of its own, not inside the pass over the connections that have
    // data: one pass may bring many stations' requests, and handling them all in it would
    // hold off the tick and every other connection for as long as they take together.
    m_next.start();
}

void RequestHandlerQueue::handleQueued()
{
    // A step that waits for events (a message, a grid refresh) lets the event loop run other
    // turns; the next step waits until it is over.
    if (m_handling)
        return;
    const QueuedPtr next = nextToRun();
    if (!next)
        return;
    m_handling = true;
    if (next->stage == Queued::Stage::Checked)
        finish(next);
    else
        start(next);
    m_handling = false;
    // The next one waits for the event loop's next turn: the tick, the console and the web
    // console run between requests, however many stations are waiting.
    if (nextToRun())
        m_next.start();
}

// The first request, in the order they came, that can take a step now: one whose verdict is
// back, or one waiting for its turn behind no earlier request of its station or member.
RequestHandlerQueue::QueuedPtr RequestHandlerQueue::nextToRun() const
{
    for (const QueuedPtr &queued : m_queue) {
        if (queued->stage == Queued::Stage::Checked)
            return queued;
        if (queued->stage == Queued::Stage::Waiting && !waitsBehindAnother(*queued))
            return queued;
    }
    return nullptr;
}

// The station's key always holds; the member's only between two guesses for that name (a
// held refusal is a guess past its budget and holds only its station).
bool RequestHandlerQueue::waitsBehindAnother(const Queued &queued) const
{
    for (const QueuedPtr &earlier : m_queue) {
        if (earlier.get() == &queued)
            return false;
        const bool memberHolds = queued.guessing && earlier->guessing && earlier->stage != Queued::Stage::Holding;
        for (const QString &key : earlier->keys) {
            if (queued.keys.contains(key) && (!key.startsWith(MEMBER_KEY) || memberHolds))
                return true;
        }
    }
    return false;
}

void RequestHandlerQueue::start(const QueuedPtr &queued)
{
    if (!stationStillWaits(*queued)) {
        drop(queued);
        return;
    }
    // The reply is kept until the request is over: it may be held back.
    const std::weak_ptr<Queued> weak = queued;
    queued->step = m_handler.handle(queued->request, [weak](const QByteArray &reply) {
        if (const QueuedPtr alive = weak.lock())
            alive->reply = reply;
    });
    if (!queued->step.waitsForCheck()) {
        conclude(queued, queued->step.done);
        return;
    }
    queued->stage = Queued::Stage::Checking;
    submitCheck(queued);
}

// The step's check goes to the workers; its verdict, or its being skipped, comes back here.
void RequestHandlerQueue::submitCheck(const QueuedPtr &queued)
{
    auto check = std::make_shared<PasswordCheck>();
    check->work = std::move(queued->step.check);
    check->first = !queued->guessing;
    const std::weak_ptr<Queued> weak = queued;
    check->done = [this, weak](const PasswordVerdict &verdict) {
        const QueuedPtr alive = weak.lock();
        if (!alive)
            return;
        alive->verdict = verdict;
        alive->stage = Queued::Stage::Checked;
        noteVerdict(*alive);
        m_next.start();
    };
    check->skipped = [this, weak] {
        const QueuedPtr alive = weak.lock();
        if (!alive)
            return;
        if (stationStillWaits(*alive)) {
            // Past the checks' bound: the station is told at once by the closed connection.
            qCWarning(lcRequestQueue).noquote() << "login from" << alive->request.remoteIp
                                                << "dropped: too many password checks waiting";
            m_listener.CloseSocket(alive->index);
            Q_EMIT requestDropped(alive->request.remoteIp);
            remove(alive);
        } else {
            drop(alive);
        }
        m_next.start();
    };
    queued->check = check;
    m_checks.submit(check);
}

void RequestHandlerQueue::noteVerdict(const Queued &queued)
{
    if (queued.member.isEmpty())
        return;
    if (queued.verdict.matched)
        m_wrongPasswords.forget(queued.member, queued.request.remoteIp);
    else
        m_wrongPasswords.note(queued.member, queued.request.remoteIp);
}

void RequestHandlerQueue::finish(const QueuedPtr &queued)
{
    if (!stationStillWaits(*queued)) {
        drop(queued);
        return;
    }
    conclude(queued, queued->step.finish(queued->verdict));
}

// The reply goes out now, or once its hold is over; a failure is reported without waiting.
void RequestHandlerQueue::conclude(const QueuedPtr &queued, RequestDone done)
{
    queued->step = RequestStep{};
    if (done.failure)
        m_handler.report(*done.failure);
    if (done.holdReplyMs <= 0) {
        sendReply(*queued);
        remove(queued);
        return;
    }
    queued->stage = Queued::Stage::Holding;
    const std::weak_ptr<Queued> weak = queued;
    QTimer::singleShot(done.holdReplyMs, this, [this, weak] {
        const QueuedPtr held = weak.lock();
        if (!held)
            return;
        sendReply(*held);
        remove(held);
        m_next.start();
    });
}

void RequestHandlerQueue::sendReply(const Queued &queued)
{
    // The station has gone, and its index may belong to another one by now.
    if (queued.reply.isEmpty() || !stationStillWaits(queued))
        return;
    m_listener.SendData(queued.index, m_signing ? m_signing->signReply(queued.reply, queued.request.remoteIp)
                                                : queued.reply);
}

void RequestHandlerQueue::remove(const QueuedPtr &queued)
{
    queued->step = RequestStep{};
    queued->check.reset();
    m_queue.removeOne(queued);
    Q_EMIT requestOver(queued->request.remoteIp);
}

bool RequestHandlerQueue::stationStillWaits(const Queued &queued) const
{
    const auto entry = m_connections.find(queued.index);
    return entry != m_connections.end() && entry->second.serial == queued.serial;
}

void RequestHandlerQueue::drop(const QueuedPtr &queued)
{
    qCWarning(lcRequestQueue).noquote() << "request" << keywordOf(queued->request.data) << "from"
                                        << queued->request.remoteIp << "dropped: the station hung up";
    Q_EMIT requestDropped(queued->request.remoteIp);
    remove(queued);
}

} // namespace kuv
