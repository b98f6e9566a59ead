/*
 * Tests the store connection from the connection text to working SQL: choosing the dialect,
 * scrambling and appending the password, retrying, and the start-up opening by InitGCNT. Most
 * cases set up st(), the settings store or the settings file, call one function, and then read the
 * outcome from st(), the scripted message boxes and the log files. init() gives each data row its
 * own log and settings paths and an empty configuration folder. SQLite cases work on fresh local
 * files, while the PostgreSQL cases stop, start or fill a real server and return early when none
 * is available.
 */
#include <QtTest>
#include <QTcpServer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "database/basadodb.h"
#include "database/sqltext.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/networkstate.h"
#include "platform/recordset.h"
#include "platform/settingsstore.h"
#include "platform/zhqerror.h"
#include "station/station.h"
#include "support/pgserver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"

// The store connection: dialects, password scrambling, retries and the start-up opening.
class tst_BasAdoDb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    StationFixture m_fixture;
    // Shared by newSqliteFile() and init(), and only ever counted up, so neither store files nor
    // case folders are used twice in a run.
    int m_case = 0;

    // Leaves a zero-length file behind, which SQLite accepts as a new, empty database.
    QString newSqliteFile()
    {
        const QString path = m_tmp.filePath(QStringLiteral("store%1.db").arg(++m_case));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }
    // A file that cannot be opened reads as empty text. The checks for no retries and no error
    // records rely on this when a log was never written.
    static QString readText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? CodePage::fromFile(f.readAll()) : QString();
    }
    // Cuts each matching line down to the part from "Retry count = " on, so the tests can compare
    // whole lists whatever the log puts in front.
    QStringList retryLines() const
    {
        QStringList out;
        for (const QString &line : readText(st().LogFile).split(u"\r\n"_qs))
            if (line.contains(u"Retry count = "_qs))
                out << line.mid(line.indexOf(u"Retry count = "_qs));
        return out;
    }
    QString errorLog() const { return readText(st().ErrFile); }
    // Counts the heading that starts each record, so a record of several lines still counts once.
    static int records(const QString &errLog) { return int(errLog.count(u"**記錄時間"_qs)); }
    // Port 0 lets the system pick a free port. The listener goes out of scope on return, so a
    // connection to that number finds nobody listening.
    static int deadPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();  // closed again when probe goes
    }
    // Stores the text and the password apart, as InitGCNT() expects them. The password is
    // scrambled with the key in force at the time of the call, so a test with its own PwdKey must
    // write the settings file first.
    static void storeConnection(const QString &apid, const QString &text, const QString &password)
    {
        SettingsStore::save(u"ID_KIT"_qs, u"ADOCntStr"_qs, apid, text);
        SettingsStore::save(u"ID_KIT"_qs, u"DBPWD"_qs, apid, Encrypt(password, EncryptKey()));
    }

private slots:
    // Qt Test runs this before each test function and again for each data row. The paths are set
    // after resetProcessState(), so the reset cannot undo them.
    void init()
    {
        resetProcessState();
        QDir(m_fixture.config()).removeRecursively();
        QDir().mkpath(m_fixture.config());
        const QString dir = m_tmp.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(dir);
        // Only the names are set here. The settings file does not exist until a test writes it,
        // which is why EncryptKey() gives the built-in key by default.
        st().IniFile = dir + u"/IDPARAM.INI"_qs;
        st().LogFile = dir + u"/ZHQ701.LOG"_qs;
        st().ErrFile = dir + u"/ZHQ701.ERR"_qs;
        st().DBDateQuote = u"'"_qs;
        st().DateSep = u"/"_qs;
        st().Calendar = u"YYYY/MM/DD"_qs;
    }
    void cleanup()
    {
        resetProcessState();
    }

    void setDBType_data();
    void setDBType();
    void setDBTypeWithoutConnection();
    void encryptRestores_data();
    void encryptRestores();
    void encryptKeyCycles();
    void defaultKeyKeepsPasswordsStorable();
    void encryptKeySetting();
    void encryptRefusesWideCharacters();
    void appendPassword_data();
    void appendPassword();
    void connectAdoGivesUp();
    void connectAdoServerAppears();
    void queriesGoOnAfterServerRestart_data();
    void queriesGoOnAfterServerRestart();
    void initGcntEnds_data();
    void initGcntEnds();
    void initGcntOpens_data();
    void initGcntOpens();
    void dialectRoundTrip_data();
    void dialectRoundTrip();
    void developmentModeIsABuildSetting();
    void initGcntDevelopmentMode_data();
    void initGcntDevelopmentMode();
};

