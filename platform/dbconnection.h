#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/connectiontext.h"  // MaskConnStr, for every user of a connection

class Dialect;
class Recordset;
class QSqlDatabase;
class QSqlQuery;
class QVariant;
class QByteArray;
struct sqlite3_stmt;

// One row of a result as DbConnection::queryRows hands it over, valid only during that call.
// Each value reads as the driver's QSqlQuery value would: text() is its text (null for NULL),
// number() NumVal of it, variant() the value itself. On SQLite they come straight from the
// statement, with no QVariant made for text() and number().
class RowView
{
public:
    bool isNull(int column) const;
    QString text(int column) const;
    double number(int column) const;
    QVariant variant(int column) const;
    // True when the value's stored text is byte for byte `last` (the previous row's, say),
    // which then takes it; read without making a value. Only text on SQLite and any non-NULL
    // value on PostgreSQL can be the same: other values are false, and `last` is cleared.
    bool sameRaw(int column, QByteArray &last) const;

private:
    friend class DbConnection;
    const QSqlQuery *m_query = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_utf8 = false;
};

// One database connection opened from a connection text in the store's ADO form, mapped onto
// a Qt SQL driver by ConnectionText::mapToDriver. An SQLite file must exist (an empty file is
// an empty database); a Jet text opens only an SQLite file, an Access file being refused. A
// PostgreSQL connection always runs with standard_conforming_strings on and TCP keepalives, so
// a dead link fails its statement. Failures throw ZhqError carrying the driver's native code
// and text; the password never appears in an error text.
class DbConnection
{
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // connectTimeoutSec: QPSQL connect_timeout, ODBC login timeout, SQLite busy timeout when
    // no command timeout is set. commandTimeoutSec (0 = no limit): PostgreSQL
    // statement_timeout, SQLite busy timeout.
    void open(const QString &connText, int connectTimeoutSec = 9, int commandTimeoutSec = 0);
    void close();
    bool isOpen() const;

    // The text as given, password included: never show or log it (see MaskConnStr).
    const QString &connectionString() const;
    // Provider name as the connection reports it: the Provider entry as written ("SQLOLEDB",
    // "MSDAORA", "Microsoft.Jet.OLEDB.4.0", "PostgreSQL", "SQLite"), "MSDASQL" when absent.
    QString provider() const;
    // A property of the connection text by name, e.g. "Data Source"; empty when absent.
    QString property(const QString &name) const;
    // The SQL dialect of the database the text names (see Dialect::keyOf).
    const Dialect &dialect() const;
    // The Qt driver the text maps to ("QSQLITE", "QPSQL", "QODBC"); empty when none.
    QString driverName() const;
    // The ODBC connection text a QODBC connection is opened with, also after a dry run;
    // password included, like connectionString(). Empty for other drivers.
    QString odbcText() const;

    // Runs a statement and returns the rows affected.
    int execute(const QString &sql);
    // Runs a query and reads all its rows.
    Recordset query(const QString &sql);
    // A prepared command with one text parameter ("?" in sql).
    Recordset queryWithParam(const QString &sql, const QString &param);
    // Runs a query and hands each row to `row` as it is read (values by column index), keeping
    // none: for results too large to hold twice. Throws as query() does; in a dry run `row`
    // is never called.
    void queryEach(const QString &sql, const std::function<void(const QSqlQuery &)> &row);
    // queryEach for readers of many values: the same rows, errors and dry run, each row seen
    // through a RowView, which on SQLite reads the values without Qt's per-value conversion.
    void queryRows(const QString &sql, const std::function<void(const RowView &)> &row);

    // On an SQLite file, writes (execute outside a transaction, beginTransaction, commit)
    // throw ZhqError when the file at the path is no longer the one opened (removed or
    // replaced); a refused commit leaves the transaction open for rollback(). On PostgreSQL,
    // when the server has ended the session (a restart), beginTransaction and the queries
    // (query, queryWithParam, queryEach, queryRows) outside a transaction open the connection
    // again once and go on over the new one; while the server stays away they throw, and the
    // next call tries again. A statement of execute() is never sent twice.
    void beginTransaction();
    void commit();
    void rollback();

    QSqlDatabase database() const;

    // Every statement sent is appended here while set (tests of dialects that cannot run here,
    // benchmarks counting statements). With dryRun nothing reaches the driver: open() only
    // parses the text (so provider() works for SQL Server or Oracle texts without a server),
    // execute() returns 0 and query() no rows. Set it before open() for a dry run.
    void setTrace(QStringList *trace, bool dryRun = false);

    // The entries of a connection text in order, keys as written.
    static QList<QPair<QString, QString>> parse(const QString &connText);

private:
    // True when the server had ended the session and a new one is open.
    bool reopenEndedSession();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// True for a readable file that is an SQLite database: it starts with SQLite's header or is
// empty (SQLite makes an empty file a database on first write).
bool isSqliteFile(const QString &path);
