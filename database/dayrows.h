#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <optional>

#include "database/matrecords.h"

class DbConnection;

// Replacing a day's rows: the one way the movement save, the order save and the delivery
// posting write, so that they agree on the transaction, the batches and how a failure is told.

// A day as its rows are written: the date in storage form ("YYYY/MM/DD") and as the rows'
// number ("YYYYMMDD"); nullopt when the text is not a date.
struct RowDay
{
    QString date;
    QString number;
};
std::optional<RowDay> ReadRowDay(const QString &text);

// How one table's rows are inserted: in batches where the dialect takes more than one row per
// INSERT, else one by one through the table's builder, which reports its own failure; a
// batch's failure is told as the builder tells one.
template <class Record>
struct RowTable
{
    QVariant Record::*date;   // the row's day in storage form; a batch writes the first row's for all
    const QString &(*head)();
    void (*appendValues)(QString &out, const Record &rec, const QString &dateLiteral);
    bool (*insertOne)(Record &rec, DbConnection &conn);
    void (*reportFailure)(const std::exception &e);
};

// MATIO through ADD_MATIO (a failure reported under "ADD_MATIO"); MATORDER through
// ADD_MATORDER (a failure only logged under "ADD_MATORDER").
const RowTable<MatIORecord> &MatIOTable();
const RowTable<MatOrderRecord> &MatOrderTable();

// The rows to write, one at a time, all of one day: fills rec (handed over empty) and returns
// true, or returns false after the last. Rows are made as they are written, so a large day is
// never held twice.
template <class Record>
using RowSource = std::function<bool(Record &rec)>;

template <class Record>
RowSource<Record> RowsOf(const QList<Record> &rows)
{
    return [&rows, i = qsizetype(0)](Record &rec) mutable {
        if (i >= rows.size())
            return false;
        rec = rows[i++];
        return true;
    };
}

// The statements of one replacement, inside its transaction. The window repaints after each
// statement it sends.
class DayRowsWriter
{
public:
    explicit DayRowsWriter(DbConnection &conn) : m_conn(conn) {}
    DbConnection &connection() const { return m_conn; }
    void execute(const QString &sql);
    template <class Record>
    void insert(const RowTable<Record> &table, const RowSource<Record> &rows);

private:
    DbConnection &m_conn;
};

// What a replacement deletes and how it tells a failure.
struct DayReplace
{
    DbConnection *conn = nullptr;   // the store connection when null
    QString deleteSql;              // the day's rows that the new ones replace
    QString location;               // where any failure but an insert's is reported (ErrReport)
    bool tellUser = false;          // "無法存檔" after any failure
};

// In one DbTransaction: the delete, the rows through table, then more (further statements of
// the same write), then the commit. On any failure nothing changes, the failure is told once
// (an insert's as its table tells it, any other under location), "無法存檔" shows when asked
// for, and the result is false.
template <class Record>
bool ReplaceDayRows(const DayReplace &replace, const RowTable<Record> &table, const RowSource<Record> &rows,
                    const std::function<void(DayRowsWriter &)> &more = {});
