#pragma once

// A program folder in a temporary directory with var.ini and a freshly created café
// database, for tests that need real tables. Header-only: it needs kuvupgradelib, which
// only the test areas that link it (upgrade, server, e2e) have.
//
// The database is a SQLite file, or, when KUV_TEST_DATABASE is "postgres", a new database on
// the test executable's PostgreSQL server, named in var.ini by its address; the same tests
// then run on both engines.

#include "postgresfixture.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/cafedatabaseopener.h"
#include "upgrade/cafecreator.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

class TempCafe
{
public:
    static inline const QString ADMIN_PASSWORD = QStringLiteral("cafe-admin-pw");

    // Whether the café databases of this run live on PostgreSQL.
    static bool onPostgres() { return qgetenv("KUV_TEST_DATABASE") == "postgres"; }

    explicit TempCafe(const QString &adminPassword = ADMIN_PASSWORD)
        : m_connection(QStringLiteral("tempcafe-") + QUuid::createUuid().toString())
    {
        if (!m_dir.isValid()) {
            ADD_FAILURE() << "cannot make a temporary folder";
            return;
        }
        if (onPostgres() && !makePostgresDatabase())
            return;
        const kuvupgrade::CreateResult created =
            kuvupgrade::createCafeDatabase(m_dir.path(), adminPassword);
        if (!created.ok) {
            ADD_FAILURE() << created.message.toStdString();
            return;
        }
        m_databasePath = created.databasePath;
        QString error;
        m_db = kuv::openCafeDatabase(m_connection, m_databasePath, m_dir.path(), &error);
        if (!m_db.isValid())
            ADD_FAILURE() << error.toStdString();
    }

    ~TempCafe()
    {
        m_db = QSqlDatabase();
        kuv::closeDatabase(m_connection);
    }

    TempCafe(const TempCafe &) = delete;
    TempCafe &operator=(const TempCafe &) = delete;

    // The program folder: var.ini (and the database file, on SQLite) lie here.
    QString folder() const { return m_dir.path(); }
    // Adds `lines` to the end of var.ini (e.g. "ALLOWEDHOSTS=127.0.0.1\n").
    bool appendToVarIni(const QByteArray &lines) const
    {
        QFile ini(QDir(m_dir.path()).filePath(QStringLiteral("var.ini")));
        return ini.open(QIODevice::Append) && ini.write(lines) == lines.size();
    }
    // The database file, or the PostgreSQL database's address.
    QString databasePath() const { return m_databasePath; }
    // An open connection of the test's own, for setting up rows and checking results.
    QSqlDatabase db() const { return m_db; }
    QString connectionName() const { return m_connection; }

private:
    // An empty database on the shared server, named in a new var.ini.
    bool makePostgresDatabase()
    {
        const SharedPostgres::State &state = SharedPostgres::ensureStarted();
        if (!state.unavailable.isEmpty() || !state.startError.isEmpty()) {
            ADD_FAILURE() << "no PostgreSQL server: "
                          << (state.unavailable + state.startError).toStdString();
            return false;
        }
        const QString name = QStringLiteral("cafe_") + QUuid::createUuid().toString(QUuid::Id128);
        const QString why = SharedPostgres::server().createDatabase(name);
        if (!why.isEmpty()) {
            ADD_FAILURE() << why.toStdString();
            return false;
        }
        QFile ini(QDir(m_dir.path()).filePath(QStringLiteral("var.ini")));
        const QByteArray line = "DATABASENAME=" + SharedPostgres::server().address(name).toUtf8() + '\n';
        if (!ini.open(QIODevice::WriteOnly) || ini.write(line) != line.size()) {
            ADD_FAILURE() << "cannot write var.ini";
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_connection;
    QString m_databasePath;
    QSqlDatabase m_db;
};
