/*
 * Copies the settings of an open connection and opens a second, separately named one from them. A
 * failure at any step leaves the connection closed with the reason in m_error, so isOpen() is
 * enough to tell whether it can be used.
 */
#include "server/reports/readerconnection.h"

#include "server/core/db/cafeconnection.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace kuv {

namespace {

QString nextConnectionName()
{
    // Atomic, because readers may be created on several threads and Qt replaces a connection whose
    // name is reused; the first is report-reader-1.
    static std::atomic<quint64> last{0};
    return QStringLiteral("report-reader-%1").arg(++last);
}

} // namespace

DatabaseAddress DatabaseAddress::of(const QSqlDatabase &db)
{
    return {db.driverName(), db.databaseName(), db.hostName(), db.port(),
            db.userName(),   db.password(),     db.connectOptions()};
}

ReaderConnection::ReaderConnection(const DatabaseAddress &address)
    : m_name(nextConnectionName())
{
    m_db = QSqlDatabase::addDatabase(address.driver, m_name);
    m_db.setDatabaseName(address.databaseName);
    m_db.setHostName(address.hostName);
    m_db.setPort(address.port);
    m_db.setUserName(address.userName);
    m_db.setPassword(address.password);
    m_db.setConnectOptions(address.connectOptions);
    if (!m_db.open()) {
        m_error = m_db.lastError().text().trimmed();
        m_db.close();
        return;
    }
    if (address.driver == QLatin1String("QSQLITE")) {
        QSqlQuery readOnly(m_db);
        if (!readOnly.exec(QStringLiteral("PRAGMA query_only = ON"))) {
            m_error = readOnly.lastError().text().trimmed();
            m_db.close();
        }
    }
}

ReaderConnection::~ReaderConnection()
{
    // Our handle is dropped first, since Qt expects no copies in use when a connection is removed.
    m_db = QSqlDatabase();
    closeDatabase(m_name);
}

} // namespace kuv
