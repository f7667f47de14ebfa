/*
 * Converts a moment for a PC column; an invalid one becomes a null of string type, not an empty
 * text.
 */
#include "server/stations/pcrow.h"

#include "server/core/db/sqldialect.h"

namespace kuv {

QVariant pcDateTimeValue(const QDateTime &when)
{
    if (!when.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return toDbDateTime(when);
}

} // namespace kuv
