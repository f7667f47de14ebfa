#pragma once

// A program folder in a temporary directory with var.ini and a freshly created café
// database, for tests that need real tables. Header-only: it needs kuvupgradelib, which
// only the test areas that link it (upgrade, server, e2e) have.

#include "server/core/db/cafeconnection.h"
#include "upgrade/cafecreator.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

class TempCafe
{
public:
    static inline const QString ADMIN_PASSWORD = QStringLiteral("cafe-admin-pw");

    explicit TempCafe(const QString &adminPassword = ADMIN_PASSWORD)
        : m_connection(QStringLiteral("tempcafe-") + QUuid::createUuid().toString())
    {
        if (!m_dir.isValid()) {
            ADD_FAILURE() << "cannot make a temporary folder";
            return;
        }
        const CreateResult created = createCafeDatabase(m_dir.path(), adminPassword);
        if (!created.ok) {
            ADD_FAILURE() << created.message.toStdString();
            return;
        }
        m_databasePath = created.databasePath;
        QString error;
        m_db = openSqliteDatabase(m_connection, m_databasePath, &error);
        if (!m_db.isValid())
            ADD_FAILURE() << error.toStdString();
    }

    ~TempCafe()
    {
        m_db = QSqlDatabase();
        closeDatabase(m_connection);
    }

    TempCafe(const TempCafe &) = delete;
    TempCafe &operator=(const TempCafe &) = delete;

    // The program folder: var.ini and the database file lie here.
    QString folder() const { return m_dir.path(); }
    QString databasePath() const { return m_databasePath; }
    // An open connection of the test's own, for setting up rows and checking results.
    QSqlDatabase db() const { return m_db; }
    QString connectionName() const { return m_connection; }

private:
    QTemporaryDir m_dir;
    QString m_connection;
    QString m_databasePath;
    QSqlDatabase m_db;
};
