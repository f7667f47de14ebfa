#pragma once

#include "common/cafekey.h"
#include "common/passwordseal.h"
#include "common/ports.h"
#include "common/signedmessage.h"
#include "server/core/refusalthrottle.h"

#include <QElapsedTimer>

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Clock;

namespace kuv {

// What the server signs and checks with the café key: the commands to station programs and
// updaters, the stations' answers to them, the request listener's requests and replies, and
// the check of each file the file listener sends. A café without a key speaks as
// stations always have, unsigned.
//
// With a key, an unsigned request is refused unless the global variable
// ALLOW_UNSIGNED_STATIONS names the station (UnsignedStations: a café giving its stations
// the key one by one); then a station last heard unsigned also gets its commands unsigned,
// for it could not read them otherwise. A station once heard signed has its key: from then
// on nothing unsigned from its address is taken, whatever the setting, and it is answered
// and commanded signed only, so a customer's program at the station cannot turn signing
// off. Refusals are logged with their sender and reason, one line per sender and reason in
// RefusalThrottle's window (a flood of forged datagrams would push every real entry out of
// the log), and each station heard unsigned once.
//
// A station that seals its members' passwords (see PasswordSeal) gets the echo of a password
// sealed as well, signed whatever else it was last heard to speak; only a signed request
// that comes unsealed (an older station program with the key) makes its echoes go as they
// are, for it could not open them.
class StationSigning
{
public:
    static inline const QString ALLOW_UNSIGNED_VARIABLE = QStringLiteral("ALLOW_UNSIGNED_STATIONS");
    // Whether the café lets the station at this address speak unsigned.
    using AllowUnsigned = std::function<bool(const QString &stationIp)>;
    using Logger = std::function<void(const QString &line)>;
    // Beyond this many senders refused within a window, the others share one line.
    static constexpr int REFUSING_SENDERS_LOGGED = 64;

    StationSigning(std::optional<CafeKey> key, const Clock &clock, AllowUnsigned allowUnsigned,
                   Logger log);

    bool isOn() const { return m_signer != nullptr; }
    // Whether a signed message from the station at `stationIp` has been taken.
    bool spokeSigned(const QString &stationIp) const;

    // The text of a request to handle, or nothing when it is refused.
    std::optional<QByteArray> acceptRequest(const QByteArray &data, const QString &stationIp);
    // A datagram of a station program on the command port (an answer to a command, a state
    // report, an acknowledgement), checked: taken, or refused with what the refusal says
    // about the station.
    struct CheckedStationDatagram {
        // Taken: the text without its signature.
        std::optional<QByteArray> text;
        MessageVerifier::Verdict verdict = MessageVerifier::Verdict::Valid;
        // Refused: the text behind the signature that did not hold (never to be obeyed).
        QByteArray unverifiedText;
        // Refused as stale: the stamp its MAC vouches for minus this clock.
        qint64 stampOffsetMs = 0;
    };
    // Every refusal is logged, but that of a state report or an acknowledgement: the
    // station's link says why, once, where a report every 15 s would fill the log.
    CheckedStationDatagram checkStationDatagram(const QByteArray &datagram, const QString &stationIp);
    QByteArray signReply(const QByteArray &reply, const QString &stationIp);
    QByteArray signCommand(const QByteArray &datagram, const QString &stationIp, PortId target);
    // The check sent after a whole file: its signature line; empty without a key.
    QByteArray fileCheck(QByteArrayView contents, const QString &stationIp);

private:
    std::optional<QByteArray> accept(const QByteArray &data, SignedMessage::Direction direction,
                                     const QString &stationIp, const QString &what);
    MessageVerifier::Result verifyAllowingUnsigned(const QByteArray &data,
                                                   SignedMessage::Direction direction,
                                                   const QString &stationIp);
    void noteSigned(const QString &stationIp, bool isSigned);
    // The request's text with its sealed part opened; nothing when that does not open.
    std::optional<QByteArray> opened(const MessageVerifier::Result &result, const QString &stationIp);
    bool seals(const QString &stationIp) const;
    void logRefusal(const QString &what, const QString &stationIp, MessageVerifier::Verdict verdict);
    bool spokeUnsigned(const QString &stationIp) const;

    const Clock &m_clock;
    std::unique_ptr<MessageSigner> m_signer;
    std::unique_ptr<MessageVerifier> m_verifier;
    std::unique_ptr<PasswordSeal> m_seal;
    AllowUnsigned m_allowUnsigned;
    Logger m_log;
    mutable QMutex m_mutex;
    QSet<QString> m_unsigned;
    // The stations whose last signed login or logout came sealed.
    QSet<QString> m_sealing;
    QSet<QString> m_signed;
    RefusalThrottle m_refusals{RefusalThrottle::WINDOW_MS, REFUSING_SENDERS_LOGGED};
    QElapsedTimer m_sinceStart;
};

} // namespace kuv
