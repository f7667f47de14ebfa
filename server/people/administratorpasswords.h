#pragma once

#include "common/result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace kuv {

// One USERS row as a login checks it. The password is what the table stores: a password
// hash, clear text in databases written by older releases, or Null.
struct AdministratorRow {
    QString userName;
    QVariant password;

    bool operator==(const AdministratorRow &) const = default;
};

// The administrators' passwords: the one place that reads USERS for a login, checks a typed
// name and password, and writes a password. The console login, a login from the server
// machine and the web console all check through it.
namespace AdministratorPasswords {

// Every row of USERS ordered by USERNAME.
Result<QList<AdministratorRow>> readEveryone(const QSqlDatabase &cafe);

// Only the rows whose USERNAME is exactly userName, ordered by USERNAME.
Result<QList<AdministratorRow>> readOwnRow(const QSqlDatabase &cafe, const QString &userName);

// The first row whose name, trimmed, equals userName trimmed and whose password, trimmed,
// verifies against password trimmed; names compare exactly, letter case included. A row
// without a password never matches. Pure: safe on any thread.
std::optional<int> findMatch(const QList<AdministratorRow> &rows, const QString &userName,
                             const QString &password);

// Whether the row still holds a clear-text password from an older release.
bool holdsClearText(const AdministratorRow &row);

// Stores `hash` as the password of the administrator `was` describes, only while the table
// still holds what `was` holds.
Result<void> writeHash(const QSqlDatabase &cafe, const AdministratorRow &was, const QString &hash);

// What a worker found of a typed password: whether it matched, and for a match against an
// old clear-text row, that row and the hash to store in its place.
struct PasswordVerdict {
    bool matched = false;
    std::optional<AdministratorRow> clearTextRow;
    QString hash;
};

// findMatch, and the hash of the password when the matching row still holds it in clear
// text, so that a café used only through a browser loses its clear-text passwords too.
// Pure: safe on any thread (the hash is the slow part).
PasswordVerdict checkPassword(const QList<AdministratorRow> &rows, const QString &userName,
                              const QString &password);

// Back on the database's thread: stores the verdict's hash, if it has one.
Result<void> storeHashOf(const QSqlDatabase &cafe, const PasswordVerdict &verdict);

} // namespace AdministratorPasswords

} // namespace kuv
