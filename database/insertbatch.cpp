/*
 * Builds multi-row INSERT text: openRow() starts each row, and take() hands the statement over and
 * resets text and row count.
 */
#include "database/insertbatch.h"

#include "platform/dialect.h"

#include <utility>

InsertBatch::InsertBatch(const Dialect &dialect, const QString &head) : m_head(head), m_limit(dialect.rowsPerInsert())
{
}

void InsertBatch::openRow()
{
    if (m_rows == 0)
        m_sql += m_head;
    else
        m_sql += QStringLiteral(", ( ");
}

QString InsertBatch::take()
{
    m_rows = 0;
    return std::exchange(m_sql, QString());
}
