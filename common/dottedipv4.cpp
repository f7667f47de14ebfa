/*
 * Checks a dotted IPv4 address by splitting it at the dots and testing each part.
 */
#include "common/dottedipv4.h"

#include <QStringList>

namespace {

constexpr int PARTS = 4;
constexpr int MAX_DIGITS = 3;
constexpr int MAX_PART = 255;

bool isAddressPart(const QString &part)
{
    if (part.isEmpty() || part.size() > MAX_DIGITS)
        return false;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // At most three digits get here, so toInt cannot overflow; "007" passes, "256" does not.
    return part.toInt() <= MAX_PART;
}

} // namespace

bool isDottedIpv4(const QString &text)
{
    // Empty parts are kept, so "1..2.3" has four parts and fails on the empty one.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != PARTS)
        return false;
    for (const QString &part : parts) {
        if (!isAddressPart(part))
            return false;
    }
    return true;
}
