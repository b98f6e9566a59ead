/*
 * Runs DbConnection against real drivers: SQLite files in a temporary folder, a PostgreSQL test
 * server, and ODBC through the Access tools and FreeTDS. The tests open a connection from a text,
 * send statements through it and check the rows, the counts and the ZhqError thrown on failure.
 * Tracing with a dry run lets statements for absent servers be checked as plain text. The
 * PostgreSQL tests return early when no server object is given. One temporary folder serves all
 * tests, so the tests use different file names in it.
 */
#include <QtTest>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "platform/zhqerror.h"
#include "support/pgserver.h"

// The connection client: driver mapping, errors, SQLite and PostgreSQL work.
class tst_DbConnection : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // Opening a SQLite file that does not exist is an error, as openErrors shows, so the file is
    // made first. WriteOnly also empties a file left under that name, which gives each data row a
    // new database.
    QString newSqliteFile(const QString &name)
    {
        const QString path = m_tmp.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);  // an empty file is an empty database
        return path;
    }

private slots:
    void odbcThroughExtendedProperties();
    void providerMapping_data();
    void providerMapping();
    void openErrors_data();
    void openErrors();
    void sqliteWork();
    void sqliteErrorsAndTransactions();
    void rowFailingMidResult_data();
    void rowFailingMidResult();
    void sqliteFileGoneOrReplaced_data();
    void sqliteFileGoneOrReplaced();
    void uniqueNamesRemoved();
    void traceAndDryRun();
    void postgresTimeoutsAndErrors();
    void postgresKeepalives();
};

// The text the usual dialog writes reaches a real ODBC driver: the one in the package of the
// Access tools, over the Access fixture (it opens files, but runs no statements through Qt).
void tst_DbConnection::odbcThroughExtendedProperties()
{
    const QString mdb = QStringLiteral(ZHQ_FIXTURES_DIR "/access/Monitor.mdb");
    DbConnection conn;
    // Catching the error here lets the driver's own message appear in the test report.
    try {
        // The quoted value is itself an ODBC text with Driver and DBQ. It has to be unpacked
        // before the driver manager can find the driver it names.
        conn.open(u"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"Driver={MDBTools};DBQ="_qs + mdb
                  + u"\""_qs);
    } catch (const ZhqError &e) {
        QFAIL(qPrintable(e.description()));
    }
    QVERIFY(conn.isOpen());
    QCOMPARE(conn.driverName(), u"QODBC"_qs);
}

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
    // A dry run opens even a provider without a driver, leaving the driver name empty; openErrors
    // shows the same provider refused in a real open.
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
    // The dry run must be set before open. These rows name servers and files that do not exist,
    // and open succeeds only because nothing is contacted.
    conn.setTrace(&trace, true);
    conn.open(text);
    QVERIFY(conn.isOpen());
    QCOMPARE(conn.provider(), provider);
    QCOMPARE(conn.driverName(), driver);
}

void tst_DbConnection::openErrors_data()
{
    QTest::addColumn<QString>("text");
    // A number of 0 means that the error number is not checked, for cases where the driver chooses
    // it. An empty notInText is likewise skipped.
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("inText");
    QTest::addColumn<QString>("notInText");
    const QString mdb = QStringLiteral(ZHQ_FIXTURES_DIR "/access/Monitor.mdb");
    const QString textFile = m_tmp.filePath(u"notes.txt"_qs);
    {
        // The inner block closes the file, so its bytes are on disk before a row opens it as a
        // database.
        QFile f(textFile);
        f.open(QIODevice::WriteOnly);
        f.write("not a database\n");
    }
    QTest::newRow("Oracle") << u"Provider=MSDAORA;Data Source=orcl;User ID=u;Password=Sekr1t"_qs << 3706 << u"Oracle"_qs
                            << QString();
    QTest::newRow("unknown provider") << u"Provider=Foo.Bar;Password=Sekr1t"_qs << 3706 << u"Foo.Bar"_qs << QString();
    QTest::newRow("SQLite file missing") << u"Provider=SQLite;Data Source=/nonexistent/x.db;Password=Sekr1t"_qs << -2147467259
                                         << u"/nonexistent/x.db"_qs << QString();
    QTest::newRow("SQLite no data source") << u"Provider=SQLite;Password=Sekr1t"_qs << -2147467259 << u"Data Source"_qs
                                           << QString();
    // The row exists only when the Access fixture is there; without it the path would give the
    // error for a missing file.
    if (QFile::exists(mdb))
        QTest::newRow("Jet on an Access file") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_qs + mdb
                + u";Jet OLEDB:Database Password=Sekr1t"_qs << -2147467259 << u"Access"_qs << QString();
    // A folder needs a message of its own: the text must say so, and must not speak of Access.
    QTest::newRow("Jet on a folder") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_qs + m_tmp.path()
                                     << -2147467259 << u"是資料夾"_qs << u"Access"_qs;
    QTest::newRow("SQLite on a text file") << u"Provider=SQLite;Data Source="_qs + textFile << -2147467259
                                           << u"不是 SQLite 資料庫檔案"_qs << u"Access"_qs;
    // The FreeTDS driver is found by name: a real attempt, refused by the closed port.
    QTest::newRow("SQL Server, nothing listening") << u"Provider=SQLOLEDB;Data Source=127.0.0.1,1;User ID=sa;Password=Sekr1t"_qs
                                                   << 0 << QString() << u"Can't open lib"_qs;
    QTest::newRow("SQL Server, port not digits")
        << u"Provider=SQLOLEDB;Data Source=\"127.0.0.1,1;DRIVER={MDBTools};DBQ=/x.mdb\";User ID=sa;Password=Sekr1t"_qs
        << -2147467259 << u"連接埠"_qs << QString();
    // The password sits inside Extended Properties, so removing only outer passwords from the
    // driver's message would not be enough.
    QTest::newRow("ODBC, no such data source")
        << u"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=NoSuchPos;UID=sa;PWD=Sekr1t\""_qs
        << 0 << QString() << QString();
}

