#pragma once

#include "server/web/api/compactjson.h"
#include "server/web/api/httpresponse.h"
#include "server/web/api/stationattention.h"

#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

class StationLinks;
struct PcRow;

// A station as the API shows it: its name, address, status, member and the times and
// amounts of its usage, numbers as JSON numbers, START as local ISO 8601 time or null; its
// link as `links` last heard it (all unknown without them); and what the operator watches it
// for (calling, ending soon, open-ended, money owed).
QJsonObject stationJson(const PcRow &row, const StationLinks *links = nullptr,
                        const StationAttention &attention = {});
// The same fields, for CompactJson to write straight out (the station list).
JsonFields stationFields(const PcRow &row, const StationLinks *links, const StationAttention &attention);

// The station whose name, trimmed, is `name`; nothing when there is none or the table
// cannot be read.
std::optional<PcRow> stationNamed(const QSqlDatabase &cafe, const QString &name);

// The 404 answer for a station name that names none.
HttpResponse noStation(const QString &name);

} // namespace kuv
