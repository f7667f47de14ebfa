/*
 * Makes, parses and stores the shared key. Text from a key file and from the registry store goes
 * through fromText, so both sources obey the same rule of exactly 64 hex digits. ensureIn ties the
 * steps together: read, generate if nothing valid is there, save, read again.
 */
#include "cafekey.h"

#include "ctlreg.h"

#include <QFile>

#include <cctype>

#include <sodium.h>

CafeKey::CafeKey(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
}

CafeKey CafeKey::generate()
{
    // sodium_init gives 1 when the library is already initialised, so only a negative result is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0)
        qFatal("libsodium cannot start: no random source for the café key");
    QByteArray bytes(BYTES, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return CafeKey(bytes);
}

std::optional<CafeKey> CafeKey::fromText(QByteArrayView text)
{
    const QByteArray digits = text.toByteArray().trimmed();
    if (digits.size() != 2 * BYTES)
        return std::nullopt;
    // QByteArray::fromHex skips characters that are no hex digits, so without this check a bad
    // text would give a key that is too short.
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return CafeKey(QByteArray::fromHex(digits));
}

std::optional<CafeKey> CafeKey::fromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    // Reads at most 128 bytes, enough for the 64 digits and some white space, however large the
    // file is.
    std::optional<CafeKey> key = fromText(file.read(4 * BYTES));
    if (!key && error)
        *error = path + QStringLiteral(": not a café key (64 hexadecimal digits)");
    return key;
}

std::optional<CafeKey> CafeKey::fromRegistry(const ctlReg &registry, const QString &keyPath)
{
    return fromText(registry.fGetstring(ctlReg::HKEY_LOCAL_MACHINE, keyPath, VALUE_NAME).toLatin1());
}

void CafeKey::saveTo(ctlReg &registry, const QString &keyPath) const
{
    registry.fSaveString(ctlReg::HKEY_LOCAL_MACHINE, keyPath, VALUE_NAME, QString::fromLatin1(toText()));
}

std::optional<CafeKey> CafeKey::ensureIn(ctlReg &registry, const QString &keyPath, bool *made)
{
    const std::optional<CafeKey> kept = fromRegistry(registry, keyPath);
    // Set before the save, so it can be true although no key is returned; check the result as
    // well.
    if (made)
        *made = !kept;
    if (kept)
        return kept;
    generate().saveTo(registry, keyPath);
    // Read back: a store that cannot be written keeps no key, and none may be handed out.
    return fromRegistry(registry, keyPath);
}
