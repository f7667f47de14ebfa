#pragma once

#include "client/carriedoutnumbers.h"
#include "common/protocolcommand.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QUdpSocket;
struct NumberedCommand;

namespace kuvclient {

class Policies;
class ProgList;
class StationActions;

// Carries out the server's command datagrams that arrive on the station's command socket.
//
// A datagram is tested against every command in a fixed order. "PROGLISTRUNNING" and
// "ENDTASK" are obeyed from any sender, the station's own address included; every other
// command only from another computer, so a station program running on the server machine
// leaves the server's other commands alone. When the station knows its server's address,
// datagrams from any other address, the station's own among them, are ignored altogether:
// a program of the customer's sending from the station itself is obeyed in nothing. Each
// such sender is written down once, so a flood of datagrams does not flood the log.
//
// A numbered command ("KUVCMD <number>" in front) is carried out under the same rules and
// then acknowledged ("ACK<number>") to the sender's server command port; a number carried
// out already is acknowledged again without being carried out twice, so the server may send
// a command until it hears the answer. A plain command is carried out and not acknowledged.
class CommandHandler
{
public:
    struct Station
    {
        // The station's own addresses, as its command socket reports them.
        QList<QHostAddress> ownAddresses;
        // The server's address (setting or --server); unset: every computer is obeyed.
        std::optional<QHostAddress> serverAddress;
        // The program folder, for the autorun entry.
        QString programFolder;
    };

    // Replies go out through `commandSocket` to the sender's server command port.
    CommandHandler(StationActions &actions, ProgList &progList, Policies &policies,
                   QUdpSocket &commandSocket, Station station);

    // The station's own addresses for a command socket bound to `boundAddress`: that address,
    // or every address of the machine when the socket is bound to any address.
    static QList<QHostAddress> ownAddressesFor(const QHostAddress &boundAddress);

    // What the station's answers to commands go out as (signed, with a café key); unset:
    // as they are.
    using ReplySigner = std::function<QByteArray(const QByteArray &reply)>;
    void setReplySigner(ReplySigner signer) { m_replySigner = std::move(signer); }

    // Whether datagrams from `sender` are listened to at all (not a stranger's).
    bool listensTo(const QHostAddress &sender) const;

    // Handles one datagram received from `sender`; false when it was set aside unread (too
    // large, or a stranger's).
    bool handleDatagram(const QByteArray &datagram, const QHostAddress &sender);

private:
    enum class Origin {
        Itself,         // the station's own address
        OtherComputer,  // obeyed
        Stranger,       // not the station's server: ignored
    };

    Origin originOf(const QHostAddress &sender) const;
    void noteStranger(const QHostAddress &sender);
    void handleNumbered(const NumberedCommand &numbered, Origin origin, const QHostAddress &sender);
    void carryOutAll(const QByteArray &datagram, Origin origin, const QHostAddress &sender);
    void carryOut(const ProtocolCommand &command, const QByteArray &datagram,
                  const QHostAddress &sender);
    void showMessage(const QByteArray &datagram);
    void replyRunningPrograms(const QHostAddress &sender);
    // Sends `message`, signed when the station signs, to the server command port of `server`.
    void sendToServer(const QByteArray &message, const QHostAddress &server, const char *what);
    void setDate(const QString &text);
    void setTime(const QString &text);
    void refresh();
    void enableLogin();
    void lock();
    void start(const QString &minutes);
    void resume(const QString &argument);
    void clearProgList();

    StationActions &m_actions;
    ProgList &m_progList;
    Policies &m_policies;
    QUdpSocket &m_commandSocket;
    Station m_station;
    QList<QHostAddress> m_strangersNoted;
    ReplySigner m_replySigner;
    CarriedOutNumbers m_carriedOut;
};

} // namespace kuvclient
