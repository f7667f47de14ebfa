#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

// The global variables of table INITVAR: ID is the variable's name, VAL its value, always
// stored as text.
namespace GlobalVariables {

inline const QString TIMERINTERVAL = QStringLiteral("TIMERINTERVAL");
inline const QString RATEPERHR = QStringLiteral("RATEPERHR");
inline const QString MINIMUM_RATE_PERCENT = QStringLiteral("MINIMUM_%_RATEPERHR");

// VAL of the row whose ID equals `id` exactly; nothing when there is no such row. `error`
// is set when the table cannot be read.
std::optional<QString> read(const QSqlDatabase &db, const QString &id, QString *error = nullptr);

// Sets VAL of `id`, adding the row when it is missing.
bool write(const QSqlDatabase &db, const QString &id, const QString &value,
           QString *error = nullptr);

} // namespace GlobalVariables

} // namespace kuv
