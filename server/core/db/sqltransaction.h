#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kuv {

// One transaction for the writes of one operation: begun by the constructor, rolled back
// by the destructor unless commit() succeeded.
class SqlTransaction
{
public:
    explicit SqlTransaction(const QSqlDatabase &db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    // False when the transaction could not be begun; error() tells why.
    bool isActive() const { return m_active; }
    bool commit();
    QString error() const { return m_error; }

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};

} // namespace kuv
