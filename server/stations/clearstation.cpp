/*
 * Resets a station's row to idle by building one set of fields and writing it in a single update.
 * The set is available separately, so a caller can use the same values without this write.
 */
#include "server/stations/clearstation.h"

#include "server/stations/pctable.h"

namespace kuv {

PcFields clearedStationFields(const QString &status)
{
    const QVariant none = pcDateTimeValue(QDateTime());
    // PAUSES gets a null that still carries the string type, unlike MEMBER, which is set to empty
    // text.
    return {
        {PcColumn::START, none},       {PcColumn::USED, 0.0},
        {PcColumn::FREEMIN, 0.0},      {PcColumn::PAUSEMIN, 0.0},
        {PcColumn::PAUSEDT, none},     {PcColumn::SETMIN, 0.0},
        {PcColumn::REMAIN, 0.0},       {PcColumn::MEMBER, QStringLiteral("")},
        {PcColumn::STATUS, status},    {PcColumn::RATEPERHOUR, 0.0},
        {PcColumn::MEMBERFLAG, 0.0},    {PcColumn::PAUSES, QVariant(QMetaType(QMetaType::QString))},
    };
}

bool ClearStation(const QSqlDatabase &cafe, qint64 id, const QString &status, QString *error)
{
    return succeeded(PcTable::update(cafe, id, clearedStationFields(status)), error);
}

} // namespace kuv
