#include "updater/filefetch.h"

#include "common/numericaddress.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace kuvupdater {

Q_LOGGING_CATEGORY(lcFetch, "kuvupdater.fetch")

using namespace Qt::StringLiterals;

namespace {

// The most a check line ("KUVSIG1 <stamp> <mac>\n") can take, with room to spare.
constexpr qsizetype CHECK_LINE_BYTES = 128;


} // namespace

FileFetch::FileFetch(ProtocolFileRequest request, QString destination, Mode mode, QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_destination(std::move(destination))
    , m_mode(mode)
    , m_file(m_destination)
{
    // All three timers fire once and are restarted by hand: m_stall with each arrival of data,
    // m_quiet and m_checkWait only while the held bytes end in a possible end of the transfer.
    m_stall.setSingleShot(true);
    m_stall.setInterval(STALL_MS);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(FINISHED_QUIET_MS);
    connect(&m_stall, &QTimer::timeout, this, [this] { fail(u"no data for too long"_s); });
    connect(&m_quiet, &QTimer::timeout, this, &FileFetch::onFinishedQuiet);
    m_checkWait.setSingleShot(true);
    m_checkWait.setInterval(CHECK_WAIT_MS);
    connect(&m_checkWait, &QTimer::timeout, this, [this] { fail(u"no check of the file after FINISHED"_s); });
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_socket.write(m_request.build());
        m_stall.start();
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, &FileFetch::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        // A close by the server is judged by what was being waited for. If the full end is already
        // held, the file is finished at once instead of after the rest of the quiet time;
        // otherwise the close is a failure.
        if (m_quiet.isActive())
            onFinishedQuiet(); // nothing can follow "FINISHED" any more
        else if (m_checkWait.isActive())
            fail(u"no check of the file after FINISHED"_s);
        else
            fail(u"the server closed the connection before FINISHED"_s);
    });
    // A close by the remote side is also reported as an error, but it may be the normal end of a
    // transfer, so it is left to the disconnected handler above.
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            fail(m_socket.errorString());
    });
}

FileFetch::~FileFetch()
{
    // Handlers are cut off before abort, because abort can emit disconnected, which would call
    // fail on an object being destroyed.
    m_socket.disconnect(this);
    m_socket.abort();
    if (!m_over)
        m_file.cancelWriting();
}

// Failures to open or bind emit done before this returns, so callers must connect to done first. A
// null `localAddress` leaves the choice of the local address to the system.
void FileFetch::start(const QHostAddress &server, quint16 port, const QHostAddress &localAddress)
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        fail(u"cannot write beside "_s + m_destination + u": "_s + m_file.errorString());
        return;
    }
    if (!localAddress.isNull() && !m_socket.bind(localAddress, 0)) {
        fail(u"cannot bind to "_s + localAddress.toString() + u": "_s + m_socket.errorString());
        return;
    }
    // Started before connecting, so a connection attempt that gets no answer ends after STALL_MS
    // too.
    m_stall.start();
    m_socket.connectToHost(server, port);
}

void FileFetch::onReadyRead()
{
    if (m_over)
        return;
    // New bytes disprove any end seen so far, so both end timers are stopped and the whole of
    // m_held is looked at again. A "FINISHED" that was part of the file is still held then and is
    // written as ordinary data.
    m_held += m_socket.readAll();
    m_stall.start();
    m_quiet.stop();
    m_checkWait.stop();
    const QByteArray finished = ProtocolFileRequest::finished();
    if (endsWithEnd()) {
        m_quiet.start();
        return;
    }
    // The marker is here but not its check line. Nothing is written meanwhile, so the marker is
    // still in m_held when the line arrives.
    if (m_verifier && m_held.endsWith(finished)) {
        m_checkWait.start();
        return;
    }
    // Everything but what could still become the end goes to the file.
    writeOut(finished.size() - 1 + (m_verifier ? CHECK_LINE_BYTES : 0));
}

