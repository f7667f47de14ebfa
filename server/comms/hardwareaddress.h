#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace kuv {

// A station's hardware (MAC) address, the six bytes a Wake-on-LAN packet names.
class HardwareAddress
{
public:
    static constexpr int BYTES = 6;

    // "aa:bb:cc:dd:ee:ff", with '-' in place of ':' or without separators, either letter
    // case. Nothing for anything else, and for the all-zero and broadcast addresses, which
    // name no network card.
    static std::optional<HardwareAddress> parse(QStringView text);

    // "aa:bb:cc:dd:ee:ff" in lower case, as the PC table keeps it.
    QString text() const;
    const QByteArray &bytes() const { return m_bytes; }

    // The magic packet that wakes the card: six 0xFF bytes, then the address sixteen times.
    QByteArray magicPacket() const;

    bool operator==(const HardwareAddress &) const = default;

private:
    explicit HardwareAddress(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    QByteArray m_bytes;
};

} // namespace kuv
