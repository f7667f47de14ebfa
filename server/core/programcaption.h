#pragma once

#include <QString>

namespace kuv {

// "KUVALON Ver. 2 Build" followed by the version's major, minor and revision digits.
inline QString programCaption(int major, int minor, int revision)
{
    return QStringLiteral("KUVALON Ver. 2 Build") + QString::number(major) + QString::number(minor)
        + QString::number(revision);
}

} // namespace kuv
