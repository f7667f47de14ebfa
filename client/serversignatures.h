#pragma once

#include "common/cafekey.h"
#include "common/passwordseal.h"
#include "common/protocolstatereport.h"
#include "common/signedmessage.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class Clock;

namespace kuvclient {

// The station's side of the café key: its requests and answers to commands go out signed, and only commands and
// replies signed by the café server are taken. The password of a member's login or logout
// goes sealed, and the server's echo of it is opened. A station without a key speaks as stations
// always have and takes what comes unsigned.
class ServerSignatures
{
public:
    using Logger = std::function<void(const QString &line)>;
    using Refusal = StationStateReport::Refusal;

    // A command datagram as the check found it: its text when taken, else why it was refused.
    struct CheckedCommand
    {
        std::optional<QByteArray> text;
        Refusal refusal = Refusal::None;
    };

    ServerSignatures(std::optional<CafeKey> key, const Clock &clock, Logger log);

    bool isOn() const { return m_signer != nullptr; }

    QByteArray signRequest(const QByteArray &request, const QHostAddress &station);
    // What the station program sends the server's command port: the running programs, the
    // acknowledgements of numbered commands, the state reports.
    QByteArray signStationReply(const QByteArray &reply, const QHostAddress &station);
    // The command's text, or why it is refused (logged once per sender and reason).
    CheckedCommand acceptCommand(const QByteArray &datagram, const QList<QHostAddress> &ownAddresses,
                                 const QHostAddress &sender);
    // How a state report names a verdict: a malformed signature is no signature of the key.
    static Refusal refusalOf(MessageVerifier::Verdict verdict);
    std::optional<QByteArray> acceptReply(const QByteArray &reply, const QHostAddress &station,
                                          const QHostAddress &server);

private:
    MessageVerifier::Result accept(const QByteArray &message, SignedMessage::Direction direction,
                                   const QList<QHostAddress> &stations, const QHostAddress &sender,
                                   const QString &what);

    std::unique_ptr<MessageSigner> m_signer;
    std::unique_ptr<MessageVerifier> m_verifier;
    std::unique_ptr<PasswordSeal> m_seal;
    Logger m_log;
    // Sender and reason of the refusals logged so far: a flood is not logged line by line.
    QSet<QString> m_noted;
};

} // namespace kuvclient