void tst_BasAdoDb::setDBType_data()
{
    QTest::addColumn<QString>("text");  // empty: a real SQLite store
    // Empty lets SetDBType() work the dialect out from the open connection; a value takes
    // precedence over the connection.
    QTest::addColumn<QString>("typeKey");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("identity");
    const QString atIdentity = u" SELECT @@IDENTITY AS 'NewRNo' "_qs;
    const QString lastval = u" SELECT lastval() AS NewRNo "_qs;
    QTest::newRow("SQLOLEDB") << u"Provider=SQLOLEDB;Data Source=srv;Initial Catalog=ZM"_qs << QString()
                              << u"MS_SQL"_qs << u"getDate()"_qs << u"'"_qs << atIdentity;
    // The version suffix must not matter: both spellings begin with SQLOLED, the same seven
    // characters used as a key further down.
    QTest::newRow("SQLOLEDB.1") << u"Provider=SQLOLEDB.1;Data Source=srv"_qs << QString()
                                << u"MS_SQL"_qs << u"getDate()"_qs << u"'"_qs << atIdentity;
    // For Oracle the date quote is not a character but the name of the conversion function.
    QTest::newRow("MSDAORA") << u"Provider=MSDAORA;Data Source=orcl"_qs << QString()
                             << u"ORACLE"_qs << u"SYSDATE"_qs << u"TO_DATE"_qs << atIdentity;
    // The provider decides here, although the driver in the same text names SQL Server.
    QTest::newRow("MSDASQL to SQL Server") << u"Provider=MSDASQL;Driver={SQL Server};Server=srv"_qs << QString()
                                           << u"PG_SQL"_qs << u"now()"_qs << u"'"_qs << lastval;
    // Here a Jet text opens only SQLite files.
    QTest::newRow("Jet") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb"_qs << QString()
                         << u"SQLITE"_qs << u"datetime('now','localtime')"_qs << u"'"_qs
                         << u" SELECT last_insert_rowid() AS NewRNo "_qs;
    // ACCESS is reached only through a given key in this table, since a Jet text gives SQLITE. The
    // connection behind this row is a real SQLite file.
    QTest::newRow("Access key given") << QString() << u"MICROSO"_qs << u"ACCESS"_qs << u"now()"_qs << u"#"_qs << atIdentity;
    QTest::newRow("PostgreSQL provider") << u"Provider=PostgreSQL;Data Source=h"_qs << QString()
                                         << u"PG_SQL"_qs << u"now()"_qs << u"'"_qs << lastval;
    // The word postgresql anywhere in the text, here as the driver and in lower case, outweighs
    // the SQLOLEDB provider.
    QTest::newRow("text names PostgreSQL, other provider") << u"Provider=SQLOLEDB;Data Source=h;Driver=postgresql"_qs
                                                           << QString() << u"PG_SQL"_qs << u"now()"_qs << u"'"_qs << lastval;
    // A provider that matches no known key ends up as SQL_DB, with the same date function and
    // identity query as MS_SQL.
    QTest::newRow("newer SQL Server client") << u"Provider=SQLNCLI11;Data Source=srv"_qs << QString()
                                             << u"SQL_DB"_qs << u"getDate()"_qs << u"'"_qs << atIdentity;
    QTest::newRow("SQLite store") << QString() << QString() << u"SQLITE"_qs << u"datetime('now','localtime')"_qs
                                  << u"'"_qs << u" SELECT last_insert_rowid() AS NewRNo "_qs;
    QTest::newRow("given key wins") << QString() << u"SQLOLED"_qs << u"MS_SQL"_qs << u"getDate()"_qs << u"'"_qs << atIdentity;
    // The lower-case key matches nothing, so the result is the SQL_DB fallback; the SQLite
    // connection behind it is not consulted.
    QTest::newRow("given key matched exactly") << QString() << u"sqloled"_qs << u"SQL_DB"_qs << u"getDate()"_qs
                                               << u"'"_qs << atIdentity;
}

void tst_BasAdoDb::setDBType()
{
    QFETCH(QString, text);
    QFETCH(QString, typeKey);
    QStringList trace;
    st().StoreConn = std::make_unique<DbConnection>();
    if (text.isEmpty()) {
        st().StoreConn->open(u"Provider=SQLite;Data Source="_qs + newSqliteFile());
    } else {
        // These texts name servers that do not exist for the test, so tracing has to be switched
        // on before open().
        st().StoreConn->setTrace(&trace, true);
        st().StoreConn->open(text);
    }
    // With a null connection the function takes the one in st().StoreConn, opened just above.
    SetDBType(nullptr, typeKey);
    QTEST(st().DBType, "type");
    QTEST(st().DBNowFunc, "now");
    QTEST(st().DBDateQuote, "quote");
    QTEST(st().DBIdentitySQL, "identity");
}

