/*
 * Escapes control characters for log lines; wire bytes are first turned into text with fromWire
 * and then take the same path.
 */
#include "common/logtext.h"

#include "common/protocoltext.h"

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

} // namespace

QString logText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c.unicode()))
            out += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString logText(const QByteArray &wireBytes)
{
    return logText(fromWire(wireBytes));
}
