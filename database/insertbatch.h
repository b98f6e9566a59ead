#pragma once
#include <QString>

class Dialect;

// INSERT statements of up to the dialect's rows per insert each: the head opens a statement
// ("INSERT INTO T ( columns ) VALUES ( "), every further row opens with ", ( ", and a row's
// values close their own parenthesis. Meant for the dialects that take more than one row
// (rowsPerInsert() > 1).
class InsertBatch
{
public:
    InsertBatch(const Dialect &dialect, const QString &head);

    // Adds a row, appendValues(QString &) writing its values; true when the statement is full
    // and must be taken now.
    template <class AppendValues>
    bool add(AppendValues &&appendValues)
    {
        openRow();
        appendValues(m_sql);
        return ++m_rows >= m_limit;
    }
    // The statement so far, and a fresh one begins; empty when no row was added.
    QString take();

private:
    void openRow();

    QString m_head;
    QString m_sql;
    int m_rows = 0;
    int m_limit;
};
