#include "passwordseal.h"

#include "protocolkeywords.h"

#include <QRegularExpression>

#include <sodium.h>

namespace {

constexpr qsizetype TAG_CHARACTERS = Keyword::PASSWORD.size();
constexpr size_t PAD_BLOCK = 16;
constexpr char SEALING_CONTEXT[crypto_kdf_CONTEXTBYTES + 1] = "KUVSEAL1";
constexpr quint64 SEALING_SUBKEY = 1;

const unsigned char *bytesOf(QByteArrayView bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.data());
}

QByteArrayView bytesOf(QLatin1String keyword)
{
    return QByteArrayView(keyword.data(), keyword.size());
}

} // namespace

PasswordSeal::PasswordSeal(const CafeKey &key)
    : m_key(crypto_secretbox_KEYBYTES, '\0')
{
    if (sodium_init() < 0)
        qFatal("libsodium cannot start: passwords cannot be sealed");
    // The café key signs; a key of its own seals, so neither use can weaken the other.
    crypto_kdf_derive_from_key(reinterpret_cast<unsigned char *>(m_key.data()), crypto_secretbox_KEYBYTES,
                               SEALING_SUBKEY, SEALING_CONTEXT, bytesOf(key.bytes()));
}

QByteArray PasswordSeal::newNonce()
{
    QByteArray nonce(crypto_secretbox_NONCEBYTES, '\0');
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    return nonce;
}

bool PasswordSeal::sealsRequest(QByteArrayView request)
{
    return request.startsWith(bytesOf(Keyword::LOGIN)) || request.startsWith(bytesOf(Keyword::LOGOUT));
}

bool PasswordSeal::sealsReply(QByteArrayView reply)
{
    return reply.startsWith(bytesOf(Keyword::PASSWORD));
}

PasswordSeal::Span PasswordSeal::requestPassword(const QByteArray &request)
{
    // The third field, after its tag, to the end or to a last ",HELD<seconds>".
    const qsizetype first = request.indexOf(',');
    const qsizetype second = first < 0 ? -1 : request.indexOf(',', first + 1);
    if (second < 0 || request.size() < second + 1 + TAG_CHARACTERS)
        return {};
    static const QRegularExpression held(QLatin1Char(',') + Keyword::HELD + QStringLiteral("[0-9]+$"));
    const QRegularExpressionMatch match = held.match(QString::fromLatin1(request));
    const qsizetype begin = second + 1 + TAG_CHARACTERS;
    const qsizetype end = match.hasMatch() && match.capturedStart() >= begin ? match.capturedStart() : request.size();
    return {begin, end};
}

PasswordSeal::Span PasswordSeal::replyPassword(const QByteArray &reply)
{
    // After the tag, to the ",START" of the minutes.
    const qsizetype start = reply.lastIndexOf(',' + bytesOf(Keyword::START_TAG).toByteArray());
    if (!sealsReply(reply) || start < TAG_CHARACTERS)
        return {};
    return {TAG_CHARACTERS, start};
}

QByteArray PasswordSeal::seal(QByteArrayView secret, const QByteArray &nonce) const
{
    QByteArray padded(qsizetype((size_t(secret.size()) / PAD_BLOCK + 1) * PAD_BLOCK), '\0');
    std::copy(secret.begin(), secret.end(), padded.begin());
    size_t paddedSize = 0;
    sodium_pad(&paddedSize, reinterpret_cast<unsigned char *>(padded.data()), size_t(secret.size()),
               PAD_BLOCK, size_t(padded.size()));
    QByteArray sealed(qsizetype(paddedSize + crypto_secretbox_MACBYTES), '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(sealed.data()), bytesOf(padded), paddedSize,
                          bytesOf(nonce), bytesOf(m_key));
    sodium_memzero(padded.data(), size_t(padded.size()));
    return sealed.toHex();
}

std::optional<QByteArray> PasswordSeal::open(QByteArrayView sealedHex, const QByteArray &nonce) const
{
    const QByteArray sealed = QByteArray::fromHex(sealedHex.toByteArray());
    if (nonce.size() != crypto_secretbox_NONCEBYTES || sealed.toHex() != sealedHex
        || size_t(sealed.size()) < crypto_secretbox_MACBYTES + PAD_BLOCK)
        return std::nullopt;
    QByteArray padded(sealed.size() - qsizetype(crypto_secretbox_MACBYTES), '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(padded.data()), bytesOf(sealed),
                                   size_t(sealed.size()), bytesOf(nonce), bytesOf(m_key)) != 0)
        return std::nullopt;
    size_t size = 0;
    if (sodium_unpad(&size, bytesOf(padded), size_t(padded.size()), PAD_BLOCK) != 0)
        return std::nullopt;
    return padded.left(qsizetype(size));
}

QByteArray PasswordSeal::sealPart(const QByteArray &text, Span span, const QByteArray &nonce) const
{
    if (span.begin < 0)
        return text;
    return text.left(span.begin) + seal(QByteArrayView(text).sliced(span.begin, span.end - span.begin), nonce)
           + text.mid(span.end);
}

std::optional<QByteArray> PasswordSeal::openPart(const QByteArray &text, Span span, const QByteArray &nonce) const
{
    if (span.begin < 0)
        return std::nullopt;
    const std::optional<QByteArray> secret =
        open(QByteArrayView(text).sliced(span.begin, span.end - span.begin), nonce);
    if (!secret)
        return std::nullopt;
    return text.left(span.begin) + *secret + text.mid(span.end);
}

QByteArray PasswordSeal::sealRequest(const QByteArray &request, const QByteArray &nonce) const
{
    return sealPart(request, requestPassword(request), nonce);
}

QByteArray PasswordSeal::sealReply(const QByteArray &reply, const QByteArray &nonce) const
{
    return sealPart(reply, replyPassword(reply), nonce);
}

std::optional<QByteArray> PasswordSeal::openRequest(const QByteArray &request, const QByteArray &nonce) const
{
    return openPart(request, requestPassword(request), nonce);
}

std::optional<QByteArray> PasswordSeal::openReply(const QByteArray &reply, const QByteArray &nonce) const
{
    return openPart(reply, replyPassword(reply), nonce);
}
