#pragma once

// A program folder in a temporary directory with var.ini and a café database in the layout
// that an older release left: written by hand, without the columns and tables that the
// upgrade adds. Header-only, like TempCafe.

#include "server/core/db/cafeconnection.h"
#include "server/core/db/sqlrunner.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

class OldCafe {
public:
    enum class Layout {
        // The first layout: none of the later columns, no CASH, OTHERSDESC or RATES.
        Oldest,
        // Half-way: PC has MEMBERFLAG and ADVPAY, ACCOUNTING has MEMBERFLAG, and OTHERSDESC
        // exists; the rest is missing.
        HalfWay,
    };

    explicit OldCafe(Layout layout)
        : m_connection(QStringLiteral("oldcafe-") + QUuid::createUuid().toString())
    {
        if (!m_dir.isValid()) {
            ADD_FAILURE() << "cannot make a temporary folder";
            return;
        }
        QFile varIni(m_dir.filePath(QStringLiteral("var.ini")));
        if (!varIni.open(QIODevice::WriteOnly) || varIni.write("DATABASENAME=kuv.db\n") < 0) {
            ADD_FAILURE() << "cannot write var.ini";
            return;
        }
        QString error;
        m_db = kuv::createSqliteDatabase(m_connection, databasePath(), &error);
        if (!m_db.isValid()) {
            ADD_FAILURE() << error.toStdString();
            return;
        }
        for (const QString &statement : tables(layout))
            run(statement);
    }

    ~OldCafe()
    {
        m_db = QSqlDatabase();
        kuv::closeDatabase(m_connection);
    }

    OldCafe(const OldCafe &) = delete;
    OldCafe &operator=(const OldCafe &) = delete;

    QString folder() const { return m_dir.path(); }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("kuv.db")); }
    QSqlDatabase db() const { return m_db; }

    // Runs a statement of the test's setup; a failure fails the test.
    void run(const QString &sql, const QVariantList &values = {}) const
    {
        QString error;
        if (!succeeded(kuv::runStatement(m_db, sql, values), &error))
            ADD_FAILURE() << sql.toStdString() << ": " << error.toStdString();
    }

private:
    static QStringList tables(Layout layout)
    {
        const bool halfWay = layout == Layout::HalfWay;
        QStringList statements{
            QStringLiteral("CREATE TABLE PC (PCNO TEXT, IP TEXT, START TEXT, SETMIN REAL, "
                           "USED REAL, REMAIN REAL, MEMBER TEXT%1)")
                .arg(halfWay ? QStringLiteral(", MEMBERFLAG REAL DEFAULT 0, ADVPAY REAL DEFAULT 0")
                             : QString()),
            QStringLiteral("CREATE TABLE ACCOUNTING (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "PCNO TEXT, START TEXT, USEDMINS REAL, RATEPERMINS REAL, AMOUNT REAL, "
                           "PAID INTEGER DEFAULT 0, ADMIN TEXT, MEMBER TEXT%1)")
                .arg(halfWay ? QStringLiteral(", MEMBERFLAG REAL DEFAULT 0") : QString()),
            QStringLiteral("CREATE TABLE BILLOTHERS (PCNO TEXT, ADMIN TEXT, MEMBER TEXT, "
                           "DESCRIPT TEXT, AMOUNT REAL, PAID INTEGER DEFAULT 0)"),
            QStringLiteral("CREATE TABLE INITVAR (ID TEXT, VAL TEXT)"),
            QStringLiteral("CREATE TABLE USERS (USERNAME TEXT, PASSWORD TEXT)"),
            QStringLiteral("CREATE TABLE MEMBERS (USERNAME TEXT, PASSWORD TEXT, TIMELEFT REAL, "
                           "INITIALTIME REAL)"),
        };
        if (halfWay)
            statements.append(
                QStringLiteral("CREATE TABLE OTHERSDESC (ID INTEGER PRIMARY KEY "
                               "AUTOINCREMENT, DESCRIPT TEXT, UNITPRICE REAL DEFAULT 0)"));
        return statements;
    }

    QTemporaryDir m_dir;
    QString m_connection;
    QSqlDatabase m_db;
};
