#pragma once

#include "common/clock.h"
#include "common/protocolupdatercommand.h"
#include "common/signedmessage.h"
#include "updater/filefetch.h"
#include "updater/updateroptions.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <map>
#include <memory>

namespace kuvupdater {

class ClientProgramRunner;

// The station updater: listens for the server's client-program commands on UDP 5167 (plus
// the port offset) of the station's address. RESTARTCLIENTPROG and STARTCLIENTPROG end and
// start the station program; UPDATECLIENTPROG, UPDATECLIENTSCREEN and UPDATECLIENTANIMA fetch
// client.exe (the station program's executable), bg.jpg or flash.swf from the server's file
// listener and put it in place. With a server address given, only that computer is obeyed
// and asked for files; without one, files come from the command's sender.
class StationUpdater : public QObject
{
    Q_OBJECT
public:
    StationUpdater(const UpdaterOptions &options, ClientProgramRunner &client,
                   QObject *parent = nullptr);
    ~StationUpdater() override;

    // Binds the command socket; false with *error set when the port is taken or the address
    // is not the machine's.
    bool listen(QString *error = nullptr);

    // From now on only commands signed with `key` are obeyed.
    void requireSignatures(const CafeKey &key);

    // Carries out one datagram from `sender`.
    void handleDatagram(const QByteArray &datagram, const QHostAddress &sender);

    // Where a fetched file goes.
    QString destinationOf(const ProtocolFileRequest &request) const;

Q_SIGNALS:
    // An update is over, installed or not.
    void updateDone(const QString &fileName, FileFetch::Result result);

private:
    void readDatagrams();
    void fetch(const ProtocolFileRequest &request, const QHostAddress &sender);

    UpdaterOptions m_options;
    SystemClock m_clock;
    std::unique_ptr<MessageVerifier> m_verifier;
    ClientProgramRunner &m_client;
    QUdpSocket m_socket;
    // Transfers in progress by file: a second command for a file on its way is not needed.
    std::map<QString, std::unique_ptr<FileFetch>> m_fetches;
};

} // namespace kuvupdater
