/*
 * Signs outgoing messages and checks incoming ones with one shared MAC computation. The signer
 * draws a stamp that rises with each call, computes the MAC over it and puts both in a line ahead
 * of the text. The verifier owns a signer only to recompute that MAC, then tests the message in a
 * fixed order: form, MAC, age, replay. Only a message that passes them all updates the last stamp
 * kept for its sender and direction.
 */
#include "signedmessage.h"

#include "clock.h"

#include <QMutexLocker>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MAC_HEX_DIGITS = 2 * crypto_auth_BYTES;
// Ties the header's own constant to libsodium's nonce size, so a mismatch stops the build.
static_assert(SignedMessage::NONCE_BYTES == crypto_secretbox_NONCEBYTES);

// The stamp as the signature line gives it, with the nonce where there is one.
QByteArray stampField(qint64 stamp, const QByteArray &nonce)
{
    return QByteArray::number(stamp) + (nonce.isEmpty() ? QByteArray() : ' ' + nonce.toHex());
}

qint64 millisecondsOf(const Clock &clock)
{
    return clock.now().toMSecsSinceEpoch();
}

} // namespace

bool SignedMessage::isSigned(QByteArrayView message)
{
    return message.startsWith(QByteArrayView(PREFIX.data(), PREFIX.size()));
}

MessageSigner::MessageSigner(CafeKey key, const Clock &clock)
    : m_key(std::move(key))
    , m_clock(clock)
{
    // sodium_init() returns 1 when the library is already running, so only a negative result is a
    // failure. The verifier's inner signer passes through here too.
    if (sodium_init() < 0)
        qFatal("libsodium cannot start: messages cannot be signed");
}

qint64 MessageSigner::nextStamp()
{
    // Two messages in one millisecond still get rising stamps. A clock set back by more than
    // a receiver takes ahead starts the stamps from itself again: rising on from the old ones
    // would be refused as ahead until the clock caught up with them.
    const qint64 now = millisecondsOf(m_clock);
    qint64 last = m_lastStamp.load();
    qint64 next = 0;
    // When another thread stores a stamp first, the exchange fails and reloads `last`, so the next
    // round computes from that newer value. With the clock at 1000 and `last` at 1000 the stamp is
    // 1001.
    do {
        next = last - now > SignedMessage::AHEAD_MS ? now : std::max(now, last + 1);
    } while (!m_lastStamp.compare_exchange_weak(last, next));
    return next;
}

QByteArray MessageSigner::mac(QByteArrayView text, SignedMessage::Direction direction,
                              const QHostAddress &station, qint64 stamp, const QByteArray &nonce) const
{
    // Sender and receiver must build these bytes identically. The nonce follows the stamp here,
    // although the signature line puts it after the MAC.
    const QByteArray signedPart = SignedMessage::PREFIX.toString().toLatin1() + char(direction) + '\n'
        + station.toString().toLatin1() + '\n' + stampField(stamp, nonce) + '\n' + text.toByteArray();
    unsigned char out[crypto_auth_BYTES];
    crypto_auth(out, reinterpret_cast<const unsigned char *>(signedPart.constData()),
                quint64(signedPart.size()), reinterpret_cast<const unsigned char *>(m_key.bytes().constData()));
    return QByteArray(reinterpret_cast<const char *>(out), crypto_auth_BYTES).toHex();
}

QByteArray MessageSigner::signature(QByteArrayView text, SignedMessage::Direction direction,
                                    const QHostAddress &station, const QByteArray &nonce)
{
    // Drawn once, because the stamp in the line and the one under the MAC must be the same.
    const qint64 stamp = nextStamp();
    return SignedMessage::PREFIX.toString().toLatin1() + QByteArray::number(stamp) + ' '
        + mac(text, direction, station, stamp, nonce)
        + (nonce.isEmpty() ? QByteArray() : ' ' + nonce.toHex()) + '\n';
}

QByteArray MessageSigner::sign(QByteArrayView text, SignedMessage::Direction direction,
                               const QHostAddress &station, const QByteArray &nonce)
{
    return signature(text, direction, station, nonce) + text.toByteArray();
}

