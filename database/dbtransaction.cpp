/*
 * Ties a transaction to a scope, with m_active telling commit, rollback and the destructor whether
 * it is still open.
 */
#include "database/dbtransaction.h"

#include "platform/dbconnection.h"
#include "station/errlog.h"

DbTransaction::DbTransaction(DbConnection &conn)
    : m_conn(conn)
{
    m_conn.beginTransaction();
    m_active = true;
}

DbTransaction::~DbTransaction()
{
    if (!m_active)
        return;
    m_active = false;
    try {
        m_conn.rollback();
    } catch (const std::exception &e) {
        // Unwinding may already carry an exception: record only.
        ErrLog(QStringLiteral("DbTransaction"), e);
    }
}

void DbTransaction::commit()
{
    if (!m_active)
        return;
    m_conn.commit();
    // Cleared only after the commit went through; if it throws, the destructor still rolls back.
    m_active = false;
}

void DbTransaction::rollback()
{
    if (!m_active)
        return;
    // Cleared first, so a rollback that throws is not tried again by the destructor.
    m_active = false;
    m_conn.rollback();
}
