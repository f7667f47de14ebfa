#include "client/serversignatures.h"

namespace kuvclient {

using namespace Qt::StringLiterals;
using Direction = SignedMessage::Direction;

namespace {

// Bounds the memory and the log lines that refusals can use up; once 256 are noted, further ones
// are still refused but no longer logged.
constexpr qsizetype MAX_REFUSALS_NOTED = 256;
constexpr qsizetype MAX_KEYWORD_LETTERS = 24;

// The command's keyword as the log names it: its leading capital letters, whatever follows.
QString keywordOf(const QByteArray &message)
{
    // In a signed message the command begins after the first line end.
    const QByteArray text = SignedMessage::isSigned(message) ? message.mid(message.indexOf('\n') + 1) : message;
    qsizetype letters = 0;
    // The datagram is not yet checked here, so only capital letters, 24 at most, reach the log.
    while (letters < text.size() && letters < MAX_KEYWORD_LETTERS && text.at(letters) >= 'A' && text.at(letters) <= 'Z')
        ++letters;
    return QString::fromLatin1(text.left(letters));
}

} // namespace

ServerSignatures::ServerSignatures(std::optional<CafeKey> key, const Clock &clock, Logger log)
    : m_log(std::move(log))
{
    if (key) {
        m_signer = std::make_unique<MessageSigner>(*key, clock);
        m_verifier = std::make_unique<MessageVerifier>(*key, clock);
        m_seal = std::make_unique<PasswordSeal>(*key);
    }
}

QByteArray ServerSignatures::signRequest(const QByteArray &request, const QHostAddress &station)
{
    if (!isOn())
        return request;
    if (!PasswordSeal::sealsRequest(request))
        return m_signer->sign(request, Direction::Request, station);
    const QByteArray nonce = PasswordSeal::newNonce();
    return m_signer->sign(m_seal->sealRequest(request, nonce), Direction::Request, station, nonce);
}

QByteArray ServerSignatures::signStationReply(const QByteArray &reply, const QHostAddress &station)
{
    return isOn() ? m_signer->sign(reply, Direction::StationReply, station) : reply;
}

ServerSignatures::CheckedCommand ServerSignatures::acceptCommand(const QByteArray &datagram,
                                                                const QList<QHostAddress> &ownAddresses,
                                                                const QHostAddress &sender)
{
    const MessageVerifier::Result result =
        accept(datagram, Direction::Command, ownAddresses, sender, u"command "_s + keywordOf(datagram));
    if (result.verdict != MessageVerifier::Verdict::Valid)
        return {std::nullopt, refusalOf(result.verdict)};
    return {result.text, Refusal::None};
}

std::optional<QByteArray> ServerSignatures::acceptReply(const QByteArray &reply, const QHostAddress &station,
                                                        const QHostAddress &server)
{
    MessageVerifier::Result result = accept(reply, Direction::Reply, {station}, server, u"reply"_s);
    if (result.verdict != MessageVerifier::Verdict::Valid)
        return std::nullopt;
    if (result.nonce.isEmpty())
        return std::move(result.text);
    std::optional<QByteArray> opened = m_seal->openReply(result.text, result.nonce);
    if (!opened)
        m_log(u"reply from "_s + server.toString() + u" refused: its sealed password does not open"_s);
    return opened;
}

ServerSignatures::Refusal ServerSignatures::refusalOf(MessageVerifier::Verdict verdict)
{
    using Verdict = MessageVerifier::Verdict;
    switch (verdict) {
    case Verdict::Valid:
        return Refusal::None;
    case Verdict::Unsigned:
        return Refusal::Unsigned;
    case Verdict::Malformed:
    case Verdict::WrongSignature:
        return Refusal::WrongKey;
    case Verdict::Stale:
        return Refusal::Clock;
    case Verdict::Replayed:
        return Refusal::Replayed;
    }
    return Refusal::WrongKey;
}

MessageVerifier::Result ServerSignatures::accept(const QByteArray &message, Direction direction,
                                                 const QList<QHostAddress> &stations,
                                                 const QHostAddress &sender, const QString &what)
{
    if (!isOn())
        return {MessageVerifier::Verdict::Valid, message};
    MessageVerifier::Result result = m_verifier->verify(message, direction, stations, sender.toString());
    if (result.verdict == MessageVerifier::Verdict::Valid)
        return result;
    const QString line = what + u" from "_s + sender.toString() + u" refused: "_s
        + MessageVerifier::describe(result.verdict);
    if (!m_noted.contains(line) && m_noted.size() < MAX_REFUSALS_NOTED) {
        m_noted.insert(line);
        m_log(line);
    }
    return result;
}

} // namespace kuvclient
