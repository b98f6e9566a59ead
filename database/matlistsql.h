#pragma once
#include <QString>
#include <QStringList>

#include "database/insertbatch.h"

class Dialect;
struct MatListEntry;

// The statements of loading the material master (MATLIST) from headquarters' file. Only the
// columns the file names (MatListFile::columns, MatNo among them) are written; a new row gets
// FileDate and UpdDate now, an updated row UpdDate now. Text goes through QuotStr, numbers as
// plain decimals.

// Every material as it stands: MatNo and the file's columns, in that order (MatNo again when the
// columns hold it: read by index from 1 on).
QString MatListCurrentSql(const QStringList &columns);

// INSERT statements of up to the dialect's rows per insert each.
class MatListInsertBatch
{
public:
    MatListInsertBatch(const Dialect &dialect, const QStringList &columns);
    // Adds a row; true when the statement is full and must be taken now.
    bool add(const MatListEntry &entry);
    // The statement so far, and a fresh one begins; empty when no row was added.
    QString take();

private:
    QStringList m_columns;
    QString m_now;
    InsertBatch m_batch;
};

// UPDATE statements by MatNo, some hundred materials each: every column set by a CASE on
// MatNo, plain SQL that each dialect takes alike.
class MatListUpdateBatch
{
public:
    MatListUpdateBatch(const Dialect &dialect, const QStringList &columns);
    // Adds a row; true when the statement is full and must be taken now.
    bool add(const MatListEntry &entry);
    // The statement so far, and a fresh one begins; empty when no row was added.
    QString take();

private:
    QStringList m_columns;   // without MatNo
    QString m_now;
    QList<QString> m_cases;  // per column: its " WHEN no THEN value" parts
    QString m_numbers;       // the IN list
    int m_rows = 0;
};

// DELETE statements of the materials of the given numbers, some hundred numbers each.
QStringList MatListDeleteSql(const QStringList &matNos);
