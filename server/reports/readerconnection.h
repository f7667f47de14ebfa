#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kuv {

// Where a connection leads, taken from an open one, so another thread can open its own to
// the same database.
struct DatabaseAddress {
    QString driver;
    QString databaseName;
    QString hostName;
    int port = -1;
    QString userName;
    QString password;
    QString connectOptions;

    static DatabaseAddress of(const QSqlDatabase &db);
};

// A connection of its own to the café database, opened and used on one worker thread for
// reading: beside the server's connection to the same SQLite file (WAL lets it read while
// the server writes; it is set to read only), or to the same PostgreSQL or ODBC server.
// Closed and given up when it goes.
class ReaderConnection
{
public:
    explicit ReaderConnection(const DatabaseAddress &address);
    ~ReaderConnection();
    ReaderConnection(const ReaderConnection &) = delete;
    ReaderConnection &operator=(const ReaderConnection &) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    // Why it did not open.
    QString error() const { return m_error; }
    const QSqlDatabase &db() const { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
    QString m_error;
};

} // namespace kuv
