/*
 * Checks DbConnection and MaskConnStr on three levels: connection texts alone, SQLite files in a
 * temporary directory, and a PostgreSQL server. The text level uses dry run: setTrace with true
 * comes before open, after which the connection counts as open and statements are collected in a
 * list instead of being sent. Table-driven slots take their texts from the _data functions, while
 * the others run statements and read the results back through Recordset. Failures are expected as
 * ZhqError, with a description that does not reveal the password.
 */
#include <QtTest>
#include <QSqlDatabase>
#include <QTcpServer>

#include "dbconnection.h"
#include "pgserver.h"
#include "recordset.h"
#include "zhqerror.h"

// The connection client: connection texts, driver mapping, errors, SQLite and PostgreSQL work.
class tst_DbConnection : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // The file must exist beforehand because open refuses a missing SQLite file, as openErrors
    // checks. The directory is shared by all slots, so each uses its own name; a reused name would
    // be emptied here.
    QString newSqliteFile(const QString &name)
    {
        const QString path = m_tmp.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);  // an empty file is an empty database
        return path;
    }

private slots:
    void parse_data();
    void parse();
    void mask_data();
    void mask();
    void providerMapping_data();
    void providerMapping();
    void openErrors_data();
    void openErrors();
    void sqliteWork();
    void sqliteErrorsAndTransactions();
    void uniqueNamesRemoved();
    void traceAndDryRun();
    void postgresTimeoutsAndErrors();
};

// The rows fix the grammar: keys match without regard to case or surrounding blanks, a quoted
// value may hold ; and =, and a doubled quote inside quotes stands for one, so 'it''s' gives it's.
// An empty value and an absent key both compare equal to an empty string.
void tst_DbConnection::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"Provider=SQLOLEDB;Data Source=srv;Initial Catalog=ZM"_qs << u"initial catalog"_qs << u"ZM"_qs;
    QTest::newRow("key case and blanks") << u" provider = SQLite ; DATA SOURCE = /x/y.db ;"_qs << u"Data Source"_qs << u"/x/y.db"_qs;
    QTest::newRow("double-quoted with ;") << u"Provider=SQLite;Password=\"a;b=c\";User ID=u"_qs << u"Password"_qs << u"a;b=c"_qs;
    QTest::newRow("single-quoted, doubled quote") << u"Password='it''s';X=1"_qs << u"password"_qs << u"it's"_qs;
    QTest::newRow("entry after quoted value") << u"Password='a;b';User ID=u"_qs << u"User ID"_qs << u"u"_qs;
    QTest::newRow("empty value") << u"Provider=SQLite;Password=;User ID=u"_qs << u"Password"_qs << QString();
    QTest::newRow("absent") << u"Provider=SQLite"_qs << u"Password"_qs << QString();
    QTest::newRow("chinese value") << u"Provider=SQLite;Data Source=/門市/資料.db"_qs << u"Data Source"_qs << u"/門市/資料.db"_qs;
}

void tst_DbConnection::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    DbConnection conn;
    QStringList trace;
    // Dry run has to be on before open, because these texts name servers and files that need not
    // exist, and one has no provider.
    conn.setTrace(&trace, true);
    conn.open(text);
    QCOMPARE(conn.property(key), expected);
    QCOMPARE(conn.connectionString(), text);
}

// The mask is four asterisks whatever the value's length. The rest stays as written, including the
// spelling of the key and a closing semicolon.
void tst_DbConnection::mask_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Password") << u"Provider=SQLOLEDB;Data Source=s;Password=abc;User ID=sa"_qs
                              << u"Provider=SQLOLEDB;Data Source=s;Password=****;User ID=sa"_qs;
    QTest::newRow("lower case, at end") << u"Provider=X;password=abc"_qs << u"Provider=X;password=****"_qs;
    QTest::newRow("PWD of ODBC") << u"Provider=MSDASQL;DSN=pos;PWD=abc;"_qs << u"Provider=MSDASQL;DSN=pos;PWD=****;"_qs;
    // Masking has to follow the quotes: stopping at the first semicolon would leave the b of the
    // password readable.
    QTest::newRow("quoted with ;") << u"Provider=SQLite;Password=\"a;b\";User ID=u"_qs << u"Provider=SQLite;Password=****;User ID=u"_qs;
    // The key merely ends in Password, so comparing whole keys with Password and PWD would miss
    // it.
    QTest::newRow("Jet database password") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=abc;"_qs
                                           << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=****;"_qs;
    QTest::newRow("two passwords") << u"Password=a;PWD=b"_qs << u"Password=****;PWD=****"_qs;
    QTest::newRow("none") << u"Provider=SQLite;Data Source=x.db"_qs << u"Provider=SQLite;Data Source=x.db"_qs;
}

