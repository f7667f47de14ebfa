#pragma once

#include "cafekey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>

#include <atomic>

class Clock;

// A message between the server and a station, signed with the café key:
//
//     KUVSIG1 <stamp> <mac>\n<text>
//     KUVSIG1 <stamp> <mac> <nonce>\n<text>
//
// The second form carries a nonce (48 hex digits) for a part of the text sealed with the key
// (see PasswordSeal); the MAC covers it too.
//
// The signature stands in front of the text, so a peer that knows no key reads an unknown
// keyword and ignores the message as a whole, and never takes the signature for part of a
// value. <stamp> is the sender's clock in milliseconds since the epoch, rising with every
// message it sends; <mac> is crypto_auth (HMAC-SHA-512-256) in hex over the direction, the
// station's address, the stamp and the text, so a message cannot be turned round, sent to
// or claimed by another station, or have its text changed.
namespace SignedMessage {

inline constexpr QLatin1String PREFIX{"KUVSIG1 "};
// The nonce of a sealed part: crypto_secretbox's.
inline constexpr qsizetype NONCE_BYTES = 24;
// A message is taken up to this old by the receiver's clock ...
inline constexpr qint64 FRESH_MS = 30000;
// ... and up to this far ahead of it: a stamp far ahead would be taken once and then hold
// back every genuine message until the sender's clock caught up with it.
inline constexpr qint64 AHEAD_MS = 5000;

// Which way a message travels; part of what is signed.
enum class Direction : char {
    Command = 'C',        // server to station program (UDP)
    StationReply = 'P',   // station program to server, answering a command (UDP)
    UpdaterCommand = 'U', // server to station updater (UDP)
    Request = 'R',        // station to server (TCP)
    Reply = 'A',          // server to station, answering a request (TCP)
    File = 'F',           // server to station updater: a whole file's check after FINISHED
};

bool isSigned(QByteArrayView message);

} // namespace SignedMessage

// Signs what one program sends. Safe to use from several threads.
class MessageSigner
{
public:
    MessageSigner(CafeKey key, const Clock &clock);

    // `nonce` (NONCE_BYTES, or empty for none) goes into the signature line.
    QByteArray sign(QByteArrayView text, SignedMessage::Direction direction,
                    const QHostAddress &station, const QByteArray &nonce = {});
    // The signature line alone ("KUVSIG1 <stamp> <mac>\n"), for a text sent apart from it:
    // that line followed by the text is a signed message.
    QByteArray signature(QByteArrayView text, SignedMessage::Direction direction,
                         const QHostAddress &station, const QByteArray &nonce = {});
    // The bare check of a text (for a file: its whole contents), in hex.
    QByteArray mac(QByteArrayView text, SignedMessage::Direction direction,
                   const QHostAddress &station, qint64 stamp, const QByteArray &nonce = {}) const;

private:
    qint64 nextStamp();

    CafeKey m_key;
    const Clock &m_clock;
    std::atomic<qint64> m_lastStamp{0};
};

// Checks what one program receives: signed with the key, for one of the station addresses
// given, fresh, and newer than the last message from the same sender the same way (a
// message sent again is refused). The last stamps are not kept over a restart: instead a
// message stamped before this verifier was made (the program's start) counts as sent
// before, so one captured earlier cannot be played to the restarted program. Safe to use
// from several threads.
class MessageVerifier
{
public:
    enum class Verdict { Valid, Unsigned, Malformed, WrongSignature, Stale, Replayed };
    struct Result
    {
        Verdict verdict = Verdict::Malformed;
        QByteArray text; // the message without its signature (when Valid)
        qint64 stamp = 0; // the stamp its MAC vouches for (when Valid or Stale)
        QByteArray nonce = {}; // the nonce of its sealed part, empty for none (when Valid)
    };

    MessageVerifier(CafeKey key, const Clock &clock);

    // `sender` names the peer whose stamps must rise (its address).
    Result verify(QByteArrayView message, SignedMessage::Direction direction,
                  const QList<QHostAddress> &stations, const QString &sender);

    // What went wrong, for the log ("unsigned", "wrong signature", ...).
    static QString describe(Verdict verdict);

private:
    MessageSigner m_macs;
    const Clock &m_clock;
    // When this verifier was made, by its own clock; lowered to the clock's time when the
    // clock is set back past it (it ran ahead at the start).
    qint64 m_startMs;
    QMutex m_mutex;
    QHash<QString, qint64> m_lastStamps;
};
