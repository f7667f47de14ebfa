/*
 * Draws random codes with libsodium and checks typed text against the same alphabet, so what is
 * drawn is also recognised.
 */
#include "server/tickets/ticketcode.h"

#include <sodium.h>

namespace kuv {

namespace TicketCode {

namespace {

// sizeof counts the closing null character: 32 - 1 = 31. Without the subtraction a code could
// contain that null.
constexpr quint32 ALPHABET_SIZE = sizeof(ALPHABET) - 1;

} // namespace

QString random(qsizetype length)
{
    if (sodium_init() < 0)
        return {};
    QString code;
    code.reserve(length);
    // randombytes_uniform draws without the bias of a plain remainder.
    for (qsizetype i = 0; i < length; ++i)
        code.append(QLatin1Char(ALPHABET[randombytes_uniform(ALPHABET_SIZE)]));
    return code;
}

QString normalized(const QString &typed)
{
    return typed.trimmed().toUpper();
}

bool isNumberShaped(const QString &typed)
{
    const QString text = normalized(typed);
    if (text.size() != NUMBER_LENGTH)
        return false;
    for (const QChar c : text) {
        // The range test must come before the cast: U+0141 cut down to a char would be 0x41, an
        // "A", and would pass.
        if (c.unicode() > 0x7f || !std::char_traits<char>::find(ALPHABET, ALPHABET_SIZE, char(c.unicode())))
            return false;
    }
    return true;
}

} // namespace TicketCode

} // namespace kuv
