#pragma once

#include "server/people/memberrecord.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace kuv {

// A typed password checked against the stored ones of the rows found by name: the first row
// it verifies against, and, when that row still holds clear text, a hash to store instead.
// Worked out apart from the database, so that it can run off the event loop.
struct PasswordVerdict {
    std::optional<qsizetype> matched;
    std::optional<QVariant> rehash;
};

// The member lookup of the member login and of a member usage's record: SQLFindMember finds
// the member by user name, and by password too when one is given, and keeps the row found
// for the caller to read TIMELEFT and INITIALTIME or to change TIMELEFT.
//
// The user name is matched by the database's own text comparison and always reaches the
// database as a bound value, so a name with a quote is simply a name. Passwords are stored
// as hashes; a row still holding a clear-text password is accepted by exact comparison once
// and rewritten as a hash at that match.
//
// The lookup may also be made in three steps, so that the password check runs elsewhere:
// candidates() reads the rows on the event loop, check() verifies on a worker, and
// takeVerified() finds the row again and rewrites its clear text.
class MemberLookup
{
public:
    explicit MemberLookup(const QSqlDatabase &account);

    // True when a member matches: the first row named `userName` when `password` trimmed is
    // empty, else the first such row whose password verifies. Every call forgets the previous
    // row first. False with *error set when MEMBERS cannot be read.
    bool SQLFindMember(const QString &userName, const QString &password = QString(),
                       QString *error = nullptr);

    // The rows named `userName`; nothing with *error set when MEMBERS cannot be read.
    std::optional<QList<MemberRecord>> candidates(const QString &userName, QString *error = nullptr) const;
    // Which of `rows` the password verifies against. Pure: safe on any thread.
    static PasswordVerdict check(const QList<MemberRecord> &rows, const QString &password);
    // Takes the row `verified` (one of candidates()) as found, provided a row of that name
    // still holds the very password that was verified; its clear text is then rewritten as
    // `rehash`. False when none does any more (the password was changed meanwhile), or with
    // *error set when MEMBERS cannot be read.
    bool takeVerified(const MemberRecord &verified, const std::optional<QVariant> &rehash,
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
    void rewriteClearText(const QVariant &hash);

    QSqlDatabase m_account;
    std::optional<MemberRecord> m_found;
};

} // namespace kuv