void tst_BasAdoDb::setDBTypeWithoutConnection()
{
    ScriptedUi ui;
    // A value set beforehand shows that the failed call leaves the dialect alone. The quote
    // checked below is likewise the one init() set.
    st().DBType = u"MS_SQL"_qs;
    SetDBType();
    QCOMPARE(st().DBType, u"MS_SQL"_qs);
    QCOMPARE(st().DBDateQuote, u"'"_qs);
    QCOMPARE(ui.boxes.size(), 1);
    QVERIFY(ui.boxes[0].text.contains(u"basADODB_SetDBType"_qs));
}

void tst_BasAdoDb::encryptRestores_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("default key") << u"Store#2024"_qs << EncryptKey();
    QTest::newRow("other key") << u"Store#2024"_qs << u"Qw9Er5"_qs;
    QTest::newRow("shorter than key") << u"ab"_qs << u"Qw9Er5"_qs;
    // Q against Q gives 0 and x against w gives 0x0F. The zero has to count as a character, or the
    // length check and the way back would fail.
    QTest::newRow("char equal to key char") << u"Qx"_qs << u"Qw9Er5"_qs;  // gives code 0, kept
}

// Scrambling is an exclusive-or with the key, so a second run with the same key restores the text.
// There is no separate decrypting function.
void tst_BasAdoDb::encryptRestores()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    const QString scrambled = Encrypt(text, key);
    QCOMPARE(scrambled.size(), text.size());
    QVERIFY(scrambled != text);
    QCOMPARE(Encrypt(scrambled, key), text);
}

void tst_BasAdoDb::encryptKeyCycles()
{
    // Each position takes the next key character, the seventh the first again.
    const QString out = Encrypt(u"AAAAAAAA"_qs, u"ABCDEF"_qs);
    // A is 0x41, so against A to F (0x41 to 0x46) it gives 0, 3, 2, 5, 4, 7, and then 0 and 3
    // again. The length is passed explicitly below because the very first code is 0.
    const char16_t expected[] = {0, 3, 2, 5, 4, 7, 0, 3};
    QCOMPARE(out, QString(reinterpret_cast<const QChar *>(expected), 8));
    QCOMPARE(Encrypt(QString(), u"ABCDEF"_qs), QString());
}

// Runs the printable ASCII characters, 0x20 to 0x7E, through the built-in key. No result may fall
// below 0x20, since control characters would not be sure to survive in the settings; the last
// check proves it with a real save and load.
void tst_BasAdoDb::defaultKeyKeepsPasswordsStorable()
{
    QString printable;
    for (char16_t c = 0x20; c < 0x7f; ++c)
        printable += QChar(c);
    const QString scrambled = Encrypt(printable, EncryptKey());
    for (const QChar c : scrambled)
        QVERIFY2(c.unicode() >= 0x20, qPrintable(QString::number(c.unicode())));
    SettingsStore::save(u"ID_KIT"_qs, u"DBPWD"_qs, u"ZM"_qs, scrambled);
    QCOMPARE(Encrypt(SettingsStore::get(u"ID_KIT"_qs, u"DBPWD"_qs, u"ZM"_qs), EncryptKey()), printable);
}

void tst_BasAdoDb::encryptKeySetting()
{
    if (ChkDevIDE())
        QSKIP("a development build opens the store from GCNT of the settings file");
    // Taken before the settings file exists, so this is the key used when no PwdKey is set.
    const QString builtIn = EncryptKey();
    QCOMPARE(builtIn.size(), 6);
    QFile ini(st().IniFile);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[PARAM]\r\nPwdKey=Qw9Er5\r\n");
    ini.close();
    // The same call now gives another key, so the setting is read again and not remembered from
    // the first call.
    QCOMPARE(EncryptKey(), u"Qw9Er5"_qs);

    // A password stored under the installation's own key is read back with it.
    ScriptedUi ui;
    const QString path = newSqliteFile();
    SettingsStore::save(u"SYS"_qs, u"ID"_qs, u"APID"_qs, u"ZM"_qs);
    SettingsStore::save(u"ID_KIT"_qs, u"ADOCntStr"_qs, u"ZM"_qs, u"Provider=SQLite;Data Source="_qs + path);
    // Scrambled with the literal key instead of through storeConnection(), so InitGCNT() only gets
    // the right password if it finds PwdKey by itself.
    SettingsStore::save(u"ID_KIT"_qs, u"DBPWD"_qs, u"ZM"_qs, Encrypt(u"Store1"_qs, u"Qw9Er5"_qs));
    QVERIFY(InitGCNT());
    QVERIFY(st().StoreConnStr.endsWith(u";Password=Store1;"_qs));
}

