/*
 * Checks how SqlScript cuts a script into statements, runs them in order and reads script files.
 * The cutting cases compare exact statement texts, once from the raw script and once from its
 * comment-free form. The other cases cover a statement that fails midway and a file that cannot be
 * read.
 */
#include "database/sqlscript.h"
#include "platform/dbconnection.h"
#include "platform/zhqerror.h"
#include "support/storedb.h"

#include <QSqlDatabase>
#include <QTest>

// The schema scripts cut into statements as the set-up command and the tests run them.
class TestSqlScript : public QObject
{
    Q_OBJECT
private slots:
    // Statements come back without comments, closing semicolon and surrounding white space, and
    // blank ones are dropped. Line breaks and quoted text inside a statement are kept.
    void statements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("comment lines and blank statements")
            << u"-- head; not a statement\nCREATE TABLE a (x INT);\n\n;\n  -- tail\n"_qs << QStringList{u"CREATE TABLE a (x INT)"_qs};
        // The semicolon within "-- a; b" must not cut, and the end of the script closes a
        // statement as a semicolon would.
        QTest::newRow("comment after code, last without semicolon")
            << u"CREATE TABLE a (x INT); -- a; b\nINSERT INTO a VALUES (1)"_qs
            << QStringList{u"CREATE TABLE a (x INT)"_qs, u"INSERT INTO a VALUES (1)"_qs};
        // The comment goes, but the blank before it and the line break after it remain, hence "x
        // INT, " at the end of the line.
        QTest::newRow("statement over lines keeps them")
            << u"CREATE TABLE a (\n  x INT, -- the key\n  y TEXT\n);"_qs << QStringList{u"CREATE TABLE a (\n  x INT, \n  y TEXT\n)"_qs};
        QTest::newRow("semicolon and dashes inside quotes")
            << u"INSERT INTO m VALUES ('a;b', '--c');INSERT INTO \"x;y\" VALUES (1);"_qs
            << QStringList{u"INSERT INTO m VALUES ('a;b', '--c')"_qs, u"INSERT INTO \"x;y\" VALUES (1)"_qs};
        // The doubled quote does not end the literal, so the semicolon after it is still text.
        QTest::newRow("doubled quote") << u"INSERT INTO m VALUES ('it''s; here');"_qs
                                       << QStringList{u"INSERT INTO m VALUES ('it''s; here')"_qs};
    }
    void statements()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(SqlScript::statements(script), statements);
        // The comment-free text cuts into the same statements.
        QCOMPARE(SqlScript::statements(SqlScript::withoutComments(script)), statements);
    }

    void runStopsAtTheFirstFailure()
    {
        StoreDb store;
        DbConnection conn;
        conn.open(store.create(u"sqlite"_qs));
        // The first statement succeeds, the second names a table that does not exist, and the
        // third must not run. Table a remains afterwards: a failed run does not undo the
        // statements before it.
        QVERIFY_THROWS_EXCEPTION(std::exception, SqlScript::run(conn, u"CREATE TABLE a (x INT); INSERT INTO nowhere VALUES (1);"
                                                                     u"CREATE TABLE b (x INT);"_qs));
        QVERIFY(conn.database().tables().contains(u"a"_qs));
        QVERIFY(!conn.database().tables().contains(u"b"_qs));
    }

    void unreadableFileThrows()
    {
        QVERIFY_THROWS_EXCEPTION(ZhqError, SqlScript::readFile(u"/nonexistent/store.sql"_qs));
        // The real SQLite schema script shows that a readable file comes back with its content.
        QVERIFY(SqlScript::readFile(QStringLiteral(ZHQ_SOURCE_DIR "/sql/store.sqlite.sql")).contains(u"CREATE TABLE"_qs));
    }
};

QTEST_GUILESS_MAIN(TestSqlScript)
#include "tst_sqlscript.moc"
