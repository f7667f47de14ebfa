/*
 * Checks what stations send and signs what they are sent, remembering by address how each one
 * speaks. A request passes through accept(), verifyAllowingUnsigned() and opened(); a station
 * program's datagram stops after the verification and comes back with the details of a refusal.
 * These checks fill the sets that signReply() and signCommand() read, so the form of an answer
 * depends on what was heard before. Without a key the signer, verifier and seal stay null and text
 * passes unchanged. One mutex guards the sets and the refusal throttle.
 */
#include "server/comms/stationsigning.h"

#include "common/clock.h"
#include "common/logtext.h"
#include "common/protocolnumberedcommand.h"
#include "common/protocolstatereport.h"

#include <QHostAddress>
#include <QMutexLocker>

namespace kuv {

using namespace Qt::StringLiterals;
using Direction = SignedMessage::Direction;

StationSigning::StationSigning(std::optional<CafeKey> key, const Clock &clock,
                               AllowUnsigned allowUnsigned, Logger log)
    : m_clock(clock)
    , m_allowUnsigned(std::move(allowUnsigned))
    , m_log(std::move(log))
{
    // Times the throttle's windows by elapsed time, so setting the computer's clock does not
    // stretch or cut them.
    m_sinceStart.start();
    if (key) {
        // All three are made together, so isOn(), which looks at the signer alone, also vouches
        // for the verifier and the seal.
        m_signer = std::make_unique<MessageSigner>(*key, clock);
        m_verifier = std::make_unique<MessageVerifier>(*key, clock);
        m_seal = std::make_unique<PasswordSeal>(*key);
    }
}

std::optional<QByteArray> StationSigning::acceptRequest(const QByteArray &data, const QString &stationIp)
{
    return accept(data, Direction::Request, stationIp, u"request"_s);
}

std::optional<QByteArray> StationSigning::opened(const MessageVerifier::Result &result, const QString &stationIp)
{
    const bool wasSigned = result.stamp != 0; // unsigned ones carry no stamp
    if (result.nonce.isEmpty()) {
        // Only a request of a kind that gets sealed ends the sealing; others leave the mark as it
        // is. An unsigned one cannot clear it, since nothing vouches for its sender.
        if (wasSigned && PasswordSeal::sealsRequest(result.text)) {
            QMutexLocker lock(&m_mutex);
            m_sealing.remove(stationIp);
        }
        return result.text;
    }
    // The seal exists here: a nonce comes only from the verifier, which is made along with it. A
    // request whose signature holds but whose password does not open is refused whole, and the
    // station is marked as sealing only after the opening.
    std::optional<QByteArray> text = m_seal->openRequest(result.text, result.nonce);
    if (!text) {
        m_log(u"request from "_s + logText(stationIp) + u" refused: its sealed password does not open"_s);
        return std::nullopt;
    }
    QMutexLocker lock(&m_mutex);
    m_sealing.insert(stationIp);
    return text;
}

bool StationSigning::seals(const QString &stationIp) const
{
    QMutexLocker lock(&m_mutex);
    return m_sealing.contains(stationIp);
}

// Valid also for an unsigned message the café allows; the verdict of the check otherwise.
MessageVerifier::Result StationSigning::verifyAllowingUnsigned(const QByteArray &data,
                                                               Direction direction,
                                                               const QString &stationIp)
{
    // Stamp and nonce stay at their defaults, which opened() reads as an unsigned, unsealed
    // request.
    if (!isOn())
        return {MessageVerifier::Verdict::Valid, data};
    const MessageVerifier::Result result =
        m_verifier->verify(data, direction, {QHostAddress(stationIp)}, stationIp);
    if (result.verdict == MessageVerifier::Verdict::Valid) {
        noteSigned(stationIp, true);
        return result;
    }
    // All three conditions must hold. A message with a bad signature is refused whatever the
    // setting, and the setting is not even asked for a station once heard signed.
    if (result.verdict == MessageVerifier::Verdict::Unsigned && !spokeSigned(stationIp)
        && m_allowUnsigned(stationIp)) {
        noteSigned(stationIp, false);
        return {MessageVerifier::Verdict::Valid, data};
    }
    return result;
}

std::optional<QByteArray> StationSigning::accept(const QByteArray &data, Direction direction,
                                                 const QString &stationIp, const QString &what)
{
    const MessageVerifier::Result result = verifyAllowingUnsigned(data, direction, stationIp);
    if (result.verdict == MessageVerifier::Verdict::Valid)
        return opened(result, stationIp);
    logRefusal(what, stationIp, result.verdict);
    return std::nullopt;
}

StationSigning::CheckedStationDatagram StationSigning::checkStationDatagram(const QByteArray &datagram,
                                                                            const QString &stationIp)
{
    const MessageVerifier::Result result =
        verifyAllowingUnsigned(datagram, Direction::StationReply, stationIp);
    if (result.verdict == MessageVerifier::Verdict::Valid)
        return {result.text, result.verdict, {}, 0};
    const qsizetype lineEnd = datagram.indexOf('\n');
    // The text starts after the signature line: with the line break at index 80 it begins at 81.
    // Were there no break, -1 + 1 = 0 would keep the whole datagram.
    CheckedStationDatagram checked{std::nullopt, result.verdict,
                                   SignedMessage::isSigned(datagram) ? datagram.mid(lineEnd + 1) : datagram, 0};
    if (result.verdict == MessageVerifier::Verdict::Stale)
        checked.stampOffsetMs = result.stamp - m_clock.now().toMSecsSinceEpoch();
    const bool linkTells = StationStateReport::parse(checked.unverifiedText)
                           || CommandAcknowledgement::parse(checked.unverifiedText);
    if (!linkTells)
        logRefusal(u"reply"_s, stationIp, result.verdict);
    return checked;
}

QByteArray StationSigning::signReply(const QByteArray &reply, const QString &stationIp)
{
    // Comes before the unsigned case, so a sealing station never gets its echo in the clear. The
    // same fresh nonce goes into the seal and the signed message, just as opened() takes a
    // request's nonce from the verified result.
    if (isOn() && PasswordSeal::sealsReply(reply) && seals(stationIp)) {
        const QByteArray nonce = PasswordSeal::newNonce();
        return m_signer->sign(m_seal->sealReply(reply, nonce), Direction::Reply, QHostAddress(stationIp), nonce);
    }
    if (!isOn() || spokeUnsigned(stationIp))
        return reply;
    return m_signer->sign(reply, Direction::Reply, QHostAddress(stationIp));
}

QByteArray StationSigning::signCommand(const QByteArray &datagram, const QString &stationIp, PortId target)
{
    // Unlike a reply, a command may go out long after the station was last heard, so the setting
    // is asked again: once the station is no longer allowed, its commands are signed.
    if (!isOn() || (spokeUnsigned(stationIp) && m_allowUnsigned(stationIp)))
        return datagram;
    const Direction direction =
        target == PortId::Updater ? Direction::UpdaterCommand : Direction::Command;
    return m_signer->sign(datagram, direction, QHostAddress(stationIp));
}

QByteArray StationSigning::fileCheck(QByteArrayView contents, const QString &stationIp)
{
    return isOn() ? m_signer->signature(contents, Direction::File, QHostAddress(stationIp)) : QByteArray();
}

void StationSigning::logRefusal(const QString &what, const QString &stationIp, MessageVerifier::Verdict verdict)
{
    const QString reason = MessageVerifier::describe(verdict);
    QMutexLocker lock(&m_mutex);
    // Sender, kind and reason form the key, so a new reason from the same station gets its own
    // line. No value means this refusal stays out of the log; a value of 0 still lets the line
    // through.
    const std::optional<int> leftOut = m_refusals.admit(stationIp + u' ' + what + u' ' + reason, m_sinceStart.elapsed());
    // Released before the logger runs: that is the caller's code, and the mutex would deadlock if
    // it called back into this class.
    lock.unlock();
    if (leftOut)
        m_log(what + u" from "_s + logText(stationIp) + u" refused: "_s + reason + leftOutText(*leftOut));
}

void StationSigning::noteSigned(const QString &stationIp, bool isSigned)
{
    QMutexLocker lock(&m_mutex);
    if (isSigned) {
        // A signed message ends the unsigned state, while nothing takes an address out of m_signed
        // again.
        m_unsigned.remove(stationIp);
        m_signed.insert(stationIp);
        return;
    }
    if (m_unsigned.contains(stationIp))
        return;
    m_unsigned.insert(stationIp);
    lock.unlock();
    // Once per station: the café sees which stations still wait for their key.
    m_log(u"station "_s + logText(stationIp) + u" speaks unsigned (allowed by "_s + ALLOW_UNSIGNED_VARIABLE + u')');
}

bool StationSigning::spokeSigned(const QString &stationIp) const
{
    QMutexLocker lock(&m_mutex);
    return m_signed.contains(stationIp);
}

bool StationSigning::spokeUnsigned(const QString &stationIp) const
{
    QMutexLocker lock(&m_mutex);
    return m_unsigned.contains(stationIp);
}

} // namespace kuv