// Text the scrambling cannot take comes back empty, with one message box and one error record. A
// caller therefore cannot tell a refusal from an empty password by the result alone.
void tst_BasAdoDb::encryptRefusesWideCharacters()
{
    ScriptedUi ui;
    QCOMPARE(Encrypt(u"密碼"_qs, u"ABCDEF"_qs), QString());
    QCOMPARE(ui.boxes.size(), 1);
    QVERIFY(ui.boxes[0].text.contains(u"(Encrypt)"_qs));
    QCOMPARE(records(errorLog()), 1);
}

void tst_BasAdoDb::appendPassword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("server") << u"Provider=SQLOLEDB;Data Source=s;User ID=sa"_qs << u"pw"_qs
                            << u"Provider=SQLOLEDB;Data Source=s;User ID=sa;Password=pw;"_qs;
    QTest::newRow("empty password still appended") << u"Provider=SQLOLEDB;Data Source=s"_qs << QString()
                                                    << u"Provider=SQLOLEDB;Data Source=s;Password=;"_qs;
    // A Jet text takes its password under a different property name, and an empty one is still
    // written out.
    QTest::newRow("Jet, empty password") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb"_qs << QString()
                                         << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=;"_qs;
    // The provider is recognised whatever its case, and the text given keeps its own spelling.
    QTest::newRow("Jet lower case") << u"provider=microsoft.jet.oledb.4.0;data source=a.mdb"_qs << u"pw"_qs
                                    << u"provider=microsoft.jet.oledb.4.0;data source=a.mdb;Jet OLEDB:Database Password=pw;"_qs;
    // Without the quotes the semicolon would end the password, and the rest would be read as a
    // second Data Source.
    QTest::newRow("password with ; quoted") << u"Provider=SQLOLEDB;Data Source=s"_qs << u"a;Data Source=evil"_qs
                                            << u"Provider=SQLOLEDB;Data Source=s;Password=\"a;Data Source=evil\";"_qs;
    // The quote inside is doubled before the whole is wrapped, so \"x; becomes three quotes, x;
    // and a closing quote.
    QTest::newRow("password with quote and ;") << u"Provider=SQLOLEDB"_qs << u"\"x;"_qs
                                               << u"Provider=SQLOLEDB;Password=\"\"\"x;\";"_qs;
    QTest::newRow("password in braces quoted") << u"Provider=SQLOLEDB"_qs << u"{x}"_qs
                                               << u"Provider=SQLOLEDB;Password=\"{x}\";"_qs;
    // A password already in the text wins over the one given, in any letter case, and the text
    // comes back unchanged, without even a closing semicolon.
    QTest::newRow("Password= present") << u"Provider=SQLOLEDB;Password=x"_qs << u"pw"_qs << u"Provider=SQLOLEDB;Password=x"_qs;
    QTest::newRow("PASSWORD= present") << u"Provider=SQLOLEDB;PASSWORD=x"_qs << u"pw"_qs << u"Provider=SQLOLEDB;PASSWORD=x"_qs;
    QTest::newRow("Jet password present") << u"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database password=x"_qs << u"pw"_qs
                                          << u"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database password=x"_qs;
}

void tst_BasAdoDb::appendPassword()
{
    QFETCH(QString, text);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    const QString out = AppendPassword(text, password);
    QCOMPARE(out, expected);
    // Rows that already had a password come back as they went in, so there is nothing to read back
    // for them.
    if (out != text) {  // the connection reads back exactly the password given
        DbConnection conn;
        QStringList trace;
        conn.setTrace(&trace, true);
        conn.open(out);
        QCOMPARE(conn.property(out.contains(u".jet."_qs, Qt::CaseInsensitive) ? u"Jet OLEDB:Database Password"_qs
                                                                               : u"Password"_qs),
                 password);
        // Guards against a password that spills into the next property. Data Source is the second
        // entry in the rows that have one; for a text with only a provider, value(1) is an empty
        // pair and the property must be empty too.
        QCOMPARE(conn.property(u"Data Source"_qs), DbConnection::parse(text).value(1).second);
    }
}

