/*
 * Writes an array of flat objects as JSON text straight into a byte buffer. The caller puts its
 * object() calls between beginArray() and endArray() and then collects the text with take().
 * m_first carries the comma state from one call to the next.
 */
#include "server/web/api/compactjson.h"

#include <QLocale>

#include <cmath>

namespace kuv {

void CompactJson::beginArray()
{
    m_out.reserve(m_out.size() + 4096);
    m_out += '[';
    m_first = true;
}

void CompactJson::endArray()
{
    m_out += ']';
    m_first = false;
}

void CompactJson::separate()
{
    // The comma goes before an item, so the number of items need not be known: three objects get
    // two commas.
    if (!m_first)
        m_out += ',';
    m_first = false;
}

void CompactJson::object(const JsonFields &fields)
{
    separate();
    m_out += '{';
    bool firstField = true;
    for (const auto &[key, field] : fields) {
        if (!firstField)
            m_out += ',';
        firstField = false;
        m_out += '"';
        // Keys are copied without escaping, so they must be plain ASCII without quotes,
        // backslashes or control characters.
        m_out += QByteArrayView(key.data(), key.size());
        m_out += "\":";
        value(field);
    }
    m_out += '}';
}

// Whole numbers up to 2^53 as integers, the rest in the shortest form that reads back the same.
void CompactJson::value(const QJsonValue &field)
{
    switch (field.type()) {
    case QJsonValue::Bool:
        m_out += field.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double: {
        const double d = field.toDouble();
        // JSON has no form for NaN or infinity.
        if (!std::isfinite(d)) {
            m_out += "null";
            return;
        }
        const double whole = std::abs(d);
        // 5.0 is written as 5 and 2.5 stays 2.5. The bound also keeps the cast to qint64 in range.
        if (whole == std::floor(whole) && whole <= double(1ull << 53))
            m_out += QByteArray::number(qint64(d));
        else
            m_out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return;
    }
    case QJsonValue::String:
        string(field.toString());
        return;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
    // Nested values are not written out but become null, so fields must be scalars.
    case QJsonValue::Array:
    case QJsonValue::Object:
        break;
    }
    m_out += "null";
}

void CompactJson::string(const QString &text)
{
    static const char HEX[] = "0123456789abcdef";
    m_out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Unsigned, because bytes of multi-byte characters could be negative as char and pass for
        // control characters below.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': m_out += "\\\""; continue;
        case '\\': m_out += "\\\\"; continue;
        case '\b': m_out += "\\b"; continue;
        case '\f': m_out += "\\f"; continue;
        case '\n': m_out += "\\n"; continue;
        case '\r': m_out += "\\r"; continue;
        case '\t': m_out += "\\t"; continue;
        default: break;
        }
        if (byte < 0x20) {
            m_out += "\\u00";
            m_out += HEX[byte >> 4];
            m_out += HEX[byte & 0xf];
        } else {
            m_out += c;
        }
    }
    m_out += '"';
}

} // namespace kuv
