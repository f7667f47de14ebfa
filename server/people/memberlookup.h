#pragma once

#include "server/people/memberrecord.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The member lookup of the member login and of a member usage's record: SQLFindMember finds
// the member by user name, and by password too when one is given, and keeps the row found
// for the caller to read TIMELEFT and INITIALTIME or to change TIMELEFT.
//
// The user name is matched by the database's own text comparison and always reaches the
// database as a bound value, so a name with a quote is simply a name. Passwords are stored
// as hashes; a row still holding a clear-text password is accepted by exact comparison once
// and rewritten as a hash at that match.
class MemberLookup
{
public:
    explicit MemberLookup(const QSqlDatabase &account);

    // True when a member matches: the first row named `userName` when `password` trimmed is
    // empty, else the first such row whose password verifies. Every call forgets the previous
    // row first. False with *error set when MEMBERS cannot be read.
    bool SQLFindMember(const QString &userName, const QString &password = QString(),
                       QString *error = nullptr);

    // The row the last lookup found.
    const std::optional<MemberRecord> &found() const { return m_found; }
    // The numbers of the row found, read by their leading number: 0 for text without one.
    double timeLeft() const;
    double initialTime() const;

    // Writes TIMELEFT of the row found. False with *error set when nothing was found, or the
    // row was changed or removed since the lookup.
    bool setTimeLeft(double minutes, QString *error = nullptr);

private:
    void rewriteClearText(const QString &password);

    QSqlDatabase m_account;
    std::optional<MemberRecord> m_found;
};
