#pragma once

#include <QString>

#include <optional>

namespace kuvupgrade {

// Creating a new, empty café database in the program folder ("kuvupgrade --create").

inline constexpr const char *DEFAULT_DATABASE_NAME = "kuv.db";
inline constexpr const char *ADMIN_USER_NAME = "admin";
inline constexpr const char *ADMIN_PASSWORD_ENV = "KUV_ADMIN_PASSWORD";
inline constexpr int GENERATED_PASSWORD_LENGTH = 12;

struct CreateResult
{
    bool ok = false;
    QString message;           // what happened, for a person
    QString databasePath;      // the database file (set when ok)
    QString generatedPassword; // the admin password when none was given, else empty
};

// Reads DATABASENAME from var.ini in programFolder (writing a var.ini naming kuv.db when
// there is none), creates that database file with the full layout, the TIMERINTERVAL
// variable, RATEPERHR holding `ratePerHour` (trimmed, as typed) and the "admin" account. adminPassword is trimmed and must not be blank; when
// absent a random password is generated and returned. Never overwrites an existing file; a failure
// removes the half-made file.
CreateResult createCafeDatabase(const QString &programFolder,
                                const std::optional<QString> &adminPassword,
                                const QString &ratePerHour = QStringLiteral("0"));

// The default rate per hour (RATEPERHR) a new café starts with: a number from 0 to
// MOST_RATE_PER_HOUR, as typed.
inline constexpr double MOST_RATE_PER_HOUR = 32767;
bool ratePerHourValid(const QString &text);

// A random password of GENERATED_PASSWORD_LENGTH characters from an alphabet without
// look-alikes (no 0/O, 1/l/I).
QString generatePassword();

} // namespace kuvupgrade
