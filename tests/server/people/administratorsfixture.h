#pragma once

// A temporary café database whose USERS table holds exactly the rows a test gives, with
// the administrators' view, login and log that work on it.

#include "support/manualclock.h"
#include "common/passwordhash.h"
#include "server/core/activitylog.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/servercontext.h"
#include "server/people/adminlogin.h"
#include "server/people/administratorsview.h"
#include "support/tempcafe.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

// A USERS row as the test stores it: a password kept as clear text (as older releases
// wrote it), as a hash, or Null.
struct StoredUser {
    enum class Form { ClearText, Hashed, Null };
    QString userName;
    QString password;
    Form form = Form::Hashed;
};

inline StoredUser hashedUser(const QString &name, const QString &password)
{
    return {name, password, StoredUser::Form::Hashed};
}

inline StoredUser clearTextUser(const QString &name, const QString &password)
{
    return {name, password, StoredUser::Form::ClearText};
}

class AdministratorsFixture
{
public:
    AdministratorsFixture()
        : clock(QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9)))
        , log(clock)
        , view(cafe.db())
        , login(view, log, session)
    {
    }

    void storeUsers(const QList<StoredUser> &users)
    {
        ASSERT_TRUE(kuv::runStatement(cafe.db(), QStringLiteral("DELETE FROM USERS")));
        for (const StoredUser &user : users) {
            QVariant password;
            if (user.form == StoredUser::Form::Hashed)
                password = hashPassword(user.password);
            else if (user.form == StoredUser::Form::ClearText)
                password = user.password;
            else
                password = QVariant(QMetaType::fromType<QString>());
            ASSERT_TRUE(kuv::runStatement(
                cafe.db(), QStringLiteral("INSERT INTO USERS (USERNAME, PASSWORD) VALUES (?, ?)"),
                {user.userName, password}));
        }
    }

    // PASSWORD of the one row named userName, as stored.
    QVariant storedPassword(const QString &userName) const
    {
        auto query = kuv::runQuery(
            cafe.db(), QStringLiteral("SELECT PASSWORD FROM USERS WHERE USERNAME = ?"), {userName});
        EXPECT_TRUE(query && query->next()) << userName.toStdString();
        return query ? query->value(0) : QVariant();
    }

    int userCount() const
    {
        auto query = kuv::runQuery(cafe.db(), QStringLiteral("SELECT COUNT(*) FROM USERS"));
        return query && query->next() ? query->value(0).toInt() : -1;
    }

    QStringList viewNames() const
    {
        QStringList names;
        for (const kuv::AdministratorRow &row : view.rows())
            names.append(row.userName);
        return names;
    }

    QString lastLogMessage() const
    {
        return log.entries().isEmpty() ? QString() : log.entries().first().message;
    }

    TempCafe cafe;
    ManualClock clock;
    kuv::ActivityLog log;
    kuv::ConsoleSession session;
    kuv::AdministratorsView view;
    kuv::AdminLogin login;
};