void tst_DbConnection::mask()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MaskConnStr(text), expected);
}

// The provider is reported as the text spells it, suffix included, while the driver follows from
// the family it belongs to. A text without a provider reports MSDASQL.
void tst_DbConnection::providerMapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("driver");
    QTest::newRow("SQLite") << u"Provider=SQLite;Data Source=x.db"_qs << u"SQLite"_qs << u"QSQLITE"_qs;
    QTest::newRow("PostgreSQL") << u"Provider=PostgreSQL;Data Source=h:5432"_qs << u"PostgreSQL"_qs << u"QPSQL"_qs;
    QTest::newRow("PostgreSQL OLE DB") << u"Provider=PostgreSQL OLE DB Provider;Data Source=h"_qs
                                       << u"PostgreSQL OLE DB Provider"_qs << u"QPSQL"_qs;
    QTest::newRow("SQLOLEDB") << u"Provider=SQLOLEDB;Data Source=srv"_qs << u"SQLOLEDB"_qs << u"QODBC"_qs;
    QTest::newRow("SQLOLEDB.1") << u"Provider=SQLOLEDB.1;Data Source=srv"_qs << u"SQLOLEDB.1"_qs << u"QODBC"_qs;
    QTest::newRow("MSDASQL") << u"Provider=MSDASQL;DSN=pos"_qs << u"MSDASQL"_qs << u"QODBC"_qs;
    QTest::newRow("no provider is ODBC") << u"DSN=pos;UID=u"_qs << u"MSDASQL"_qs << u"QODBC"_qs;
    // Oracle maps to no driver, so its name is empty. Dry run still opens it, while a real open
    // ends in error 3706, as openErrors shows.
    QTest::newRow("Oracle, dry run only") << u"Provider=MSDAORA;Data Source=orcl"_qs << u"MSDAORA"_qs << QString();
    QTest::newRow("Jet") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.db"_qs << u"Microsoft.Jet.OLEDB.4.0"_qs
                         << u"QSQLITE"_qs;
}

void tst_DbConnection::providerMapping()
{
    QFETCH(QString, text);
    QFETCH(QString, provider);
    QFETCH(QString, driver);
    DbConnection conn;
    QStringList trace;
    conn.setTrace(&trace, true);
    conn.open(text);
    QVERIFY(conn.isOpen());
    QCOMPARE(conn.provider(), provider);
    QCOMPARE(conn.driverName(), driver);
}

// A number of 0 means the error number is not checked, and inText must occur in the description.
// All the texts carry the same password, so one check can search every description for it.
void tst_DbConnection::openErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("inText");
    const QString mdb = QStringLiteral(ZHQ_FIXTURES_DIR "/access/Monitor.mdb");
    QTest::newRow("Oracle") << u"Provider=MSDAORA;Data Source=orcl;User ID=u;Password=Sekr1t"_qs << 3706 << u"Oracle"_qs;
    QTest::newRow("unknown provider") << u"Provider=Foo.Bar;Password=Sekr1t"_qs << 3706 << u"Foo.Bar"_qs;
    QTest::newRow("SQLite file missing") << u"Provider=SQLite;Data Source=/nonexistent/x.db;Password=Sekr1t"_qs << -2147467259
                                         << u"/nonexistent/x.db"_qs;
    QTest::newRow("SQLite no data source") << u"Provider=SQLite;Password=Sekr1t"_qs << -2147467259 << u"Data Source"_qs;
    if (QFile::exists(mdb))
        QTest::newRow("Jet on an Access file") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_qs + mdb
                + u";Jet OLEDB:Database Password=Sekr1t"_qs << -2147467259 << u"Access"_qs;
    // Neither number nor wording is pinned here: 0 skips the first check and an empty inText is
    // found in any description. What remains is that open fails and keeps the password out of its
    // message.
    QTest::newRow("SQL Server without its ODBC driver") << u"Provider=SQLOLEDB;Data Source=127.0.0.1,1;User ID=sa;Password=Sekr1t"_qs
                                                        << 0 << QString();
}

