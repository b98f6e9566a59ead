#include "platform/dbconnection.h"
#include "platform/dialect.h"

#include <QDateTime>

namespace {

const QString kQuote = QStringLiteral("'");

// SQL Server and any provider not known here.
class GeneralDialect : public Dialect
{
public:
    QString name() const override { return QStringLiteral("SQL_DB"); }
    QString nowFunction() const override { return QStringLiteral("getDate()"); }
};

class SqlServerDialect : public GeneralDialect
{
public:
    QString name() const override { return QStringLiteral("MS_SQL"); }
    // SQL Server's limit is 1,000.
    int rowsPerInsert() const override { return 500; }
};

class OracleDialect : public GeneralDialect
{
public:
    QString name() const override { return QStringLiteral("ORACLE"); }
    QString nowFunction() const override { return QStringLiteral("SYSDATE"); }
    QString dateQuote() const override { return QStringLiteral("TO_DATE"); }
    QString dateLiteral(const QDateTime &value) const override
    {
        return u"TO_DATE('"_qs + value.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
            + u"','YYYY/MM/DD HH24:MI:SS')"_qs;
    }
};

class AccessDialect : public GeneralDialect
{
public:
    QString name() const override { return QStringLiteral("ACCESS"); }
    QString nowFunction() const override { return QStringLiteral("now()"); }
    QString dateQuote() const override { return QStringLiteral("#"); }
};

class PostgresDialect : public Dialect
{
public:
    QString name() const override { return QStringLiteral("PG_SQL"); }
    QString nowFunction() const override { return QStringLiteral("now()"); }
    QString identitySql() const override { return QStringLiteral(" SELECT lastval() AS NewRNo "); }
    // A VALUES list of 500 rows costs the server several times more per row than one of 100.
    int rowsPerInsert() const override { return 100; }
    // Text compares with letter case here.
    QString caseFoldColumn(const QString &column) const override { return u"upper("_qs + column + u')'; }
    QString caseFoldValue(const QString &value) const override { return value.toUpper(); }
    // One sorted pass keeps each key's first row whole: no join back by RNo.
    QString firstRowJoin(const FirstRowJoin &j) const override
    {
        return u" LEFT JOIN ( SELECT DISTINCT ON ("_qs + j.key + u") "_qs + j.key + u", "_qs + j.columns + u" FROM "_qs
            + j.table + u" WHERE "_qs + j.dayCondition + u" AND "_qs + j.filter + u" ORDER BY "_qs + j.key
            + u", RNo ) "_qs + j.alias + u" ON "_qs + j.alias + u'.' + j.key + u" = "_qs + j.keyValue + u' ';
    }
    QString upgradeSql(SchemaUpgrade step) const override
    {
        switch (step) {
        case SchemaUpgrade::WidenMatType:
            return QStringLiteral("Alter Table MATLIST Alter Column MatType TYPE Varchar(20) ");
        case SchemaUpgrade::AddVipOldNo:
            return QStringLiteral("ALTER TABLE vippointi ADD COLUMN oldvipno varchar(15) NULL");
        }
        return QString();
    }
};

class SqliteDialect : public Dialect
{
public:
    // The day's range cannot seek an index by the key after the date; the day's distinct
    // dates can, so each key's first row is one index seek (as a lookup of one date would be).
    QString firstRowJoin(const FirstRowJoin &j) const override
    {
        return u" LEFT JOIN "_qs + j.table + u' ' + j.alias + u" ON "_qs + j.alias + u".RNo = ( SELECT MIN(RNo) FROM "_qs
            + j.table + u" WHERE "_qs + j.dayColumn + u" IN ( SELECT DISTINCT "_qs + j.dayColumn + u" FROM "_qs + j.table
            + u" WHERE "_qs + j.dayCondition + u" ) AND "_qs + j.filter + u" AND "_qs + j.key + u" = "_qs + j.keyValue
            + u" ) "_qs;
    }
    QString name() const override { return QStringLiteral("SQLITE"); }
    QString nowFunction() const override { return QStringLiteral("datetime('now','localtime')"); }
    QString identitySql() const override { return QStringLiteral(" SELECT last_insert_rowid() AS NewRNo "); }
    // SQLite keeps a statement's whole VALUES list parsed at once: at 500 rows that churns the
    // heap and a save slows as the sheet (and its heap) grows; 100 stays as fast as the floor.
    int rowsPerInsert() const override { return 100; }
    // SQLite keeps a date as the text it was given: another tool writes '2024/03/06' where
    // this program writes '2024/03/06 00:00:00'. Both sort inside the day's range.
    QString dayCondition(const QString &column, const QDate &day) const override
    {
        const QString format = QStringLiteral("yyyy/MM/dd");
        return u'(' + column + u" >= '"_qs + day.toString(format) + u"' AND "_qs + column + u" < '"_qs
            + day.addDays(1).toString(format) + u"')"_qs;
    }
};

} // namespace

