#include "server/web/api/compactjson.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kuv {

void CompactJson::open(char bracket)
{
    if (!m_first)
        m_out += ',';
    m_out += bracket;
    m_first = true;
}

void CompactJson::close(char bracket)
{
    m_out += bracket;
    m_first = false;
}

void CompactJson::key(QLatin1StringView name)
{
    if (!m_first)
        m_out += ',';
    m_first = false;
    m_out += '"';
    m_out += QByteArrayView(name.data(), name.size());
    m_out += "\":";
}

void CompactJson::field(QLatin1StringView name, double value)
{
    key(name);
    number(value);
}

void CompactJson::field(QLatin1StringView name, bool truth)
{
    key(name);
    m_out += truth ? "true" : "false";
}

void CompactJson::field(QLatin1StringView name, const QString &text)
{
    key(name);
    string(text);
}

void CompactJson::field(QLatin1StringView name, std::nullopt_t)
{
    key(name);
    m_out += "null";
}

// Whole numbers up to 2^53 as integers, the rest in the shortest form that reads back the same.
void CompactJson::number(double value)
{
    if (!std::isfinite(value)) {
        m_out += "null";
        return;
    }
    const double whole = std::abs(value);
    if (whole == std::floor(whole) && whole <= double(1ull << 53)) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, qint64(value));
        m_out.append(digits, written.ptr - digits);
        return;
    }
    m_out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// ASCII goes byte for byte; a text with anything beyond it goes through UTF-8.
void CompactJson::string(const QString &text)
{
    m_out += '"';
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        for (const QChar c : text)
            appendEscaped(char(c.unicode()));
    } else {
        for (const char c : text.toUtf8())
            appendEscaped(c);
    }
    m_out += '"';
}

void CompactJson::appendEscaped(char c)
{
    static const char HEX[] = "0123456789abcdef";
    switch (c) {
    case '"': m_out += "\\\""; return;
    case '\\': m_out += "\\\\"; return;
    case '\b': m_out += "\\b"; return;
    case '\f': m_out += "\\f"; return;
    case '\n': m_out += "\\n"; return;
    case '\r': m_out += "\\r"; return;
    case '\t': m_out += "\\t"; return;
    default: break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
        m_out += "\\u00";
        m_out += HEX[byte >> 4];
        m_out += HEX[byte & 0xf];
    } else {
        m_out += c;
    }
}

} // namespace kuv
