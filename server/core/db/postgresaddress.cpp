/*
 * Recognises PostgreSQL addresses and splits them into the parts the driver needs.
 * isPostgresAddress looks at the prefix alone; parsePostgresAddress then checks the whole text and
 * stops at the first problem, returning a message fit to display. Query options are checked apart
 * in readOptions and end up as one string in connectOptions.
 */
#include "server/core/db/postgresaddress.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace kuv {

namespace {

const QStringList SCHEMES{QStringLiteral("postgresql"), QStringLiteral("postgres")};
const QStringList SSL_MODES{QStringLiteral("disable"), QStringLiteral("allow"),
                            QStringLiteral("prefer"), QStringLiteral("require"),
                            QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

// The reason is worded as the end of a sentence that starts with the address, so readOptions
// returns its reasons in the same form.
Failure refused(const QString &name, const QString &why)
{
    return Failure{QStringLiteral("The PostgreSQL address %1 in VAR.INI %2").arg(name, why)};
}

// The options reach the driver as "key=value;..." text, so only known keys with values that
// cannot hold a separator are taken.
Result<QString> readOptions(const QUrl &url)
{
    QStringList accepted;
    static const QRegularExpression DIGITS(QStringLiteral("^[0-9]{1,4}$"));
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // The comparison is case-sensitive: "sslmode=require" passes, "sslmode=Require" is
        // refused. One unknown key or value refuses the whole address.
        const bool known = (key == QLatin1String("sslmode") && SSL_MODES.contains(value))
            || (key == QLatin1String("connect_timeout") && DIGITS.match(value).hasMatch());
        if (!known) {
            // The value is left out of the message: a password may have been put there.
            return Failure{QStringLiteral("has an option the server cannot take (%1)").arg(key)};
        }
        accepted.append(key + QLatin1Char('=') + value);
    }
    return accepted.join(QLatin1Char(';'));
}

// An unreadable address shown without what stands before its '@': a password may be there.
QString withoutCredentials(const QString &text)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    const qsizetype schemeEnd = text.indexOf(QStringLiteral("://"));
    if (at < 0 || schemeEnd < 0 || at < schemeEnd)
        return text;
    return text.left(schemeEnd + 3) + QStringLiteral("...") + text.mid(at);
}

} // namespace

QString PostgresAddress::text() const
{
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

// A malformed address still counts as one, so it is reported by parsePostgresAddress instead of
// being looked for as a file.
bool isPostgresAddress(const QString &name)
{
    const QString trimmed = name.trimmed();
    for (const QString &scheme : SCHEMES) {
        if (trimmed.startsWith(scheme + QStringLiteral("://"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

Result<PostgresAddress> parsePostgresAddress(const QString &name)
{
    const QString trimmed = name.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || !SCHEMES.contains(url.scheme().toLower()))
        return refused(withoutCredentials(trimmed), QStringLiteral("cannot be read"));
    // Whatever follows the user name is cut from the message: it may be a password.
    const QString shown = url.toString(QUrl::RemovePassword | QUrl::RemoveQuery);
    if (!url.password().isEmpty())
        return refused(shown, QStringLiteral("holds a password; keep it in the registry store or in a "
                                             ".pgpass file instead"));
    PostgresAddress address;
    address.user = url.userName(QUrl::FullyDecoded);
    address.host = url.host(QUrl::FullyDecoded);
    address.port = url.port(POSTGRES_DEFAULT_PORT);
    // The path starts with the slash after the host, so "/cafe" gives "cafe"; a missing path gives
    // an empty name, which is refused below.
    address.database = url.path(QUrl::FullyDecoded).mid(1);
    if (address.user.isEmpty() || address.host.isEmpty())
        return refused(shown, QStringLiteral("names no user or no host"));
    if (address.database.isEmpty() || address.database.contains(QLatin1Char('/')))
        return refused(shown, QStringLiteral("names no database"));
    // An unescaped '#' starts a fragment, so "/cafe#2" would otherwise open "cafe" and silently
    // lose the rest.
    if (!url.fragment().isEmpty())
        return refused(shown, QStringLiteral("cannot be read"));
    // An address without a query yields an empty string here, which counts as success.
    const Result<QString> options = readOptions(url);
    if (!options)
        return refused(shown, options.error());
    address.connectOptions = *options;
    return address;
}

} // namespace kuv
