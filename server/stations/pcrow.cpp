/*
 * Converts a moment for binding, giving a null of string type when invalid.
 */
#include "server/stations/pcrow.h"

#include "server/core/db/sqldialect.h"

QVariant pcDateTimeValue(const QDateTime &when)
{
    if (!when.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return toDbDateTime(when);
}
