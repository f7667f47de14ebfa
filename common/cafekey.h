#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class ctlReg;

// The café's secret, shared by the server and its stations, that signs every message between
// them. Written as 64 hexadecimal digits: in the registry store (value CafeKey) or, for a
// station, in a key file only its user and root can read.
class CafeKey
{
public:
    static constexpr qsizetype BYTES = 32;
    static constexpr QLatin1String VALUE_NAME{"CafeKey"};
    // Where the server keeps it in its registry store (HKEY_LOCAL_MACHINE).
    static constexpr QLatin1String SERVER_KEY_PATH{"Software\\ZOPServer"};

    // 32 bytes from the system's cryptographic random source.
    static CafeKey generate();
    // The key written as hex digits (surrounding white space allowed), or nothing.
    static std::optional<CafeKey> fromText(QByteArrayView text);
    // The key in a key file; nothing (and why in `error`) when it cannot be read or is no key.
    static std::optional<CafeKey> fromFile(const QString &path, QString *error = nullptr);
    // The key kept below `keyPath` (HKEY_LOCAL_MACHINE) of the registry store, or nothing.
    static std::optional<CafeKey> fromRegistry(const ctlReg &registry, const QString &keyPath);

    // Keeps the key below `keyPath` of the registry store (a file its owner alone may read).
    void saveTo(ctlReg &registry, const QString &keyPath) const;
    // The key kept below `keyPath`, made and kept first when there is none (`made` tells);
    // nothing when a new key cannot be kept.
    static std::optional<CafeKey> ensureIn(ctlReg &registry, const QString &keyPath, bool *made = nullptr);

    QByteArray toText() const { return m_bytes.toHex(); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    explicit CafeKey(QByteArray bytes);

    QByteArray m_bytes;
};