void tst_DbConnection::openErrors()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, inText);
    QFETCH(QString, notInText);
    DbConnection conn;
    try {
        conn.open(text, 2);
        // QFAIL leaves the test function at once, so an open that succeeds by mistake cannot reach
        // the checks below.
        QFAIL("open succeeded");
    } catch (const ZhqError &e) {
        if (number != 0)
            QCOMPARE(e.number(), number);
        // An empty inText is contained in any description, so rows without an expected text pass
        // here.
        QVERIFY2(e.description().contains(inText), qPrintable(e.description()));
        if (!notInText.isEmpty())
            QVERIFY2(!e.description().contains(notInText), qPrintable(e.description()));
        // Checked for each row, whether the message comes from this program or from a driver that
        // repeats the connection text.
        QVERIFY2(!e.description().contains(u"Sekr1t"_qs), qPrintable(e.description()));
    }
    // A failed open has to leave the connection closed, so that it is not taken for a usable one.
    QVERIFY(!conn.isOpen());
}

void tst_DbConnection::sqliteWork()
{
    DbConnection conn;
    conn.open(u"Provider=SQLite;Data Source="_qs + newSqliteFile(u"work.db"_qs));
    QVERIFY(conn.isOpen());
    conn.execute(u"CREATE TABLE MATLIST (MatNo TEXT, MatName TEXT, Qty REAL)"_qs);
    // execute returns the number of rows changed: one INSERT with two value lists gives 2. The
    // doubled quote in the SQL stores O'Brien with a single one.
    QCOMPARE(conn.execute(u"INSERT INTO MATLIST VALUES ('A1', 'O''Brien', 1.5), ('A2', '牛肉', 2)"_qs), 2);
    Recordset rs = conn.query(u"SELECT MatNo, MatName, Qty FROM MATLIST ORDER BY MatNo"_qs);
    QCOMPARE(rs.fields(), (QStringList{u"MatNo"_qs, u"MatName"_qs, u"Qty"_qs}));
    QCOMPARE(rs.recordCount(), 2);
    // The recordset stands on its first row without a move. Fields are found by name in any letter
    // case, or by index from 0 as below.
    QCOMPARE(rs.value(u"matname"_qs).toString(), u"O'Brien"_qs);
    rs.moveNext();
    QCOMPARE(rs.value(1).toString(), u"牛肉"_qs);
    QCOMPARE(rs.value(2).toDouble(), 2.0);

    // The parameter is data, never SQL.
    Recordset p = conn.queryWithParam(u"SELECT MatNo FROM MATLIST WHERE MatName = ?"_qs, u"O'Brien"_qs);
    QCOMPARE(p.recordCount(), 1);
    QCOMPARE(p.value(0).toString(), u"A1"_qs);
    // Pasted into the statement, this value would make the condition true for every row. Bound as
    // a parameter, it is only a name that no row has, so the count is 0.
    QCOMPARE(conn.queryWithParam(u"SELECT MatNo FROM MATLIST WHERE MatName = ?"_qs, u"x' OR '1'='1"_qs).recordCount(), 0);
    QCOMPARE(conn.execute(u"DELETE FROM MATLIST WHERE MatNo = 'A2'"_qs), 1);
}

