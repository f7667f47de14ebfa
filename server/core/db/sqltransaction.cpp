/*
 * Ties one transaction to an object's lifetime, with m_active true only while a begun transaction
 * still waits for its commit or rollback.
 */
#include "server/core/db/sqltransaction.h"

#include <QSqlError>

namespace kuv {

SqlTransaction::SqlTransaction(const QSqlDatabase &db)
    : m_db(db)
{
    m_active = m_db.transaction();
    if (!m_active)
        m_error = m_db.lastError().text().trimmed();
}

SqlTransaction::~SqlTransaction()
{
    if (m_active)
        m_db.rollback();
}

bool SqlTransaction::commit()
{
    if (!m_active)
        return false;
    if (!m_db.commit()) {
        m_error = m_db.lastError().text().trimmed();
        m_db.rollback();
        // Cleared so that the destructor does not roll back a second time.
        m_active = false;
        return false;
    }
    m_active = false;
    return true;
}

} // namespace kuv