void tst_DbConnection::openErrors()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, inText);
    DbConnection conn;
    try {
        conn.open(text, 2);
        QFAIL("open succeeded");
    } catch (const ZhqError &e) {
        if (number != 0)
            QCOMPARE(e.number(), number);
        QVERIFY2(e.description().contains(inText), qPrintable(e.description()));
        QVERIFY2(!e.description().contains(u"Sekr1t"_qs), qPrintable(e.description()));
    }
    // Reached only after a caught error, since QFAIL leaves the function. A failed open must not
    // leave the connection looking usable.
    QVERIFY(!conn.isOpen());
}

void tst_DbConnection::sqliteWork()
{
    DbConnection conn;
    conn.open(u"Provider=SQLite;Data Source="_qs + newSqliteFile(u"work.db"_qs));
    QVERIFY(conn.isOpen());
    conn.execute(u"CREATE TABLE MATLIST (MatNo TEXT, MatName TEXT, Qty REAL)"_qs);
    // execute returns the number of affected rows, 2 here and 1 for the delete at the end.
    QCOMPARE(conn.execute(u"INSERT INTO MATLIST VALUES ('A1', 'O''Brien', 1.5), ('A2', '牛肉', 2)"_qs), 2);
    // A new Recordset stands on its first row, so A1's name is read before any moveNext. Field
    // names match without regard to case, and column indexes start at 0.
    Recordset rs = conn.query(u"SELECT MatNo, MatName, Qty FROM MATLIST ORDER BY MatNo"_qs);
    QCOMPARE(rs.fields(), (QStringList{u"MatNo"_qs, u"MatName"_qs, u"Qty"_qs}));
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.value(u"matname"_qs).toString(), u"O'Brien"_qs);
    rs.moveNext();
    QCOMPARE(rs.value(1).toString(), u"牛肉"_qs);
    QCOMPARE(rs.value(2).toDouble(), 2.0);

    // The parameter is data, never SQL.
    Recordset p = conn.queryWithParam(u"SELECT MatNo FROM MATLIST WHERE MatName = ?"_qs, u"O'Brien"_qs);
    QCOMPARE(p.recordCount(), 1);
    QCOMPARE(p.value(0).toString(), u"A1"_qs);
    // Pasted between quotes, this value would make the condition MatName = 'x' OR '1'='1' and
    // return both rows. Bound as a parameter it is a name that no row has.
    QCOMPARE(conn.queryWithParam(u"SELECT MatNo FROM MATLIST WHERE MatName = ?"_qs, u"x' OR '1'='1"_qs).recordCount(), 0);
    QCOMPARE(conn.execute(u"DELETE FROM MATLIST WHERE MatNo = 'A2'"_qs), 1);
}

void tst_DbConnection::sqliteErrorsAndTransactions()
{
    DbConnection conn;
    conn.open(u"Provider=SQLite;Data Source="_qs + newSqliteFile(u"tx.db"_qs));
    conn.execute(u"CREATE TABLE T (A INTEGER)"_qs);
    try {
        conn.query(u"SELECT * FROM NoSuchTable"_qs);
        QFAIL("query succeeded");
    } catch (const ZhqError &e) {
        QCOMPARE(e.number(), 1);  // SQLITE_ERROR, the driver's own code
        QVERIFY2(e.description().contains(u"NoSuchTable"_qs), qPrintable(e.description()));
    }

    // The count of 0 after the rollback proves that the 1 after the commit comes from the second
    // insert alone.
    conn.beginTransaction();
    conn.execute(u"INSERT INTO T VALUES (1)"_qs);
    conn.rollback();
    QCOMPARE(conn.query(u"SELECT COUNT(*) FROM T"_qs).value(0).toInt(), 0);
    conn.beginTransaction();
    conn.execute(u"INSERT INTO T VALUES (2)"_qs);
    conn.commit();
    QCOMPARE(conn.query(u"SELECT COUNT(*) FROM T"_qs).value(0).toInt(), 1);

    conn.close();
    QVERIFY(!conn.isOpen());
    QVERIFY_THROWS_EXCEPTION(ZhqError, conn.execute(u"INSERT INTO T VALUES (3)"_qs));
}

