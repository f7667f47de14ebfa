// The check of a signed message, on both ends, and the readers behind it: any bytes are
// checked as every direction's message; a message signed here must verify once, give its
// text back whole and then be refused as sent before; a file's check line, sent apart from
// the file, must verify the file it was made for and no other; any bytes sealed as a request
// or a reply open back to themselves, and any bytes opened as sealed give nothing or a text.
#include "tests/support/manualclock.h"
#include "common/protocolcommand.h"
#include "common/protocolreply.h"
#include "common/protocolrequest.h"
#include "common/passwordseal.h"
#include "common/signedmessage.h"

#include <QTimeZone>

#include <cstddef>
#include <cstdint>

namespace {

using Direction = SignedMessage::Direction;
const QHostAddress STATION(QStringLiteral("10.0.0.5"));

const CafeKey &key()
{
    static const CafeKey fixed = *CafeKey::fromText("7f0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    return fixed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(20, 0), QTimeZone::utc()));
    MessageVerifier verifier(key(), clock);
    for (const Direction direction : {Direction::Command, Direction::StationReply, Direction::UpdaterCommand,
                                      Direction::Request, Direction::Reply, Direction::File})
        (void)verifier.verify(input, direction, {STATION}, QStringLiteral("server"));

    MessageSigner signer(key(), clock);
    const QByteArray message = signer.sign(input, Direction::Command, STATION);
    const MessageVerifier::Result first = verifier.verify(message, Direction::Command, {STATION}, QStringLiteral("s"));
    if (first.verdict != MessageVerifier::Verdict::Valid || first.text != input)
        __builtin_trap();
    if (verifier.verify(message, Direction::Command, {STATION}, QStringLiteral("s")).verdict
        != MessageVerifier::Verdict::Replayed)
        __builtin_trap();
    const QByteArray check = signer.signature(input, Direction::File, STATION);
    if (verifier.verify(check + input + 'x', Direction::File, {STATION}, QStringLiteral("f")).verdict
        != MessageVerifier::Verdict::WrongSignature)
        __builtin_trap();
    if (verifier.verify(check + input, Direction::File, {STATION}, QStringLiteral("f")).verdict
        != MessageVerifier::Verdict::Valid)
        __builtin_trap();
    const PasswordSeal seal(key());
    const QByteArray nonce(SignedMessage::NONCE_BYTES, '\x11');
    (void)seal.openRequest(input, nonce);
    (void)seal.openReply(input, nonce);
    const QByteArray sealedRequest = seal.sealRequest(input, nonce);
    if (sealedRequest != input && seal.openRequest(sealedRequest, nonce) != input)
        __builtin_trap();
    const QByteArray sealedReply = seal.sealReply(input, nonce);
    if (sealedReply != input && seal.openReply(sealedReply, nonce) != input)
        __builtin_trap();
    const MessageVerifier::Result sealed = verifier.verify(signer.sign(sealedRequest, Direction::Request, STATION, nonce),
                                                           Direction::Request, {STATION}, QStringLiteral("r"));
    if (sealed.verdict != MessageVerifier::Verdict::Valid || sealed.nonce != nonce || sealed.text != sealedRequest)
        __builtin_trap();
    (void)ProtocolCommand::parse(first.text);
    (void)ProtocolRequest::parse(first.text);
    (void)ProtocolReply::parse(first.text);
    return 0;
}