// Whether the held bytes end as the transfer does: "FINISHED", with the café key followed by
// a check line.
bool FileFetch::endsWithEnd() const
{
    // Without a verifier the marker alone is the end. With one, the last marker directly followed
    // by the signature prefix counts, and the rest must be one line of at most CHECK_LINE_BYTES
    // whose first newline is its last byte. An incomplete line has no newline, so indexOf gives -1
    // and the answer is false.
    const QByteArray finished = ProtocolFileRequest::finished();
    if (!m_verifier)
        return m_held.endsWith(finished);
    const QByteArray checkStart = finished + SignedMessage::PREFIX.toString().toLatin1();
    const qsizetype at = m_held.lastIndexOf(checkStart);
    if (at < 0)
        return false;
    const QByteArrayView line = QByteArrayView(m_held).sliced(at + finished.size());
    return line.size() <= CHECK_LINE_BYTES && line.indexOf('\n') == line.size() - 1;
}

// Takes "FINISHED" and the check line off the held bytes; the check line.
QByteArray FileFetch::takeCheck()
{
    // Call this only while endsWithEnd holds, since a search without a match is not handled. With
    // "xyzFINISHEDKUVSIG1 ...\n" held, `at` is 3, the check starts at 11, and "xyz" stays behind
    // as the last file bytes.
    const QByteArray checkStart = ProtocolFileRequest::finished() + SignedMessage::PREFIX.toString().toLatin1();
    const qsizetype at = m_held.lastIndexOf(checkStart);
    const QByteArray check = m_held.mid(at + ProtocolFileRequest::finished().size());
    m_held.truncate(at);
    return check;
}

// Why the file's check does not hold for the file received, or nothing when it does.
std::optional<QString> FileFetch::checkFailure(const QByteArray &check)
{
    const MessageVerifier::Result result =
        m_verifier->verify(check + m_contents, SignedMessage::Direction::File,
                           {plainAddress(m_socket.localAddress())}, plainAddress(m_socket.peerAddress()).toString());
    if (result.verdict == MessageVerifier::Verdict::Valid)
        return std::nullopt;
    return u"its check failed: "_s + MessageVerifier::describe(result.verdict);
}

// Writes the held bytes to the temporary file, keeping the last `keep` of them.
bool FileFetch::writeOut(qsizetype keep)
{
    // With the 8-byte marker and no verifier, onReadyRead keeps 7 bytes: of "abcdFINI" only "a" is
    // written. With a verifier it keeps 7 + 128 = 135, enough for the marker and 127 bytes of an
    // unfinished check line.
    const qsizetype out = std::max<qsizetype>(0, m_held.size() - keep);
    if (out == 0)
        return true;
    if (m_file.write(m_held.constData(), out) != out) {
        fail(u"cannot write: "_s + m_file.errorString());
        return false;
    }
    if (m_verifier)
        m_contents.append(m_held.constData(), out);
    m_held.remove(0, out);
    return true;
}

void FileFetch::onFinishedQuiet()
{
    // The quiet timer may still be running when a disconnect has already brought this call
    // forward, so a second call must do nothing.
    if (m_over)
        return;
    QByteArray check;
    if (m_verifier)
        check = takeCheck();
    else
        m_held.chop(ProtocolFileRequest::finished().size());
    // The marker is off by now, so everything left is file data. It has to be written before the
    // check, which covers the complete contents.
    if (!writeOut(0))
        return;
    if (m_verifier) {
        if (const std::optional<QString> failure = checkFailure(check)) {
            fail(*failure);
            return;
        }
    }
    // Set on the temporary file, so the program is executable from the moment commit renames it
    // into place.
    if (m_mode == Mode::Executable)
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (!m_file.commit()) {
        fail(u"cannot put in place: "_s + m_file.errorString());
        return;
    }
    m_over = true;
    m_stall.stop();
    // Disconnected first, otherwise the close that follows would be taken for one before
    // "FINISHED".
    m_socket.disconnect(this);
    m_socket.disconnectFromHost();
    Q_EMIT done(Result::Installed, QString());
}

void FileFetch::fail(const QString &error)
{
    if (m_over)
        return;
    m_over = true;
    m_stall.stop();
    m_quiet.stop();
    m_checkWait.stop();
    m_contents.clear();
    m_file.cancelWriting();
    m_socket.disconnect(this);
    m_socket.abort();
    qCWarning(lcFetch).noquote() << QFileInfo(m_destination).fileName() << "not installed:" << error;
    Q_EMIT done(Result::Failed, error);
}

} // namespace kuvupdater
