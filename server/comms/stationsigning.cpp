#include "server/comms/stationsigning.h"

#include "common/logtext.h"

#include <QHostAddress>
#include <QMutexLocker>

namespace kuv {

using namespace Qt::StringLiterals;
using Direction = SignedMessage::Direction;

StationSigning::StationSigning(std::optional<CafeKey> key, const Clock &clock,
                               AllowUnsigned allowUnsigned, Logger log)
    : m_allowUnsigned(std::move(allowUnsigned))
    , m_log(std::move(log))
{
    if (key) {
        m_signer = std::make_unique<MessageSigner>(*key, clock);
        m_verifier = std::make_unique<MessageVerifier>(*key, clock);
    }
}

std::optional<QByteArray> StationSigning::acceptRequest(const QByteArray &data, const QString &stationIp)
{
    return accept(data, Direction::Request, stationIp, u"request"_s);
}

std::optional<QByteArray> StationSigning::acceptStationReply(const QByteArray &datagram, const QString &stationIp)
{
    return accept(datagram, Direction::StationReply, stationIp, u"reply"_s);
}

std::optional<QByteArray> StationSigning::accept(const QByteArray &data, Direction direction,
                                                 const QString &stationIp, const QString &what)
{
    if (!isOn())
        return data;
    const MessageVerifier::Result result =
        m_verifier->verify(data, direction, {QHostAddress(stationIp)}, stationIp);
    if (result.verdict == MessageVerifier::Verdict::Valid) {
        noteSigned(stationIp, true);
        return result.text;
    }
    if (result.verdict == MessageVerifier::Verdict::Unsigned && m_allowUnsigned()) {
        noteSigned(stationIp, false);
        return data;
    }
    m_log(what + u" from "_s + logText(stationIp) + u" refused: "_s
          + MessageVerifier::describe(result.verdict));
    return std::nullopt;
}

QByteArray StationSigning::signReply(const QByteArray &reply, const QString &stationIp)
{
    if (!isOn() || spokeUnsigned(stationIp))
        return reply;
    return m_signer->sign(reply, Direction::Reply, QHostAddress(stationIp));
}

QByteArray StationSigning::signCommand(const QByteArray &datagram, const QString &stationIp, PortId target)
{
    if (!isOn() || (spokeUnsigned(stationIp) && m_allowUnsigned()))
        return datagram;
    const Direction direction =
        target == PortId::Updater ? Direction::UpdaterCommand : Direction::Command;
    return m_signer->sign(datagram, direction, QHostAddress(stationIp));
}

QByteArray StationSigning::fileCheck(QByteArrayView contents, const QString &stationIp)
{
    return isOn() ? m_signer->signature(contents, Direction::File, QHostAddress(stationIp)) : QByteArray();
}

void StationSigning::noteSigned(const QString &stationIp, bool isSigned)
{
    QMutexLocker lock(&m_mutex);
    if (isSigned) {
        m_unsigned.remove(stationIp);
        return;
    }
    if (m_unsigned.contains(stationIp))
        return;
    m_unsigned.insert(stationIp);
    lock.unlock();
    // Once per station: the café sees which stations still wait for their key.
    m_log(u"station "_s + logText(stationIp) + u" speaks unsigned (allowed by "_s + ALLOW_UNSIGNED_VARIABLE + u')');
}

bool StationSigning::spokeUnsigned(const QString &stationIp) const
{
    QMutexLocker lock(&m_mutex);
    return m_unsigned.contains(stationIp);
}

} // namespace kuv
