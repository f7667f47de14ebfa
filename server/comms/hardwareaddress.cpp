#include "server/comms/hardwareaddress.h"

namespace kuv {

namespace {

constexpr int MAGIC_REPEATS = 16;
constexpr int HEX_DIGITS = HardwareAddress::BYTES * 2;

// The twelve hex digits of `text`, its separators (all ':' or all '-', one between each pair)
// taken out; empty when it is not in one of the forms.
QString hexDigits(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    if (trimmed.size() == HEX_DIGITS)
        return trimmed;
    if (trimmed.size() != HEX_DIGITS + HardwareAddress::BYTES - 1)
        return {};
    const QChar separator = trimmed.at(2);
    if (separator != u':' && separator != u'-')
        return {};
    QString digits;
    for (int i = 0; i < trimmed.size(); ++i) {
        if (i % 3 == 2) {
            if (trimmed.at(i) != separator)
                return {};
            continue;
        }
        digits.append(trimmed.at(i));
    }
    return digits;
}

} // namespace

std::optional<HardwareAddress> HardwareAddress::parse(QStringView text)
{
    const QString digits = hexDigits(text);
    if (digits.size() != HEX_DIGITS)
        return std::nullopt;
    QByteArray bytes;
    for (int i = 0; i < HEX_DIGITS; i += 2) {
        bool ok = false;
        const uint value = digits.mid(i, 2).toUInt(&ok, 16);
        // toUInt takes a leading '+'; only hex digits make an address.
        if (!ok || !digits.at(i).isLetterOrNumber() || !digits.at(i + 1).isLetterOrNumber())
            return std::nullopt;
        bytes.append(char(value));
    }
    if (bytes == QByteArray(BYTES, '\0') || bytes == QByteArray(BYTES, char(0xFF)))
        return std::nullopt;
    return HardwareAddress(bytes);
}

QString HardwareAddress::text() const
{
    return QString::fromLatin1(m_bytes.toHex(':'));
}

QByteArray HardwareAddress::magicPacket() const
{
    QByteArray packet(BYTES, char(0xFF));
    for (int i = 0; i < MAGIC_REPEATS; ++i)
        packet.append(m_bytes);
    return packet;
}

} // namespace kuv
