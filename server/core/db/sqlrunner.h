#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <optional>

// Runs one statement with its values bound by position to the '?' placeholders, so no
// value is ever spliced into SQL text. Returns the executed query (positioned before its
// first row), or nothing with *error (when given) set to the statement's error.
std::optional<QSqlQuery> runQuery(const QSqlDatabase &db, const QString &sql,
                                  const QVariantList &values = {}, QString *error = nullptr);

// Same for a statement whose result rows are not needed; true when it ran.
bool runStatement(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {},
                  QString *error = nullptr);