QString Dialect::dateQuote() const
{
    return kQuote;
}

QString Dialect::dateLiteral(const QDateTime &value) const
{
    const QString quote = dateQuote();
    return quote + value.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + quote;
}

QString Dialect::dayCondition(const QString &column, const QDate &day) const
{
    return column + u" = "_qs + dateLiteral(QDateTime(day, QTime(0, 0)));
}

QString Dialect::identitySql() const
{
    return QStringLiteral(" SELECT @@IDENTITY AS 'NewRNo' ");
}

int Dialect::rowsPerInsert() const
{
    return 1;
}

QString Dialect::caseFoldColumn(const QString &column) const
{
    return column;
}

QString Dialect::caseFoldValue(const QString &value) const
{
    return value;
}

QString Dialect::firstRowJoin(const FirstRowJoin &j) const
{
    const QString first = j.alias + u"First"_qs;
    return u" LEFT JOIN ( SELECT "_qs + j.key + u", MIN(RNo) AS FirstRNo FROM "_qs + j.table + u" WHERE "_qs
        + j.dayCondition + u" AND "_qs + j.filter + u" GROUP BY "_qs + j.key + u" ) "_qs + first + u" ON "_qs + first
        + u'.' + j.key + u" = "_qs + j.keyValue + u" LEFT JOIN "_qs + j.table + u' ' + j.alias + u" ON "_qs + j.alias
        + u".RNo = "_qs + first + u".FirstRNo "_qs;
}

QString Dialect::upgradeSql(SchemaUpgrade step) const
{
    switch (step) {
    case SchemaUpgrade::WidenMatType:
        return QStringLiteral("Alter Table MATLIST Alter Column MatType NVarchar(20) NULL ");
    case SchemaUpgrade::AddVipOldNo:
        return QStringLiteral("ALTER TABLE VIPPointI ADD OldVIPNo nvarChar(15) NULL ");
    }
    return QString();
}

const Dialect &Dialect::forKey(QStringView key)
{
    static const SqlServerDialect sqlServer;
    static const OracleDialect oracle;
    static const PostgresDialect postgres;
    static const AccessDialect access;
    static const SqliteDialect sqlite;
    static const GeneralDialect general;
    // An ODBC text is taken as the store's PostgreSQL through its ODBC driver.
    static const struct
    {
        const char16_t *key;
        const Dialect *dialect;
    } rows[] = {
        {u"SQLOLED", &sqlServer}, {u"MSDAORA", &oracle}, {u"MSDASQL", &postgres},
        {u"MICROSO", &access},    {u"POSTGRE", &postgres}, {u"SQLITE", &sqlite},
    };
    for (const auto &row : rows)
        if (key == QStringView(row.key))
            return *row.dialect;
    return general;
}

QString Dialect::keyOf(const DbConnection &conn)
{
    if (conn.connectionString().contains(u"PostgreSQL", Qt::CaseInsensitive))
        return QStringLiteral("POSTGRE");
    // A Jet text opens only SQLite files here: Access's # dates and now() would fail on them.
    if (conn.driverName() == u"QSQLITE")
        return QStringLiteral("SQLITE");
    return conn.provider().left(7).toUpper();
}