void tst_BasAdoDb::connectAdoGivesUp()
{
    // Nothing listens on the port: four attempts with the real one-second pauses.
    const QString text = QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=zm;"
                                        "User ID=zm;Password=Sekr1t")
                             .arg(deadPort());
    std::unique_ptr<DbConnection> conn;
    QVERIFY(!ConnectADO(text, conn));
    // The connection object is handed over even after failure, only not open, so callers have to
    // look at the return value or isOpen() and not at the pointer.
    QVERIFY(conn && !conn->isOpen());
    // Four attempts make three lines, because the last failure is not followed by another try.
    QCOMPARE(retryLines(), (QStringList{u"Retry count = 1"_qs, u"Retry count = 2"_qs, u"Retry count = 3"_qs}));
    const QString err = errorLog();
    // One record stands for the whole series of attempts, not one for each.
    QCOMPARE(records(err), 1);
    QVERIFY2(err.contains(u"處理程序: (ConnectADO:"_qs + MaskConnStr(text) + u")"_qs), qPrintable(err));
    QVERIFY2(!err.contains(u"Sekr1t"_qs), qPrintable(err));
}

void tst_BasAdoDb::connectAdoServerAppears()
{
    PgServer *pg = PgServer::require();
    if (!pg)
        return;
    QVERIFY2(pg->stop(), qPrintable(pg->error()));
    QList<int> pauses;
    // Takes the place of the pause and receives the retry number. Starting the server in pause 2
    // lets the third attempt succeed, so pauses 1 and 2 are the only ones expected.
    SetConnectRetryWaitForTest([&](int retry) {
        pauses << retry;
        if (retry == 2)
            QVERIFY2(pg->start(), qPrintable(pg->error()));
    });
    std::unique_ptr<DbConnection> conn;
    const bool opened = ConnectADO(pg->connStr(), conn);
    // If pause 2 was never reached the server is still down. It is started before the first check,
    // since a failing QVERIFY leaves the function and later tests need the server.
    if (!pg->isRunning())
        pg->start();
    QVERIFY(opened);
    QCOMPARE(pauses, (QList<int>{1, 2}));
    QCOMPARE(retryLines(), (QStringList{u"Retry count = 1"_qs, u"Retry count = 2"_qs}));
    QCOMPARE(records(errorLog()), 0);
    QCOMPARE(conn->query(u"SELECT 1"_qs).value(0).toInt(), 1);
    // Each attempt waits at most nine seconds for the server.
    QVERIFY(conn->database().connectOptions().split(u';').contains(u"connect_timeout=9"_qs));
}

void tst_BasAdoDb::queriesGoOnAfterServerRestart_data()
{
    // Selects which of the connection's reading methods the read() helper below goes through.
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("queriedWhileDown");
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("query") << u"query"_qs << false << false;
    QTest::newRow("query with a parameter") << u"param"_qs << false << false;
    QTest::newRow("rows one by one") << u"each"_qs << false << false;
    QTest::newRow("queried while the server was down") << u"query"_qs << true << false;
    QTest::newRow("inside a transaction") << u"query"_qs << false << true;
}

// A load after the server restarted runs on a new session, as a save does; while the server is
// away it fails, and the next load tries again. Inside a transaction nothing is run again: the
// session's statements are lost with it.
void tst_BasAdoDb::queriesGoOnAfterServerRestart()
{
    QFETCH(QString, call);
    QFETCH(bool, queriedWhileDown);
    QFETCH(bool, inTransaction);
    PgServer *pg = PgServer::require();
    if (!pg)
        return;
    std::unique_ptr<DbConnection> conn;
    QVERIFY(ConnectADO(pg->connStr(), conn));
    // Returns 7 through the chosen method. The parameter row binds y, the others get it as a
    // literal, and since x differs from y the row always qualifies. In the row-by-row case v stays
    // 0 if no row is delivered.
    const auto read = [&]() {
        const QString sql = u"SELECT 7 AS v WHERE 'x' <> ?"_qs;
        if (call == u"param")
            return conn->queryWithParam(sql, u"y"_qs).value(0).toInt();
        const QString plain = QString(sql).replace(u"?"_qs, u"'y'"_qs);
        if (call == u"each") {
            int v = 0;
            conn->queryEach(plain, [&](const QSqlQuery &q) { v = q.value(0).toInt(); });
            return v;
        }
        return conn->query(plain).value(0).toInt();
    };
    QCOMPARE(read(), 7);
    if (inTransaction)
        conn->beginTransaction();
    QVERIFY2(pg->stop(), qPrintable(pg->error()));
    // Brings the server back if a check leaves the function while it is down; it is dismissed once
    // the regular start has worked.
    auto restart = qScopeGuard([pg] { pg->start(); });
    if (queriedWhileDown) {
        QVERIFY_THROWS_EXCEPTION(ZhqError, read());
        // The failed load must not mark the connection as closed, so that the next load can try
        // again.
        QVERIFY(conn->isOpen());
    }
    QVERIFY2(pg->start(), qPrintable(pg->error()));
    restart.dismiss();

    if (inTransaction) {
        // This must fail even though the server is running again: a silent reconnect would carry
        // on without the earlier statements of the transaction.
        QVERIFY_THROWS_EXCEPTION(ZhqError, read());
        try {
            // May throw or not, and both are accepted. What counts is that the transaction is over
            // afterwards, because only then may the reads below move to a new session.
            conn->rollback();
        } catch (const ZhqError &) {
            // The session that held the transaction is gone.
        }
    }
    QCOMPARE(read(), 7);
    QCOMPARE(read(), 7);
    QCOMPARE(records(errorLog()), 0);
}