MessageVerifier::MessageVerifier(CafeKey key, const Clock &clock)
    : m_macs(std::move(key), clock)
    , m_clock(clock)
    , m_startMs(millisecondsOf(clock))
{
}

MessageVerifier::Result MessageVerifier::verify(QByteArrayView message,
                                                SignedMessage::Direction direction,
                                                const QList<QHostAddress> &stations,
                                                const QString &sender)
{
    if (!SignedMessage::isSigned(message))
        return {Verdict::Unsigned, {}};
    const qsizetype lineEnd = message.indexOf('\n');
    if (lineEnd < 0)
        return {Verdict::Malformed, {}};
    // PREFIX ends in a space, so the first field is the stamp itself.
    const QList<QByteArray> fields =
        message.sliced(SignedMessage::PREFIX.size(), lineEnd - SignedMessage::PREFIX.size()).toByteArray().split(' ');
    bool stampRead = false;
    const qint64 stamp = fields.value(0).toLongLong(&stampRead);
    if (fields.size() < 2 || fields.size() > 3 || !stampRead || fields.at(1).size() != MAC_HEX_DIGITS)
        return {Verdict::Malformed, {}};
    const QByteArray nonce = fields.size() == 3 ? QByteArray::fromHex(fields.at(2)) : QByteArray();
    // fromHex() skips characters that are not hex digits, so encoding the bytes again and
    // comparing catches stray ones. Upper-case digits are accepted.
    if (fields.size() == 3 && (nonce.size() != SignedMessage::NONCE_BYTES || nonce.toHex() != fields.at(2).toLower()))
        return {Verdict::Malformed, {}};
    const QByteArrayView text = message.sliced(lineEnd + 1);
    // The MAC covers one station address, so each candidate is tried in turn. An empty list
    // matches nothing and gives WrongSignature.
    const bool signedForAStation = std::any_of(stations.cbegin(), stations.cend(), [&](const QHostAddress &station) {
        const QByteArray expected = m_macs.mac(text, direction, station, stamp, nonce);
        // Compares in constant time. The length check above guarantees that the received field has
        // as many digits as are read here.
        return sodium_memcmp(expected.constData(), fields.at(1).toLower().constData(), size_t(MAC_HEX_DIGITS)) == 0;
    });
    if (!signedForAStation)
        return {Verdict::WrongSignature, {}};
    const qint64 now = millisecondsOf(m_clock);
    const qint64 age = now - stamp;
    // Both limits are inclusive: a message 30000 ms old passes and one of 30001 ms is stale. The
    // MAC has already matched, so the stamp can be handed back as genuine.
    if (age > SignedMessage::FRESH_MS || -age > SignedMessage::AHEAD_MS)
        return {Verdict::Stale, {}, stamp};
    const QString senderKey = sender + u'/' + QChar::fromLatin1(char(direction));
    // Held from the comparison to the insert, so two threads given the same message cannot both
    // accept it.
    QMutexLocker lock(&m_mutex);
    m_startMs = std::min(m_startMs, now);
    if (stamp < m_startMs)
        return {Verdict::Replayed, {}};
    // An equal stamp is refused as well, which is what stops an exact copy. A sender not seen yet
    // counts as 0.
    if (stamp <= m_lastStamps.value(senderKey, 0))
        return {Verdict::Replayed, {}};
    m_lastStamps.insert(senderKey, stamp);
    return {Verdict::Valid, text.toByteArray(), stamp, nonce};
}

QString MessageVerifier::describe(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Valid:
        return u"valid"_s;
    case Verdict::Unsigned:
        return u"unsigned"_s;
    case Verdict::Malformed:
        return u"malformed signature"_s;
    case Verdict::WrongSignature:
        return u"wrong signature"_s;
    case Verdict::Stale:
        return u"older than 30 s"_s;
    case Verdict::Replayed:
        return u"sent before (replayed)"_s;
    }
    return {};
}