void tst_DbConnection::uniqueNamesRemoved()
{
    const QString path = newSqliteFile(u"names.db"_qs);
    const auto before = QSqlDatabase::connectionNames().size();
    {
        DbConnection a, b;
        a.open(u"Provider=SQLite;Data Source="_qs + path);
        b.open(u"Provider=SQLite;Data Source="_qs + path);
        // Qt drops an existing connection when another is added under its name, so two live
        // objects need different names.
        QVERIFY(a.database().connectionName() != b.database().connectionName());
        a.execute(u"CREATE TABLE T (A INTEGER)"_qs);
        b.execute(u"INSERT INTO T VALUES (1)"_qs);
        a.close();
        QCOMPARE(b.query(u"SELECT COUNT(*) FROM T"_qs).value(0).toInt(), 1);
        // a is closed by now, yet its name still counts. The name goes with the object's
        // destruction, which is why the inner block ends before the last check.
        QCOMPARE(QSqlDatabase::connectionNames().size(), before + 2);
    }
    QCOMPARE(QSqlDatabase::connectionNames().size(), before);
}

void tst_DbConnection::traceAndDryRun()
{
    const QString path = newSqliteFile(u"trace.db"_qs);
    QStringList trace;
    {
        DbConnection conn;
        conn.open(u"Provider=SQLite;Data Source="_qs + path);
        // Without the second argument statements are recorded and also run. With true they are
        // only recorded, and a query returns no rows.
        conn.setTrace(&trace);
        conn.execute(u"CREATE TABLE T (A INTEGER)"_qs);
        conn.execute(u"INSERT INTO T VALUES (1)"_qs);
        conn.setTrace(&trace, true);
        conn.execute(u"INSERT INTO T VALUES (2)"_qs);
        QCOMPARE(conn.query(u"SELECT A FROM T"_qs).recordCount(), 0);
        // A null list ends both recording and dry run, so the next SELECT really runs and is
        // absent from the list compared below.
        conn.setTrace(nullptr);
        QCOMPARE(conn.query(u"SELECT A FROM T"_qs).recordCount(), 1);  // the dry insert never ran
    }
    QCOMPARE(trace, (QStringList{u"CREATE TABLE T (A INTEGER)"_qs, u"INSERT INTO T VALUES (1)"_qs,
                                 u"INSERT INTO T VALUES (2)"_qs, u"SELECT A FROM T"_qs}));

    // SQL Server statements are checked as text without a server.
    QStringList sent;
    DbConnection mssql;
    mssql.setTrace(&sent, true);
    mssql.open(u"Provider=SQLOLEDB;Data Source=srv;Initial Catalog=ZM;User ID=sa;Password=x"_qs);
    // beginTransaction and commit add nothing to the list, so the DELETE is its only entry.
    mssql.beginTransaction();
    mssql.execute(u"DELETE FROM MATIO"_qs);
    mssql.commit();
    QCOMPARE(sent, QStringList{u"DELETE FROM MATIO"_qs});
}

void tst_DbConnection::postgresTimeoutsAndErrors()
{
    PgServer *pg = PgServer::require();
    if (!pg)
        return;
    DbConnection conn;
    // The third argument is the statement timeout in seconds: the 5 comes back from the server as
    // 5s.
    conn.open(pg->connStr(), 9, 5);
    QCOMPARE(conn.provider(), u"PostgreSQL"_qs);
    QCOMPARE(conn.query(u"SHOW statement_timeout"_qs).value(0).toString(), u"5s"_qs);
    QCOMPARE(conn.query(u"SELECT current_user"_qs).value(0).toString(), pg->user());
    try {
        conn.execute(u"SELECT * FROM no_such_table"_qs);
        QFAIL("query succeeded");
    } catch (const ZhqError &e) {
        QVERIFY2(e.description().contains(u"42P01"_qs), qPrintable(e.description()));  // SQLSTATE kept
    }

    DbConnection wrong;
    const QString text = QString(pg->connStr()).replace(pg->password(), u"Wrong-pw"_qs);
    try {
        wrong.open(text);
        QFAIL("opened with a wrong password");
    } catch (const ZhqError &e) {
        // The password's value must stay out of the description, but the word itself must be there
        // to tell what was refused.
        QVERIFY2(!e.description().contains(u"Wrong-pw"_qs), qPrintable(e.description()));
        QVERIFY2(e.description().contains(u"password"_qs, Qt::CaseInsensitive), qPrintable(e.description()));
    }
}

QTEST_GUILESS_MAIN(tst_DbConnection)
#include "tst_dbconnection.moc"