void tst_BasAdoDb::initGcntEnds_data()
{
    QTest::addColumn<QString>("text");   // stored; the password Sekr1t is stored apart
    QTest::addColumn<bool>("networkUp");
    QTest::addColumn<QString>("shown");  // the text in the box when the network is up
    // The folder is never created, and SQLite does not create folders, so this store cannot be
    // opened.
    const QString missing = u"Provider=SQLite;Data Source="_qs + m_tmp.filePath(u"missing/store.db"_qs);
    QTest::newRow("no connection text, network up") << QString() << true << QString();
    QTest::newRow("no connection text, network down") << QString() << false << QString();
    QTest::newRow("unopenable, network up") << missing << true << missing + u";Password=****;"_qs;
    QTest::newRow("unopenable, network down") << missing << false << QString();
    // The usual dialog's ODBC form, with the password inside Extended Properties as well.
    const QString odbc = u"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=NoSuchPos;UID=sa;PWD="_qs;
    // The password occurs twice in the text that is tried, once as PWD inside the quoted value and
    // once appended at the end. Both places must be masked.
    QTest::newRow("ODBC password inside a value") << odbc + u"Sekr1t\""_qs << true
                                                  << odbc + u"****\";Password=****;"_qs;
}

void tst_BasAdoDb::initGcntEnds()
{
    if (ChkDevIDE())
        QSKIP("a development build opens the store from GCNT of the settings file");
    QFETCH(QString, text);
    QFETCH(bool, networkUp);
    QFETCH(QString, shown);
    const bool configured = !text.isEmpty();
    ScriptedUi ui;
    NetworkState::setOverrideForTest(networkUp);
    // An empty hook removes the pauses, while the three retries are still counted and logged.
    SetConnectRetryWaitForTest([](int) {});
    SettingsStore::save(u"SYS"_qs, u"ID"_qs, u"APID"_qs, u"ZM"_qs);
    if (configured)
        storeConnection(u"ZM"_qs, text, u"Sekr1t"_qs);

    bool ended = false;
    // Under the scripted UI the end of the program arrives as an exception. The flag tells that
    // apart from InitGCNT() simply returning.
    try {
        InitGCNT();
    } catch (const ProgramEnded &) {
        ended = true;
    }
    QVERIFY(ended);
    QCOMPARE(ui.endCode, 0);

    // Without a stored text the outcome is the same whether the network is up or down: one
    // critical box.
    if (!configured) {
        const QString msg = u"未設定連線字串!\r\n請系統管理人員檢查主選單系統設定"_qs;
        QCOMPARE(st().MsgBuf, msg);
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text, msg);
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Critical);
        QCOMPARE(ui.boxes[0].buttons, MsgButtons::Ok);
        QVERIFY(ui.sures.isEmpty());
        return;
    }
    // The network state changes only the message. The retries and the single error record are the
    // same in both cases.
    QCOMPARE(retryLines().size(), 3);
    QCOMPARE(records(errorLog()), 1);
    // Searches what the user saw and both log files for the plain password. The loop variable
    // hides the column of the same name, which is used again after the loop.
    for (const QString &shown : ui.shownTexts() + QStringList{errorLog(), readText(st().LogFile)})
        QVERIFY2(!shown.contains(u"Sekr1t"_qs), qPrintable(shown));
    if (networkUp) {
        const QString msg = u"連線失敗!\r\n"_qs + shown + u"\r\n"_qs;
        QCOMPARE(st().MsgBuf, msg);
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text, msg);
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Critical);
        QCOMPARE(ui.boxes[0].buttons, MsgButtons::Ok);
        QVERIFY(ui.sures.isEmpty());
    } else {
        // With the network down the message goes through the confirmation dialog instead of a
        // message box, and gives the cause in place of the connection text.
        const QString msg = u"連線失敗!\r\n[原因]網路已斷線, 請檢查集線器/路由器!!"_qs;
        QCOMPARE(st().MsgBuf, msg);
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(ui.sures.size(), 1);
        const SureArgs &s = ui.sures[0];
        QCOMPARE(s.msg, msg);
        QCOMPARE(s.title, QString());
        QCOMPARE(s.ret, u"N"_qs);
        QCOMPARE(s.okTitle, u"確定"_qs);
        QCOMPARE(s.cancelTitle, u"取消"_qs);
        QCOMPARE(s.shortSize, false);
    }
}

