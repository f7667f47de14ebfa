/*
 * Hashes passwords with libsodium and checks typed text against stored values. hashPassword reads
 * the process-wide cost at each call, while verifyPassword chooses its path by the stored value's
 * prefix alone.
 */
#include "common/passwordhash.h"

#include <sodium.h>

#include <QByteArray>

#include <atomic>

namespace {

std::atomic<PasswordHashCost> s_cost{PasswordHashCost::Interactive};

// sodium_init returns 0 the first time, 1 when already initialised and -1 on failure. A failure is
// remembered for the life of the process.
bool sodiumReady()
{
    // A function-local static is initialised once, even with several threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

void setPasswordHashCost(PasswordHashCost cost)
{
    s_cost = cost;
}

QString hashPassword(const QString &plain)
{
    if (!sodiumReady())
        return {};
    // Read once, so both limits belong to the same cost even if another thread changes it
    // meanwhile.
    const bool minimal = s_cost == PasswordHashCost::Minimal;
    const unsigned long long opsLimit = minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t memLimit = minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    const QByteArray bytes = plain.toUtf8();
    // Room for the zero-terminated ASCII result, with its salt and cost settings included.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()), opsLimit,
                          memLimit)
        != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool isPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool verifyPassword(const QString &stored, const QString &typed)
{
    if (!isPasswordHash(stored))
        return stored == typed;
    if (!sodiumReady())
        return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size()))
        == 0;
}
