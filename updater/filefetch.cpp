#include "updater/filefetch.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFetch, "kuvupdater.fetch")

using namespace Qt::StringLiterals;

FileFetch::FileFetch(ProtocolFileRequest request, QString destination, Mode mode, QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_destination(std::move(destination))
    , m_mode(mode)
    , m_file(m_destination)
{
    m_stall.setSingleShot(true);
    m_stall.setInterval(STALL_MS);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(FINISHED_QUIET_MS);
    connect(&m_stall, &QTimer::timeout, this, [this] { fail(u"no data for too long"_s); });
    connect(&m_quiet, &QTimer::timeout, this, &FileFetch::onFinishedQuiet);
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_socket.write(m_request.build());
        m_stall.start();
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, &FileFetch::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_quiet.isActive())
            onFinishedQuiet(); // nothing can follow "FINISHED" any more
        else
            fail(u"the server closed the connection before FINISHED"_s);
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            fail(m_socket.errorString());
    });
}

FileFetch::~FileFetch()
{
    m_socket.disconnect(this);
    m_socket.abort();
    if (!m_over)
        m_file.cancelWriting();
}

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
    m_stall.start();
    m_socket.connectToHost(server, port);
}

void FileFetch::onReadyRead()
{
    if (m_over)
        return;
    m_held += m_socket.readAll();
    m_stall.start();
    m_quiet.stop();
    const QByteArray finished = ProtocolFileRequest::finished();
    if (m_held.endsWith(finished)) {
        m_quiet.start();
        return;
    }
    // Everything but what could still become "FINISHED" goes to the file.
    writeOut(finished.size() - 1);
}

// Writes the held bytes to the temporary file, keeping the last `keep` of them.
bool FileFetch::writeOut(qsizetype keep)
{
    const qsizetype out = std::max<qsizetype>(0, m_held.size() - keep);
    if (out == 0)
        return true;
    if (m_file.write(m_held.constData(), out) != out) {
        fail(u"cannot write: "_s + m_file.errorString());
        return false;
    }
    m_held.remove(0, out);
    return true;
}

void FileFetch::onFinishedQuiet()
{
    if (m_over)
        return;
    m_held.chop(ProtocolFileRequest::finished().size());
    if (!writeOut(0))
        return;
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
    m_file.cancelWriting();
    m_socket.disconnect(this);
    m_socket.abort();
    qCWarning(lcFetch).noquote() << QFileInfo(m_destination).fileName() << "not installed:" << error;
    Q_EMIT done(Result::Failed, error);
}
