/*
 * Checks the SQL fragments and limits that a Dialect gives for a provider key. rows_data builds a
 * table with the exact text expected for each key, and Qt Test calls rows once per table row to
 * look the dialect up and compare each column. Constants hold the text that several databases
 * write alike, so changing one changes the expectation of each row that uses it.
 */
#include <QtTest>

#include "platform/dialect.h"

// What each dialect row writes where the databases differ.
class tst_Dialect : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
};

void tst_Dialect::rows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dateLiteral");
    QTest::addColumn<int>("rowsPerInsert");
    QTest::addColumn<QString>("nameCompare");
    QTest::addColumn<QString>("dayCondition");
    QTest::addColumn<QString>("widenMatType");

    const QString quoted = u"'2024/03/05 14:07:09'"_qs;
    const QString asIs = u"ParamID = 'aB'"_qs;
    const QString midnight = u"OPDate = '2024/03/05 00:00:00'"_qs;
    const QString nvarchar = u"Alter Table MATLIST Alter Column MatType NVarchar(20) NULL "_qs;
    QTest::newRow("SQL Server") << u"SQLOLED"_qs << u"MS_SQL"_qs << quoted << 500 << asIs << midnight << nvarchar;
    QTest::newRow("Oracle") << u"MSDAORA"_qs << u"ORACLE"_qs
                            << u"TO_DATE('2024/03/05 14:07:09','YYYY/MM/DD HH24:MI:SS')"_qs << 1 << asIs
                            << u"OPDate = TO_DATE('2024/03/05 00:00:00','YYYY/MM/DD HH24:MI:SS')"_qs
                            << nvarchar;
    // PostgreSQL folds both sides: the column is wrapped in upper() and the value aB becomes AB.
    // Folding one side alone would leave names that differ in case unequal.
    const QString pgCompare = u"upper(ParamID) = 'AB'"_qs;
    const QString pgWiden = u"Alter Table MATLIST Alter Column MatType TYPE Varchar(20) "_qs;
    QTest::newRow("ODBC is PostgreSQL") << u"MSDASQL"_qs << u"PG_SQL"_qs << quoted << 100 << pgCompare << midnight
                                        << pgWiden;
    QTest::newRow("PostgreSQL") << u"POSTGRE"_qs << u"PG_SQL"_qs << quoted << 100 << pgCompare << midnight << pgWiden;
    QTest::newRow("Access") << u"MICROSO"_qs << u"ACCESS"_qs << u"#2024/03/05 14:07:09#"_qs << 1 << asIs
                            << u"OPDate = #2024/03/05 00:00:00#"_qs
                            << nvarchar;
    // SQLite gets a half-open range instead of one equality: from 2024/03/05 up to but not
    // including 2024/03/06, so 2024/03/05 14:07:09 falls inside.
    QTest::newRow("SQLite") << u"SQLITE"_qs << u"SQLITE"_qs << quoted << 100 << asIs << u"(OPDate >= '2024/03/05' AND OPDate < '2024/03/06')"_qs << nvarchar;
    // A key that isn't recognised still yields a dialect, SQL_DB, with one row per insert. No key
    // at all and a known key in other letter case end there too.
    QTest::newRow("unknown provider") << u"SQLNCLI"_qs << u"SQL_DB"_qs << quoted << 1 << asIs << midnight << nvarchar;
    QTest::newRow("no key") << QString() << u"SQL_DB"_qs << quoted << 1 << asIs << midnight << nvarchar;
    QTest::newRow("keys match exactly") << u"sqlite"_qs << u"SQL_DB"_qs << quoted << 1 << asIs << midnight << nvarchar;
}

void tst_Dialect::rows()
{
    QFETCH(QString, key);
    const Dialect &d = Dialect::forKey(key);
    QTEST(d.name(), "name");
    QTEST(d.dateLiteral(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), "dateLiteral");
    QTEST(d.rowsPerInsert(), "rowsPerInsert");
    QTEST(d.caseFoldColumn(u"ParamID"_qs) + u" = '"_qs + d.caseFoldValue(u"aB"_qs) + u'\'', "nameCompare");
    QTEST(d.dayCondition(u"OPDate"_qs, QDate(2024, 3, 5)), "dayCondition");
    QTEST(d.upgradeSql(Dialect::SchemaUpgrade::WidenMatType), "widenMatType");
    // The same row object for the same key: the station may hold on to it.
    QCOMPARE(&Dialect::forKey(key), &d);
}

QTEST_GUILESS_MAIN(tst_Dialect)
#include "tst_dialect.moc"
