#pragma once

#include "common/result.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace kuv {

// Runs one statement with its values bound by position to the '?' placeholders, so no
// value is ever spliced into SQL text. Gives the executed query (positioned before its
// first row), or the statement's error text.
Result<QSqlQuery> runQuery(const QSqlDatabase &db, const QString &sql,
                           const QVariantList &values = {});

// Same for a statement whose result rows are not needed.
Result<void> runStatement(const QSqlDatabase &db, const QString &sql,
                          const QVariantList &values = {});

} // namespace kuv