// A row that cannot be computed ends the result with an error, never a short list taken for
// the whole one; queryEach and queryRows hand over the rows before it and then throw too.
void tst_DbConnection::rowFailingMidResult_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    // The recursion counts from 1 to 5. At 3, json() gets a broken text and raises an error, so
    // exactly two rows come before the failure.
    QTest::newRow("SQLite") << u"sqlite"_qs
                            << u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5) "
                               "SELECT CASE WHEN x = 3 THEN json('{') ELSE x END FROM c"_qs;
    // The divisor falls 2, 1, 0: the rows 5 and 10 arrive, then the third fails with a division by
    // zero.
    QTest::newRow("PostgreSQL") << u"pg"_qs << u"SELECT 10 / (3 - x) FROM generate_series(1, 5) x"_qs;
}

void tst_DbConnection::rowFailingMidResult()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    DbConnection conn;
    if (backend == u"pg") {
        PgServer *pg = PgServer::require();
        if (!pg)
            return;
        conn.open(pg->connStr());
    } else {
        conn.open(u"Provider=SQLite;Data Source="_qs + newSqliteFile(u"midresult.db"_qs));
    }
    QVERIFY_THROWS_EXCEPTION(ZhqError, conn.query(sql));
    // Runs a read and returns the number and text of its error, or 0 and an empty text when
    // nothing is thrown. This makes the failures of two reading methods comparable.
    const auto failure = [](const std::function<void()> &read) {
        try {
            read();
        } catch (const ZhqError &e) {
            return std::pair(e.number(), e.description());
        }
        return std::pair(0, QString());
    };
    int seen = 0;
    const auto each = failure([&] { conn.queryEach(sql, [&](const QSqlQuery &) { ++seen; }); });
    QVERIFY(each.first != 0);
    // Both rows before the failure were handed over before the error was thrown, so a caller may
    // have acted on part of a result.
    QCOMPARE(seen, 2);
    // queryRows, which on SQLite steps the statement itself, fails as queryEach does.
    seen = 0;
    // Compares error number and text with those of queryEach, so the two methods may not report
    // one failure differently.
    QCOMPARE(failure([&] { conn.queryRows(sql, [&](const RowView &) { ++seen; }); }), each);
    QCOMPARE(seen, 2);
    QVERIFY_THROWS_EXCEPTION(ZhqError, conn.queryRows(u"SELECT nosuch FROM nowhere"_qs, [](const RowView &) {}));
    // A result without rows is no error: nothing is thrown, the callback is not called and the
    // count stays at 2.
    conn.queryRows(u"SELECT 1 WHERE 1 = 0"_qs, [&](const RowView &) { ++seen; });
    QCOMPARE(seen, 2);
    // Whole results come through unchanged, row by row.
    QList<int> rows;
    conn.queryEach(u"SELECT 1 UNION ALL SELECT 2 ORDER BY 1"_qs, [&](const QSqlQuery &q) { rows << q.value(0).toInt(); });
    QCOMPARE(rows, (QList<int>{1, 2}));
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

    // The first transaction is undone and leaves 0 rows; the second is kept and leaves 1. A
    // rollback that failed to undo the insert would show in the first count.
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
    // A statement on a closed connection throws, so a write cannot be dropped unnoticed.
    QVERIFY_THROWS_EXCEPTION(ZhqError, conn.execute(u"INSERT INTO T VALUES (3)"_qs));
}

