#include "server/comms/server/filerequesthandler.h"

#include "common/protocolfilerequest.h"
#include "common/protocolkeywords.h"
#include "server/comms/server/server.h"
#include "server/comms/stationsigning.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>

#include <array>

namespace kuv {

Q_LOGGING_CATEGORY(lcFileListener, "kuv.filelistener")

namespace {

constexpr std::array<QLatin1String, 3> REQUESTS{Keyword::GIVEFILE, Keyword::GIVEFILESCREEN,
                                                Keyword::GIVEFILEANIMA};

// Whether more pieces could still make `message` one of the requests.
bool mayBecomeRequest(const QByteArray &message)
{
    for (QLatin1String request : REQUESTS) {
        if (request.size() > message.size()
            && QByteArrayView(request.data(), request.size()).startsWith(message))
            return true;
    }
    return false;
}

} // namespace

// One connection of the file listener: the request read so far, then the file being sent.
struct FileRequestHandler::Connection
{
    QByteArray request;
    std::unique_ptr<QFile> file;
    // What went out of the file so far, for its check (with the café key only).
    QByteArray sent;
    bool served = false;
    // Pieces are being handed over: a send completing meanwhile must not start another round.
    bool sending = false;
    // Runs the next pieces and the pause before "FINISHED"; gone with the connection.
    QTimer timer;
};

FileRequestHandler::FileRequestHandler(Server &listener, QString programFolder, QObject *parent)
    : QObject(parent)
    , m_listener(listener)
    , m_programFolder(std::move(programFolder))
{
    setIdleLimit(IDLE_LIMIT_MS);
    connect(&listener, &Server::DataArrival, this,
            [this](qint16 index, const QByteArray &data) { onDataArrival(index, data); });
    connect(&listener, &Server::SendComplete, this, [this](qint16 index) {
        const auto entry = m_connections.find(index);
        if (entry != m_connections.end() && entry->second->file && !entry->second->sending)
            sendPieces(index);
    });
    connect(&listener, &Server::SocketClosed, this, [this](qint16 index) { forget(index); });
    // A stop discards every connection without telling; their indexes come free again.
    connect(&listener, &Server::ServerStopped, this, [this] {
        while (!m_connections.empty())
            forget(m_connections.begin()->first);
    });
}

FileRequestHandler::~FileRequestHandler() = default;

void FileRequestHandler::setIdleLimit(int milliseconds)
{
    m_listener.setDeadline(milliseconds, Server::DeadlineStart::LastActivity);
}

void FileRequestHandler::onDataArrival(qint16 index, const QByteArray &data)
{
    std::unique_ptr<Connection> &connection = m_connections[index];
    if (!connection)
        connection = std::make_unique<Connection>();
    // One file per connection: whatever follows the request is not read.
    if (connection->served)
        return;
    connection->request += data;
    const std::optional<ProtocolFileRequest> request = ProtocolFileRequest::parse(connection->request);
    // "GIVEFILE" may still become "GIVEFILESCREEN": it is taken whole only once no longer
    // request can follow, or once the rest has not come in time.
    if (!mayBecomeRequest(connection->request)) {
        if (request)
            start(index, *connection, request->fileName());
        else
            refuse(index);
        return;
    }
    connection->timer.disconnect();
    connection->timer.setSingleShot(true);
    connect(&connection->timer, &QTimer::timeout, this, [this, index, request] {
        const auto entry = m_connections.find(index);
        if (request && entry != m_connections.end())
            start(index, *entry->second, request->fileName());
        else
            refuse(index);
    });
    connection->timer.start(REQUEST_WAIT_MS);
}

void FileRequestHandler::refuse(qint16 index)
{
    qCWarning(lcFileListener) << "connection" << index << "from" << m_listener.GetRemoteIP(index)
                              << "closed: no file request";
    forget(index);
    m_listener.CloseSocket(index);
}

void FileRequestHandler::start(qint16 index, Connection &connection, const QString &fileName)
{
    connection.served = true;
    m_listener.markAnswering(index);
    connection.timer.stop();
    auto file = std::make_unique<QFile>(QDir(m_programFolder).filePath(fileName));
    if (!file->open(QIODevice::ReadOnly)) {
        qCWarning(lcFileListener) << fileName << "not sent to" << m_listener.GetRemoteIP(index)
                                  << ":" << file->errorString();
        forget(index);
        m_listener.CloseSocket(index);
        return;
    }
    connection.file = std::move(file);
    connection.timer.setSingleShot(true);
    sendPieces(index);
}

void FileRequestHandler::sendPieces(qint16 index)
{
    Connection &connection = *m_connections.at(index);
    QFile &file = *connection.file;
    const bool connected = m_listener.GetState(index) == qint16(Server::SocketState::Connected);
    connection.sending = true;
    while (connected && !file.atEnd() && m_listener.GetBytesToSend(index) < SEND_BUFFER_BYTES) {
        const QByteArray piece = file.read(PIECE_BYTES);
        if (piece.isEmpty()) {
            // No "FINISHED" after part of a file: the updater would install it as whole.
            qCWarning(lcFileListener) << file.fileName() << "could not be read to its end:"
                                      << file.errorString();
            forget(index);
            m_listener.CloseSocket(index);
            return;
        }
        m_listener.SendData(index, piece);
        if (checksFiles())
            connection.sent += piece;
        Q_EMIT pieceSent(index, piece.size());
    }
    connection.sending = false;
    if (connected && !file.atEnd()) {
        // The rest follows when the connection has taken this much (SendComplete), or on the
        // next turn of the event loop should it have taken it already. A socket that writes
        // its buffer out while a send is still being handed over reports no completion of
        // its own, so a short timer looks again rather than leave the transfer stalled.
        const bool taken = m_listener.GetBytesToSend(index) == 0;
        connection.timer.disconnect();
        connect(&connection.timer, &QTimer::timeout, this, [this, index] { sendPieces(index); });
        connection.timer.start(taken ? 0 : STALL_CHECK_MS);
        return;
    }
    connection.file.reset();
    connection.timer.disconnect();
    connect(&connection.timer, &QTimer::timeout, this, [this, index] { sendFinished(index); });
    connection.timer.start(m_finishedPauseMs);
}

void FileRequestHandler::sendFinished(qint16 index)
{
    m_listener.SendData(index, ProtocolFileRequest::finished());
    Q_EMIT finishedSent(index);
    if (!checksFiles())
        return;
    Connection &connection = *m_connections.at(index);
    connection.timer.disconnect();
    connect(&connection.timer, &QTimer::timeout, this, [this, index] { sendCheck(index); });
    connection.timer.start(CHECK_PAUSE_MS);
}

void FileRequestHandler::sendCheck(qint16 index)
{
    Connection &connection = *m_connections.at(index);
    if (m_listener.GetState(index) != qint16(Server::SocketState::Connected))
        return;
    m_listener.SendData(index, m_signing->fileCheck(connection.sent, m_listener.GetRemoteIP(index)));
    connection.sent.clear();
    Q_EMIT checkSent(index);
}

bool FileRequestHandler::checksFiles() const
{
    return m_signing && m_signing->isOn();
}

// The connection's timer may be the one whose timeout is running: it goes once that is over.
void FileRequestHandler::forget(qint16 index)
{
    const auto entry = m_connections.find(index);
    if (entry == m_connections.end())
        return;
    std::shared_ptr<Connection> retired(std::move(entry->second));
    m_connections.erase(entry);
    retired->timer.stop();
    retired->timer.disconnect();
    QTimer::singleShot(0, this, [retired] {});
}

} // namespace kuv