void tst_BasAdoDb::initGcntOpens_data()
{
    QTest::addColumn<QString>("apidArg");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("extra");       // appended to the stored text
    QTest::addColumn<QString>("password");
    // What InitGCNT() is expected to add to the stored text; empty means the text is used
    // unchanged.
    QTest::addColumn<QString>("appended");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("quote");
    QTest::newRow("SQLite, APID from SYS") << QString() << u"SQLite"_qs << QString() << u"Store1"_qs
                                           << u";Password=Store1;"_qs << u"SQLITE"_qs << u"'"_qs;
    // Settings are stored under POS only, while SYS still names ZM, so falling back to ZM would
    // find no connection text.
    QTest::newRow("APID given") << u"POS"_qs << u"SQLite"_qs << QString() << u"Pos2"_qs
                                << u";Password=Pos2;"_qs << u"SQLITE"_qs << u"'"_qs;
    QTest::newRow("Jet, empty password") << QString() << u"Microsoft.Jet.OLEDB.4.0"_qs << QString() << QString()
                                         << u";Jet OLEDB:Database Password=;"_qs << u"SQLITE"_qs << u"'"_qs;
    QTest::newRow("password already there") << QString() << u"SQLite"_qs << u";PASSWORD=x"_qs << u"Store1"_qs
                                             << QString() << u"SQLITE"_qs << u"'"_qs;
}

void tst_BasAdoDb::initGcntOpens()
{
    if (ChkDevIDE())
        QSKIP("a development build opens the store from GCNT of the settings file");
    QFETCH(QString, apidArg);
    QFETCH(QString, provider);
    QFETCH(QString, extra);
    QFETCH(QString, password);
    QFETCH(QString, appended);
    ScriptedUi ui;
    SettingsStore::save(u"SYS"_qs, u"ID"_qs, u"APID"_qs, u"ZM"_qs);
    const QString apid = apidArg.isEmpty() ? u"ZM"_qs : apidArg;
    const QString text = u"Provider="_qs + provider + u";Data Source="_qs + newSqliteFile() + extra;
    storeConnection(apid, text, password);

    QVERIFY(InitGCNT(apidArg));
    QCOMPARE(st().APID, apid);
    QCOMPARE(st().StoreConnStr, text + appended);
    QVERIFY(st().StoreConn && st().StoreConn->isOpen());
    // The connection must have been opened with the completed text, password included, not with
    // the text as stored.
    QCOMPARE(st().StoreConn->connectionString(), st().StoreConnStr);
    QTEST(st().DBType, "type");
    QTEST(st().DBDateQuote, "quote");
    QVERIFY(ui.boxes.isEmpty());
    // No retry line means that the first attempt succeeded.
    QVERIFY(retryLines().isEmpty());
}

void tst_BasAdoDb::dialectRoundTrip_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("identityDdl");
    QTest::addColumn<QString>("type");
    QTest::newRow("SQLite") << u"SQLite"_qs << u"INTEGER PRIMARY KEY AUTOINCREMENT"_qs << u"SQLITE"_qs;
    QTest::newRow("Jet text over an SQLite store") << u"Microsoft.Jet.OLEDB.4.0"_qs
                                                   << u"INTEGER PRIMARY KEY AUTOINCREMENT"_qs << u"SQLITE"_qs;
    QTest::newRow("PostgreSQL") << u"PostgreSQL"_qs << u"SERIAL PRIMARY KEY"_qs << u"PG_SQL"_qs;
}