void tst_DbConnection::uniqueNamesRemoved()
{
    const QString path = newSqliteFile(u"names.db"_qs);
    // Qt keeps connection names in one list for the whole process, so the test compares with the
    // count found at the start.
    const auto before = QSqlDatabase::connectionNames().size();
    {
        DbConnection a, b;
        a.open(u"Provider=SQLite;Data Source="_qs + path);
        b.open(u"Provider=SQLite;Data Source="_qs + path);
        QVERIFY(a.database().connectionName() != b.database().connectionName());
        a.execute(u"CREATE TABLE T (A INTEGER)"_qs);
        b.execute(u"INSERT INTO T VALUES (1)"_qs);
        // Closing one connection must not disturb the other on the same file, which would happen
        // if both used one Qt connection name.
        a.close();
        QCOMPARE(b.query(u"SELECT COUNT(*) FROM T"_qs).value(0).toInt(), 1);
        // close() leaves the name registered, so both still count here. The names go when the
        // objects are destroyed at the end of the block.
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
        // With the trace alone, statements are both recorded and run, so the table and its first
        // row really exist.
        conn.setTrace(&trace);
        conn.execute(u"CREATE TABLE T (A INTEGER)"_qs);
        conn.execute(u"INSERT INTO T VALUES (1)"_qs);
        // The second argument turns on the dry run: statements are still recorded, but the insert
        // changes nothing and the query returns an empty recordset.
        conn.setTrace(&trace, true);
        conn.execute(u"INSERT INTO T VALUES (2)"_qs);
        QCOMPARE(conn.query(u"SELECT A FROM T"_qs).recordCount(), 0);
        // A null trace ends both the recording and the dry run. The last SELECT therefore runs and
        // is missing from the list compared below.
        conn.setTrace(nullptr);
        QCOMPARE(conn.query(u"SELECT A FROM T"_qs).recordCount(), 1);  // the dry insert never ran
    }
    QCOMPARE(trace, (QStringList{u"CREATE TABLE T (A INTEGER)"_qs, u"INSERT INTO T VALUES (1)"_qs,
                                 u"INSERT INTO T VALUES (2)"_qs, u"SELECT A FROM T"_qs}));

    // SQL Server statements are checked as text without a server.
    QStringList sent;
    DbConnection mssql;
    // Set before open, so that no server is needed for the whole sequence.
    mssql.setTrace(&sent, true);
    mssql.open(u"Provider=SQLOLEDB;Data Source=srv;Initial Catalog=ZM;User ID=sa;Password=x"_qs);
    mssql.beginTransaction();
    mssql.execute(u"DELETE FROM MATIO"_qs);
    mssql.commit();
    // Starting and committing a transaction add no entries to the trace; only the statement itself
    // appears.
    QCOMPARE(sent, QStringList{u"DELETE FROM MATIO"_qs});
}

void tst_DbConnection::postgresTimeoutsAndErrors()
{
    PgServer *pg = PgServer::require();
    if (!pg)
        return;
    DbConnection conn;
    // The third argument limits how long a statement may run, in seconds; the server reports it
    // back as 5s.
    conn.open(pg->connStr(), 9, 5);
    QCOMPARE(conn.provider(), u"PostgreSQL"_qs);
    QCOMPARE(conn.query(u"SHOW statement_timeout"_qs).value(0).toString(), u"5s"_qs);
    QCOMPARE(conn.query(u"SHOW jit"_qs).value(0).toString(), u"off"_qs);
    QCOMPARE(conn.query(u"SELECT current_user"_qs).value(0).toString(), pg->user());
    try {
        conn.execute(u"SELECT * FROM no_such_table"_qs);
        QFAIL("query succeeded");
    } catch (const ZhqError &e) {
        QVERIFY2(e.description().contains(u"42P01"_qs), qPrintable(e.description()));  // SQLSTATE kept
    }

    DbConnection wrong;
    // replace() alters the string it is called on, so it works on a copy of the server's
    // connection text.
    const QString text = QString(pg->connStr()).replace(pg->password(), u"Wrong-pw"_qs);
    try {
        wrong.open(text);
        QFAIL("opened with a wrong password");
    } catch (const ZhqError &e) {
        QVERIFY2(!e.description().contains(u"Wrong-pw"_qs), qPrintable(e.description()));
        // Hiding the password must not empty the message: the reason, a failed password check,
        // still has to be readable.
        QVERIFY2(e.description().contains(u"password"_qs, Qt::CaseInsensitive), qPrintable(e.description()));
    }
}

namespace {

// This process's TCP sockets connected to the port.
QList<int> socketsTo(int port)
{
    QList<int> out;
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        // getpeername fails for a number that is not an open, connected socket, so the loop can
        // try each one. The port arrives in network byte order and is converted before the
        // comparison.
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) == 0 && peer.sin_family == AF_INET
            && ntohs(peer.sin_port) == port)
            out << fd;
    }
    return out;
}

int sockOpt(int fd, int level, int name)
{
    // A failed call returns -1, which equals none of the values expected below, so an unreadable
    // option fails its comparison.
    int value = -1;
    socklen_t len = sizeof value;
    return ::getsockopt(fd, level, name, &value, &len) == 0 ? value : -1;
}

} // namespace

