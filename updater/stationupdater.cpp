/*
 * Receives command datagrams and turns each accepted one into a restart, a start or a file
 * transfer. A datagram passes the sender check, then the signature check when a key is set, then
 * parsing, and is dropped at the first that refuses it. File requests go to fetch(), which keeps
 * one FileFetch per file name in m_fetches until its done signal removes it. The verifier serves
 * both the commands and the transfers.
 */
#include "updater/stationupdater.h"

#include "common/numericaddress.h"
#include "common/ports.h"
#include "common/protocollimits.h"
#include "updater/clientprogramrunner.h"

#include <QDir>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QTimer>

namespace kuvupdater {

Q_LOGGING_CATEGORY(lcUpdater, "kuvupdater")

using namespace Qt::StringLiterals;

StationUpdater::StationUpdater(const UpdaterOptions &options, ClientProgramRunner &client,
                               QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_client(client)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &StationUpdater::readDatagrams);
}

StationUpdater::~StationUpdater() = default;

bool StationUpdater::listen(QString *error)
{
    if (m_socket.bind(m_options.bindAddress, port(PortId::Updater)))
        return true;
    if (error)
        *error = m_socket.errorString();
    return false;
}

void StationUpdater::readDatagrams()
{
    // All waiting datagrams are read in one go, because Qt does not signal readyRead again for
    // later ones while earlier ones stay unread.
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram(MAX_DATAGRAM_BYTES);
        if (datagram.isValid())
            handleDatagram(datagram.data(), datagram.senderAddress());
    }
}

void StationUpdater::requireSignatures(const CafeKey &key)
{
    // Belongs before the first transfer: a running FileFetch points at the verifier that this
    // assignment replaces.
    m_verifier = std::make_unique<MessageVerifier>(key, m_clock);
}

void StationUpdater::handleDatagram(const QByteArray &received, const QHostAddress &sender)
{
    if (m_options.serverAddress && !sameAddress(*m_options.serverAddress, sender)) {
        qCWarning(lcUpdater).noquote() << "datagram from" << sender.toString()
                                       << "ignored: not the station's server";
        return;
    }
    QByteArray datagram = received;
    if (m_verifier) {
        MessageVerifier::Result verified = m_verifier->verify(received, SignedMessage::Direction::UpdaterCommand,
                                                              {m_options.bindAddress}, sender.toString());
        if (verified.verdict != MessageVerifier::Verdict::Valid) {
            qCWarning(lcUpdater).noquote() << "command from" << sender.toString()
                                           << "refused:" << MessageVerifier::describe(verified.verdict);
            return;
        }
        // From here on the text handed back by the verifier is parsed, not the bytes as received.
        datagram = std::move(verified.text);
    }
    const std::optional<ProtocolUpdaterCommand> command = ProtocolUpdaterCommand::parse(datagram);
    if (!command) {
        qCWarning(lcUpdater) << "datagram from" << sender.toString() << "is no command";
        return;
    }
    qCInfo(lcUpdater).noquote() << "carrying out" << command->build() << "from" << sender.toString();
    if (const std::optional<ProtocolFileRequest> request = command->fileRequest()) {
        fetch(*request, sender);
        return;
    }
    // File requests have returned above, so whatever is not RestartClientProg is carried out as a
    // start.
    if (command->id == ProtocolUpdaterCommand::Id::RestartClientProg)
        m_client.restart();
    else
        m_client.start();
}

QString StationUpdater::destinationOf(const ProtocolFileRequest &request) const
{
    // The station program keeps the path given by --client, even when its file name differs from
    // request.fileName(); other files go into the client folder under their request name.
    if (request.file == ProtocolFileRequest::File::ClientProgram)
        return m_options.clientProgram;
    return QDir(m_options.clientFolder).filePath(request.fileName());
}

void StationUpdater::fetch(const ProtocolFileRequest &request, const QHostAddress &sender)
{
    const QString name = request.fileName();
    if (m_fetches.contains(name)) {
        qCInfo(lcUpdater).noquote() << name << "is on its way already";
        return;
    }
    const FileFetch::Mode mode = request.file == ProtocolFileRequest::File::ClientProgram
                                     ? FileFetch::Mode::Executable
                                     : FileFetch::Mode::Plain;
    auto fetch = std::make_unique<FileFetch>(request, destinationOf(request), mode);
    FileFetch *running = fetch.get();
    if (m_verifier)
        running->requireCheck(*m_verifier);
    // The map owns the transfer before start() is called, so a done signal raised that early would
    // still find its entry. The raw pointer stays valid across the move.
    m_fetches[name] = std::move(fetch);
    connect(running, &FileFetch::done, this, [this, name](FileFetch::Result result) {
        if (result == FileFetch::Result::Installed)
            qCInfo(lcUpdater).noquote() << name << "installed";
        // The transfer is still inside its own signal: it goes afterwards.
        if (auto entry = m_fetches.find(name); entry != m_fetches.end()) {
            // Erasing the entry alone would delete the sender in the middle of its own signal, so
            // ownership passes to deleteLater() first.
            entry->second.release()->deleteLater();
            m_fetches.erase(entry);
        }
        // Sent once the entry is gone, so a receiver may ask for the same file again without being
        // turned away as a repeat.
        Q_EMIT updateDone(name, result);
    });
    const QHostAddress server = m_options.serverAddress.value_or(sender);
    // Only a specific address is handed on as the local end of the connection; a null or Any bind
    // address becomes a null one.
    const QHostAddress local = m_options.bindAddress.isNull() || m_options.bindAddress == QHostAddress::Any
                                   ? QHostAddress()
                                   : m_options.bindAddress;
    running->start(server, port(PortId::File), local);
}

} // namespace kuvupdater
