#pragma once

#include "cafekey.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The password part of a member's request and its echo in the reply, sealed with the café
// key so that nobody on the café network reads it; the signature around the message (whose
// line carries the nonce) still vouches for every byte.
//
//     LOGINmaria,COMPUTERIP10.0.0.5,PASSWORD<sealed>          (request; ",HELD95" may follow)
//     PASSWORD<sealed>,START45                                 (reply)
//
// <sealed> is crypto_secretbox (XSalsa20-Poly1305) in lower-case hex, with a key derived from
// the café key for sealing alone, of the password padded to a multiple of 16 bytes (so its
// length shows only roughly). Opening gives back the original bytes exactly: the request and
// reply are read as they always were.
class PasswordSeal
{
public:
    explicit PasswordSeal(const CafeKey &key);

    // A fresh random nonce for one message.
    static QByteArray newNonce();

    // Whether the station seals this request: a member's login or logout.
    static bool sealsRequest(QByteArrayView request);
    // Whether a reply holds a password: the answer to a login.
    static bool sealsReply(QByteArrayView reply);

    QByteArray sealRequest(const QByteArray &request, const QByteArray &nonce) const;
    QByteArray sealReply(const QByteArray &reply, const QByteArray &nonce) const;
    // The original text; nothing when the sealed part does not open with the key and nonce.
    std::optional<QByteArray> openRequest(const QByteArray &request, const QByteArray &nonce) const;
    std::optional<QByteArray> openReply(const QByteArray &reply, const QByteArray &nonce) const;

private:
    // Where the password part of a text lies: [begin, end).
    struct Span {
        qsizetype begin = -1;
        qsizetype end = -1;
    };
    static Span requestPassword(const QByteArray &request);
    static Span replyPassword(const QByteArray &reply);

    QByteArray seal(QByteArrayView secret, const QByteArray &nonce) const;
    std::optional<QByteArray> open(QByteArrayView sealedHex, const QByteArray &nonce) const;
    QByteArray sealPart(const QByteArray &text, Span span, const QByteArray &nonce) const;
    std::optional<QByteArray> openPart(const QByteArray &text, Span span, const QByteArray &nonce) const;

    QByteArray m_key;
};
