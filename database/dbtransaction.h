#pragma once

class DbConnection;

// Runs a multi-statement write as one unit: begins a transaction on construction and rolls it
// back on destruction unless commit() succeeded, so an early return or an exception leaves the
// database as it was. Construction and commit() throw ZhqError; the destructor never throws
// (a failed rollback goes to the error log under "DbTransaction").
//
//     DbTransaction tx(conn);
//     conn.execute(deleteSql);
//     if (!ADD_MATIO(rec, conn)) return false;   // rolled back here
//     tx.commit();
class DbTransaction
{
public:
    explicit DbTransaction(DbConnection &conn);
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;

    void commit();
    // Rolls back now; later calls and the destructor do nothing. Throws ZhqError.
    void rollback();
    // True between construction and commit() or rollback().
    bool isActive() const { return m_active; }

private:
    DbConnection &m_conn;
    bool m_active = false;
};
