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

// The currency's letters that money masks, receipts, reports and web pages put before an
// amount; "Php" when the café has not set it.
inline const QString CURRENCY = QStringLiteral("CURRENCY");

// Takes the café's CURRENCY into the money masks (setCurrencyLetters); "Php" without one.
void applyCurrency(const QSqlDatabase &db);

// Whether `id` can name a new variable: 1 to 40 of the capital letters, digits, "_" and "%"
// the café's variables are named with (RATEPERHR, MINIMUM_%_RATEPERHR).
bool isVariableName(const QString &id);

// Adds the variable `id` without a value; false with *error set when it cannot be written.
// A name that is taken or no variable name is refused with *error saying so.
bool add(const QSqlDatabase &db, const QString &id, QString *error = nullptr);

// VAL of the row whose ID equals `id` exactly; nothing when there is no such row. `error`
// is set when the table cannot be read.
std::optional<QString> read(const QSqlDatabase &db, const QString &id, QString *error = nullptr);

// Sets VAL of `id`, adding the row when it is missing.
bool write(const QSqlDatabase &db, const QString &id, const QString &value,
           QString *error = nullptr);

} // namespace GlobalVariables

} // namespace kuv
