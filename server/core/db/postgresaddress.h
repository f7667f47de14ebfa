#pragma once

#include "common/result.h"

#include <QString>

namespace kuv {

// A café database on a PostgreSQL server, named in var.ini's DATABASENAME by an address
// "postgresql://user@host[:port]/database[?sslmode=...&connect_timeout=...]" instead of a file
// name. The address never holds the password: it comes from the registry store or from
// libpq's .pgpass file, so var.ini can be read by anyone who installs the program.

inline constexpr int POSTGRES_DEFAULT_PORT = 5432;

struct PostgresAddress
{
    QString user;
    QString host;
    int port = POSTGRES_DEFAULT_PORT;
    QString database;
    QString connectOptions; // "sslmode=require;connect_timeout=5", as the driver takes them

    // The address without options, for messages.
    QString text() const;
};

// Whether DATABASENAME names a PostgreSQL database rather than a file.
bool isPostgresAddress(const QString &name);

// The parts of a PostgreSQL address, or why the address is unusable.
Result<PostgresAddress> parsePostgresAddress(const QString &name);

} // namespace kuv