// Takes the values SetDBType() chose through real statements: the current-time function, the
// identity query, and the quoting of text and dates. The same SQL has to work on each store; only
// the type of the key column differs.
void tst_BasAdoDb::dialectRoundTrip()
{
    if (ChkDevIDE())
        QSKIP("a development build opens the store from GCNT of the settings file");
    QFETCH(QString, provider);
    QFETCH(QString, identityDdl);
    const bool postgres = provider == u"PostgreSQL";
    ScriptedUi ui;
    QString text = u"Provider="_qs + provider + u";Data Source="_qs + newSqliteFile();
    QString password = u"Store1"_qs;
    if (postgres) {
        PgServer *pg = PgServer::require();
        if (!pg)
            return;
        // The store keeps the password apart, scrambled.
        text = QString(pg->createDatabase(u"roundtrip"_qs)).remove(u";Password=\""_qs + pg->password() + u"\""_qs);
        // Replaces the SQLite password, so that InitGCNT() has to put the server's own one back
        // into the text.
        password = pg->password();
    }
    SettingsStore::save(u"SYS"_qs, u"ID"_qs, u"APID"_qs, u"ZM"_qs);
    storeConnection(u"ZM"_qs, text, password);
    // The second argument sets the statement timeout in seconds, and the server reports it back as
    // 30s.
    QVERIFY(InitGCNT(QString(), 30));
    QTEST(st().DBType, "type");
    DbConnection &db = *st().StoreConn;
    if (postgres)
        QCOMPARE(db.query(u"SHOW statement_timeout"_qs).value(0).toString(), u"30s"_qs);

    db.execute(u"CREATE TABLE MATIO (RNo "_qs + identityDdl
               + u", MatName VARCHAR(40), WorkDate TIMESTAMP, UpdTime TIMESTAMP)"_qs);
    // A NUL in a name is dropped, not a failed statement.
    for (int i = 0; i < 2; ++i)
        db.execute(u"INSERT INTO MATIO (MatName, WorkDate, UpdTime) VALUES ("_qs + QuotStr(u" O'Brien\u0000 牛肉 "_qs) + u", "_qs
                   + QuotDate(QDate(2024, 3, 5).addDays(i)) + u", "_qs + st().DBNowFunc + u")"_qs);
    // Must run on the connection that did the inserts, since both databases keep the last key for
    // each session. Two inserts into a new table make it 2.
    Recordset id = db.query(st().DBIdentitySQL);
    QCOMPARE(id.value(u"NewRNo"_qs).toInt(), 2);
    // PostgreSQL folds the unquoted alias to lower case, so the lookup by NewRNo above works only
    // if field names ignore case.
    if (postgres)
        QCOMPARE(id.fields().value(0), u"newrno"_qs);

    // A date is written as midnight, so the literal of the date alone finds it.
    Recordset rows = db.query(u"SELECT MatName, UpdTime FROM MATIO WHERE WorkDate = "_qs + QuotDate(u"2024/03/05"_qs));
    // The two rows are dated 5 and 6 March, so just the first may match. Here QuotDate() gets
    // text, while the inserts gave it a QDate.
    QCOMPARE(rows.recordCount(), 1);
    // Besides the NUL, the outer spaces are gone, and the apostrophe has survived the quoting.
    QCOMPARE(rows.value(u"MatName"_qs).toString(), u"O'Brien 牛肉"_qs);
    // The time was written by the database's own function, so this checks that ReadDate()
    // understands the form each store returns.
    QVERIFY(ReadDate(rows.value(u"UpdTime"_qs)).has_value());
}

void tst_BasAdoDb::developmentModeIsABuildSetting()
{
#ifdef ZHQ_DEV_IDE
    QVERIFY(ChkDevIDE());
#else
    QVERIFY(!ChkDevIDE());
#endif
}

void tst_BasAdoDb::initGcntDevelopmentMode_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("opens") << true;
    QTest::newRow("unopenable") << false;
}

void tst_BasAdoDb::initGcntDevelopmentMode()
{
    if (!ChkDevIDE())
        QSKIP("only a build with -DZHQ_DEV_IDE=ON has development mode");
    QFETCH(bool, opens);
    ScriptedUi ui;
    SetConnectRetryWaitForTest([](int) {});
    const QString text = (opens ? u"Provider=SQLite;Data Source="_qs + newSqliteFile()
                                : u"Provider=SQLite;Data Source="_qs + m_tmp.filePath(u"missing/x.db"_qs))
        + u";Password=Sekr1t"_qs;
    QFile ini(st().IniFile);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // In development mode the whole text, password included, comes from this one entry, and
    // nothing is put into the settings store.
    ini.write(("[PARAM]\r\nGCNT=" + text + "\r\n").toUtf8());
    ini.close();
    if (opens) {
        QVERIFY(InitGCNT());
        QCOMPARE(st().StoreConnStr, text);  // used as it stands
        // No APID was stored or passed in, so ZM is what development mode falls back to.
        QCOMPARE(st().APID, u"ZM"_qs);
        QCOMPARE(st().DBType, u"SQLITE"_qs);
        return;
    }
    QVERIFY_THROWS_EXCEPTION(ProgramEnded, InitGCNT());
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, u"連線失敗!\r\n"_qs + MaskConnStr(text));
    // Differs from the normal start-up failure, which shows a critical icon and ends the text with
    // a line break.
    QCOMPARE(ui.boxes[0].icon, MsgIcon::None);
    QVERIFY(!ui.boxes[0].text.contains(u"Sekr1t"_qs));
}

// Runs without a GUI application object, which is enough because the message boxes are scripted.
QTEST_GUILESS_MAIN(tst_BasAdoDb)
#include "tst_basadodb.moc"
