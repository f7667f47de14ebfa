#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace kuv {

// One MEMBERS row as read from the account database. The password is what the table holds:
// a password hash, clear text written by an older release, or Null. The two numbers are
// kept as stored (Null included) so that the row can be found again when it is written.
struct MemberRecord {
    QString userName;
    QVariant password;
    QVariant timeLeft;
    QVariant initialTime;

    bool operator==(const MemberRecord &) const = default;
};

// MEMBERS has no key column: a row is written only where all four fields still hold what was
// read, so a row changed or removed meanwhile is never overwritten by a stale copy.
namespace MemberTable {

// The rows matching `where` (an SQL condition with '?' placeholders for `values`, empty for
// every row), ordered by USERNAME. Nothing with *error set when MEMBERS cannot be read.
std::optional<QList<MemberRecord>> read(const QSqlDatabase &account, const QString &where,
                                        const QVariantList &values, QString *error);

bool insert(const QSqlDatabase &account, const MemberRecord &row, QString *error);

// Writes `now` over the row that still holds `was`. False with *error set when the
// statement fails or no row holds `was` any more.
bool update(const QSqlDatabase &account, const MemberRecord &was, const MemberRecord &now,
            QString *error);

// A password as stored for a member: the hash of the text trimmed; Null for a blank text, so
// that no typed password matches it. Nothing when hashing fails.
std::optional<QVariant> storedPassword(const QString &plain);

// Whether typed (trimmed) is the member's password: a hash is verified, clear text from an
// older release is compared exactly; a Null password never matches.
bool passwordMatches(const QVariant &stored, const QString &typed);

// Whether the row still holds a clear-text password.
bool holdsClearText(const QVariant &stored);

} // namespace MemberTable

} // namespace kuv
