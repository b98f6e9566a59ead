#pragma once
#include <QString>
#include <QStringView>

class DbConnection;
class QDate;
class QDateTime;

// What Dialect::firstRowJoin joins: per outer row, the lowest-RNo row of table among those
// dayCondition (Dialect::dayCondition on dayColumn) and filter pick whose key equals keyValue
// (an expression of the outer query). columns are the ones read through alias, RNo among them,
// key not.
struct FirstRowJoin
{
    QString table;
    QString alias;
    QString columns;
    QString key;
    QString keyValue;
    QString dayColumn;
    QString dayCondition;
    QString filter;
};

// Every SQL difference between the databases a store may run on, one method each. The rows
// are fixed objects: take them by reference, never copy or delete them. Callers ask the
// dialect what to write; none compares dialect names.
class Dialect
{
public:
    // Store schema changes made at start-up where a statement differs by dialect.
    enum class SchemaUpgrade { WidenMatType, AddVipOldNo };

    virtual ~Dialect() = default;

    // The row for a provider key ("SQLOLED", "MSDAORA", "MSDASQL", "MICROSO", "POSTGRE",
    // "SQLITE"; matched exactly); any other key, the empty one included, gives SQL_DB.
    static const Dialect &forKey(QStringView key);
    // The key a connection gives: "POSTGRE" when its text names PostgreSQL, "SQLITE" when it
    // maps onto an SQLite file (a Jet text included), else its provider's first seven
    // characters, upper-cased.
    static QString keyOf(const DbConnection &conn);

    // The name the station state and the logs show: "MS_SQL", "ORACLE", "PG_SQL", "ACCESS",
    // "SQLITE" or "SQL_DB".
    virtual QString name() const = 0;
    // The expression for the current date and time.
    virtual QString nowFunction() const = 0;
    // How a date literal is marked: the quote character, or "TO_DATE" for Oracle's function.
    virtual QString dateQuote() const;
    // A date-time literal, seconds included.
    virtual QString dateLiteral(const QDateTime &value) const;
    // The condition that picks a day's rows from a date column: the column equal to the day's
    // midnight. Where a date column may hold text written with or without its time (SQLite),
    // the half-open range [day, next day), which the column's index still serves.
    virtual QString dayCondition(const QString &column, const QDate &day) const;
    // The query whose first column is the row number the last INSERT gave.
    virtual QString identitySql() const;
    // Rows one INSERT may carry in its VALUES list; 1 where the database takes only one.
    virtual int rowsPerInsert() const;
    // A compare of a name column with a value that ignores letter case: the column expression
    // and the value to quote, as "<column> = <quoted value>". Unchanged where the database's
    // own collation already ignores case.
    virtual QString caseFoldColumn(const QString &column) const;
    virtual QString caseFoldValue(const QString &value) const;
    // " LEFT JOIN ... " giving join.alias the first row (see FirstRowJoin), its columns NULL
    // where there is none: one grouped pass over the day and a join back by RNo, unless the
    // database has a cheaper form.
    virtual QString firstRowJoin(const FirstRowJoin &join) const;
    // The statement of a schema change; it may fail where the change is made already.
    virtual QString upgradeSql(SchemaUpgrade step) const;
};
