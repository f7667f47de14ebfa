#pragma once

// A temporary café database whose MEMBERS table (the account database falls back to the café
// database) holds exactly the rows a test gives.

#include "common/passwordhash.h"
#include "server/core/db/sqlrunner.h"
#include "support/tempcafe.h"

#include <QList>
#include <QVariant>

#include <gtest/gtest.h>

// A MEMBERS row as the test stores it: the password as clear text (as older releases wrote
// it), as a hash, or Null.
struct StoredMember {
    enum class Form { ClearText, Hashed, Null };
    QString userName;
    QString password;
    Form form = Form::Hashed;
    QVariant timeLeft = 0.0;
    QVariant initialTime = 0.0;
};

// A MEMBERS row as read back.
struct MemberInTable {
    QString userName;
    QVariant password;
    QVariant timeLeft;
    QVariant initialTime;
};

class MembersFixture
{
public:
    void storeMembers(const QList<StoredMember> &members)
    {
        ASSERT_TRUE(kuv::runStatement(cafe.db(), QStringLiteral("DELETE FROM MEMBERS")));
        for (const StoredMember &member : members) {
            QVariant password = QVariant(QMetaType::fromType<QString>());
            if (member.form == StoredMember::Form::Hashed)
                password = hashPassword(member.password);
            else if (member.form == StoredMember::Form::ClearText)
                password = member.password;
            ASSERT_TRUE(kuv::runStatement(cafe.db(),
                                          QStringLiteral("INSERT INTO MEMBERS (USERNAME, PASSWORD, "
                                                         "TIMELEFT, INITIALTIME) VALUES (?, ?, ?, ?)"),
                                          {member.userName, password, member.timeLeft,
                                           member.initialTime}));
        }
    }

    // Every row, in the order of USERNAME.
    QList<MemberInTable> tableRows() const
    {
        QList<MemberInTable> rows;
        auto query = kuv::runQuery(cafe.db(), QStringLiteral("SELECT USERNAME, PASSWORD, TIMELEFT, "
                                                             "INITIALTIME FROM MEMBERS "
                                                             "ORDER BY USERNAME"));
        EXPECT_TRUE(query) << query.error().toStdString();
        while (query && query->next())
            rows.append({query->value(0).toString(), query->value(1), query->value(2), query->value(3)});
        return rows;
    }

    // The one row named exactly userName.
    MemberInTable tableRow(const QString &userName) const
    {
        for (const MemberInTable &row : tableRows()) {
            if (row.userName == userName)
                return row;
        }
        ADD_FAILURE() << "no member " << userName.toStdString();
        return {};
    }

    TempCafe cafe;
};
