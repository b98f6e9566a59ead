#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class Recordset;
class QSqlDatabase;

// One database connection opened from a connection text in the store's ADO form
// ("Provider=...;Data Source=...;..."), mapped onto a Qt SQL driver:
// SQLite -> QSQLITE, PostgreSQL -> QPSQL, MSDASQL/SQLOLEDB -> QODBC, Jet -> QSQLITE for an
// SQLite file. Failures throw ZhqError carrying the driver's native code and text.
class DbConnection
{
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    void open(const QString &connText, int connectTimeoutSec = 9, int commandTimeoutSec = 0);
    void close();
    bool isOpen() const;

    // The text as given, password included: never show or log it (see MaskConnStr).
    const QString &connectionString() const;
    // Provider name as the connection reports it ("SQLOLEDB", "MSDASQL", "SQLite", ...).
    QString provider() const;
    // A property of the connection text by name, e.g. "Data Source"; empty when absent.
    QString property(const QString &name) const;

    // Runs a statement and returns the rows affected.
    int execute(const QString &sql);
    // Runs a query and reads all its rows.
    Recordset query(const QString &sql);
    // A prepared command with one text parameter ("?" in sql).
    Recordset queryWithParam(const QString &sql, const QString &param);

    void beginTransaction();
    void commit();
    void rollback();

    QSqlDatabase database() const;

    // Every statement sent is appended here while set (tests of dialects that cannot run here,
    // benchmarks counting statements). With dryRun nothing reaches the driver.
    void setTrace(QStringList *trace, bool dryRun = false);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The connection text with its password values masked, for boxes and logs.
QString MaskConnStr(const QString &connText);
