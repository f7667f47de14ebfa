#pragma once

// A table made to refuse a change, in the trigger language of the database's engine, so a
// test can see how the code copes with a statement that fails.

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"

#include <QSqlDatabase>
#include <QString>

#include <gtest/gtest.h>

// How SQLite ends the refused statement: ABORT takes back the statement's earlier rows, FAIL
// keeps them (only the transaction then undoes them). PostgreSQL always takes the statement
// back.
enum class Refusal { Abort, Fail };

// Makes `table` refuse `event` ("INSERT", "UPDATE", "UPDATE OF START", "DELETE") of the rows
// for which `when` holds (every row when empty; NEW and OLD name the row) with `message`.
inline void refuseChange(const QSqlDatabase &db, const QString &table, const QString &event,
                         const QString &message = QStringLiteral("refused"),
                         const QString &when = QString(), Refusal refusal = Refusal::Abort)
{
    const QString name = QStringLiteral("refuse_") + table.toLower();
    QStringList statements;
    if (kuv::engineOf(db) == kuv::SqlEngine::Postgres) {
        statements << QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql "
                                     "AS $$ BEGIN RAISE EXCEPTION '%2'; END $$")
                          .arg(name, message)
                   << QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION %1()")
                          .arg(name, event, table,
                               when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when));
    } else {
        statements << QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(%5, '%6'); END")
                          .arg(name, event, table,
                               when.isEmpty() ? QString() : QStringLiteral("WHEN %1").arg(when),
                               refusal == Refusal::Fail ? QStringLiteral("FAIL") : QStringLiteral("ABORT"),
                               message);
    }
    for (const QString &statement : statements) {
        QString error;
        EXPECT_TRUE(succeeded(kuv::runStatement(db, statement), &error))
            << statement.toStdString() << ": " << error.toStdString();
    }
}

// Takes back refuseChange on `table`.
inline void allowChange(const QSqlDatabase &db, const QString &table)
{
    const QString name = QStringLiteral("refuse_") + table.toLower();
    const QString statement = kuv::engineOf(db) == kuv::SqlEngine::Postgres
        ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table)
        : QStringLiteral("DROP TRIGGER %1").arg(name);
    QString error;
    EXPECT_TRUE(succeeded(kuv::runStatement(db, statement), &error)) << error.toStdString();
}
