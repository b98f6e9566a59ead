/*
 * Replaces one day's stored rows in a single transaction. ReplaceDayRows sends the delete, then
 * lets a DayRowsWriter pull records from a RowSource and write them as the RowTable describes,
 * then runs the optional further step and commits. Failures travel up as exceptions: Reported
 * marks one that has been told, so ReplaceDayRows stays silent about it, and any other is reported
 * there. The station's dialect decides between single and batched inserts.
 */
#include "database/dayrows.h"

#include "database/dbtransaction.h"
#include "database/fdmattables.h"
#include "database/insertbatch.h"
#include "database/movementsql.h"
#include "database/ordersql.h"
#include "database/sqltext.h"
#include "platform/dbconnection.h"
#include "platform/dialect.h"
#include "platform/uihost.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QDateTime>

namespace {

// A failure told already, by a builder or for a batch as its builder would.
struct Reported : std::exception
{
};

} // namespace

// Both texts come from the same parsed date, so they cannot disagree: 5 March 2024 gives
// "2024/03/05" and "20240305".
std::optional<RowDay> ReadRowDay(const QString &text)
{
    const auto date = ReadDate(text);
    if (!date)
        return std::nullopt;
    return RowDay{date->date().toString(QStringLiteral("yyyy/MM/dd")), date->date().toString(QStringLiteral("yyyyMMdd"))};
}

const RowTable<MatIORecord> &MatIOTable()
{
    static const RowTable<MatIORecord> table{&MatIORecord::OPDate, MatIOInsertHead, AppendMatIOValues, ADD_MATIO,
                                             [](const std::exception &e) { ErrReport(QStringLiteral("ADD_MATIO"), e); }};
    return table;
}

const RowTable<MatOrderRecord> &MatOrderTable()
{
    static const RowTable<MatOrderRecord> table{&MatOrderRecord::OrderDate, MatOrderInsertHead, AppendMatOrderValues,
                                                ADD_MATORDER,
                                                [](const std::exception &e) { ErrLog(QStringLiteral("ADD_MATORDER"), e); }};
    return table;
}

void DayRowsWriter::execute(const QString &sql)
{
    m_conn.execute(sql);
    ui().processEvents();
}

template <class Record>
void DayRowsWriter::insert(const RowTable<Record> &table, const RowSource<Record> &rows)
{
    const Dialect &dialect = st().dialect();
    Record rec;
    auto next = [&] {
        // A fresh record for each call, so a field the source leaves unset does not carry over
        // from the row before.
        rec = Record();
        return rows(rec);
    };
    if (dialect.rowsPerInsert() <= 1) {
        while (next()) {
            // insertOne has told its failure by the time it returns false; throwing Reported still
            // undoes the transaction without a second report.
            if (!table.insertOne(rec, m_conn))
                throw Reported();
            ui().processEvents();
        }
        return;
    }
    InsertBatch batch(dialect, table.head());
    auto flush = [&] {
        const QString sql = batch.take();
        // The closing flush runs even when the source gave no row at all; an empty statement is
        // then not sent.
        if (sql.isEmpty())
            return;
        try {
            m_conn.execute(sql);
        } catch (const std::exception &e) {
            table.reportFailure(e);
            throw Reported();
        }
        ui().processEvents();
    };
    // The rows are of one day: its literal is made once, from the first row.
    QString dayLiteral;
    bool first = true;
    while (next()) {
        // The date can be read only once the source has filled a record, hence inside the loop.
        if (first) {
            first = false;
            dayLiteral = QuotDate(rec.*table.date);
        }
        // True from add() means the batch is to be sent now; what remains after the last row goes
        // out with the closing flush.
        if (batch.add([&](QString &out) { table.appendValues(out, rec, dayLiteral); }))
            flush();
    }
    flush();
}

template <class Record>
bool ReplaceDayRows(const DayReplace &replace, const RowTable<Record> &table, const RowSource<Record> &rows,
                    const std::function<void(DayRowsWriter &)> &more)
{
    try {
        DbConnection &conn = replace.conn ? *replace.conn : storeConnection();
        // All rows or none: a failure half-way would leave the day's rows deleted.
        DbTransaction tx(conn);
        conn.execute(replace.deleteSql);
        DayRowsWriter writer(conn);
        writer.insert(table, rows);
        if (more)
            more(writer);
        tx.commit();
        return true;
    } catch (const Reported &) {
    } catch (const std::exception &e) {
        ErrReport(replace.location, e);
    }
    // Both handlers end up here. The transaction object was destroyed on leaving the try block, so
    // the rollback is over before the message box waits for the user.
    if (replace.tellUser)
        ui().messageBox(QStringLiteral("無法存檔"), MsgIcon::Critical, MsgButtons::Ok);
    return false;
}

// The template bodies are in this source file, so each record type used elsewhere needs its
// instantiation here, or the program does not link.
template void DayRowsWriter::insert(const RowTable<MatIORecord> &, const RowSource<MatIORecord> &);
template void DayRowsWriter::insert(const RowTable<MatOrderRecord> &, const RowSource<MatOrderRecord> &);
template bool ReplaceDayRows(const DayReplace &, const RowTable<MatIORecord> &, const RowSource<MatIORecord> &,
                             const std::function<void(DayRowsWriter &)> &);
template bool ReplaceDayRows(const DayReplace &, const RowTable<MatOrderRecord> &, const RowSource<MatOrderRecord> &,
                             const std::function<void(DayRowsWriter &)> &);