// A link that dies under a waiting statement is found by TCP probes within half a minute, not
// after the system's two hours.
void tst_DbConnection::postgresKeepalives()
{
    PgServer *pg = PgServer::require();
    if (!pg)
        return;
    const QList<int> before = socketsTo(pg->port());
    DbConnection conn;
    conn.open(pg->connStr());
    QList<int> opened = socketsTo(pg->port());
    // Sockets that were open to this port beforehand are taken out, which leaves the one belonging
    // to the new connection.
    for (int fd : before)
        opened.removeAll(fd);
    QCOMPARE(opened.size(), 1);
    const int fd = opened[0];
    QCOMPARE(sockOpt(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    // Probing starts after 10 idle seconds, and three probes 5 seconds apart may go unanswered: 10
    // + 3 × 5 = 25 seconds. The user timeout of 30000 milliseconds limits the wait for data
    // already sent but not acknowledged.
    QCOMPARE(sockOpt(fd, IPPROTO_TCP, TCP_KEEPIDLE), 10);
    QCOMPARE(sockOpt(fd, IPPROTO_TCP, TCP_KEEPINTVL), 5);
    QCOMPARE(sockOpt(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
    QCOMPARE(sockOpt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 30000);

    // A backend gone under the connection: the next statement fails with an error.
    const int pid = conn.query(u"SELECT pg_backend_pid()"_qs).value(0).toInt();
    // A second connection is needed, since the first has to be idle while its backend is ended.
    // Without waiting for that end, the next statement could still reach the old backend.
    DbConnection other;
    other.open(pg->connStr());
    // Waits until the backend is gone.
    QVERIFY(other.query(QStringLiteral("SELECT pg_terminate_backend(%1, 60000)").arg(pid)).value(0).toBool());
    QVERIFY_THROWS_EXCEPTION(ZhqError, conn.execute(u"SELECT 1"_qs));
}

void tst_DbConnection::sqliteFileGoneOrReplaced_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("removed") << false;
    QTest::newRow("replaced") << true;
}

// Writes are refused once the file at the path is not the one opened: a statement of its own
// and a transaction, at its start and at its commit.
void tst_DbConnection::sqliteFileGoneOrReplaced()
{
    QFETCH(bool, replaced);
    // QFile::copy does not overwrite, so the copy left by an earlier data row has to go first.
    QFile::remove(m_tmp.filePath(QStringLiteral("swap.copy")));
    const QString path = newSqliteFile(QStringLiteral("swap.db"));
    DbConnection conn;
    conn.open(u"Provider=SQLite;Data Source="_qs + path);
    conn.execute(u"CREATE TABLE t (v INTEGER)"_qs);
    // After the swap the path leads nowhere, or to another file with the same table. On Linux the
    // open connection can still use the removed file, so without a check its writes would succeed
    // and be lost.
    const auto swap = [&] {
        QVERIFY(QFile::remove(path));
        if (replaced)
            QVERIFY(QFile::copy(m_tmp.filePath(QStringLiteral("swap.copy")), path));
    };
    // Copied after the table is made and before any insert, so the replacement holds an empty
    // table t.
    QVERIFY(QFile::copy(path, m_tmp.filePath(QStringLiteral("swap.copy"))));

    conn.beginTransaction();
    conn.execute(u"INSERT INTO t VALUES (1)"_qs);
    // The swap comes after the insert, so the commit is the first step that can notice it.
    swap();
    QVERIFY_THROWS_EXCEPTION(ZhqError, conn.commit());
    // Ends the transaction whose commit was refused, so that the next two checks meet a plain
    // statement and a new transaction.
    conn.rollback();
    QVERIFY_THROWS_EXCEPTION(ZhqError, conn.execute(u"INSERT INTO t VALUES (2)"_qs));
    QVERIFY_THROWS_EXCEPTION(ZhqError, conn.beginTransaction());
    // The refused writes must not have created a file at the path again: it exists only where the
    // test put one.
    QCOMPARE(QFileInfo::exists(path), replaced);
    if (replaced) {
        DbConnection now;
        now.open(u"Provider=SQLite;Data Source="_qs + path);
        // A new connection looks into the replacement itself; 0 rows shows that neither insert
        // reached it.
        QCOMPARE(now.query(u"SELECT COUNT(*) FROM t"_qs).rows()[0][0].toInt(), 0);
    }
}

// Qt loads its SQL drivers as plugins, which needs an application object; this macro makes one
// without a GUI.
QTEST_GUILESS_MAIN(tst_DbConnection)
#include "tst_dbconnection.moc"
