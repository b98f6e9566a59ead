/*
 * Checks the handling of connection texts, the lists of key=value entries that name a provider, a
 * data source and a login. The tests follow a text from its split into entries, through the choice
 * of a Qt driver and the values handed to it, to the hiding of passwords in texts and in driver
 * errors. No database is opened: each test compares returned values. Quoting matters throughout,
 * since a value may hold semicolons or a whole further connection text.
 */
#include <QtTest>

#include "platform/connectiontext.h"

// Connection texts: reading, the provider table, the ODBC text and masking.
class tst_ConnectionText : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void mask_data();
    void mask();
    void odbcText_data();
    void odbcText();
    void providerTable_data();
    void providerTable();
    void passwordsLeaveErrors();
    void postgresHostAndPort();
};

void tst_ConnectionText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"Provider=SQLOLEDB;Data Source=srv;Initial Catalog=ZM"_qs << u"initial catalog"_qs << u"ZM"_qs;
    // Blanks around keys and values are dropped, and a semicolon at the end adds no entry that
    // matters.
    QTest::newRow("key case and blanks") << u" provider = SQLite ; DATA SOURCE = /x/y.db ;"_qs << u"Data Source"_qs << u"/x/y.db"_qs;
    // Within quotes, semicolons and equals signs are ordinary characters, so the value is a;b=c
    // and not just a.
    QTest::newRow("double-quoted with ;") << u"Provider=SQLite;Password=\"a;b=c\";User ID=u"_qs << u"Password"_qs << u"a;b=c"_qs;
    QTest::newRow("single-quoted, doubled quote") << u"Password='it''s';X=1"_qs << u"password"_qs << u"it's"_qs;
    // Reading has to resume after the closing quote; splitting at the inner semicolon would spoil
    // the entries that follow.
    QTest::newRow("entry after quoted value") << u"Password='a;b';User ID=u"_qs << u"User ID"_qs << u"u"_qs;
    // The test cannot tell this row from an absent key, because an empty and a null QString
    // compare equal.
    QTest::newRow("empty value") << u"Provider=SQLite;Password=;User ID=u"_qs << u"Password"_qs << QString();
    QTest::newRow("absent") << u"Provider=SQLite"_qs << u"Password"_qs << QString();
    QTest::newRow("chinese value") << u"Provider=SQLite;Data Source=/門市/資料.db"_qs << u"Data Source"_qs << u"/門市/資料.db"_qs;
    // In ODBC braces a doubled closing brace stands for one: {a;b}}c} gives a;b}c.
    QTest::newRow("ODBC braces with ; and }}") << u"DSN=pos;PWD={a;b}}c};UID=u"_qs << u"PWD"_qs << u"a;b}c"_qs;
    QTest::newRow("entry after braces") << u"DSN=pos;PWD={a;b};UID=u"_qs << u"UID"_qs << u"u"_qs;
}

void tst_ConnectionText::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QString found;
    // Takes the first matching entry in the order of the text. Both keys go through normalKey, so
    // the rows may ask for a key in another letter case.
    for (const auto &e : ConnectionText::parse(text))
        if (found.isNull() && ConnectionText::normalKey(e.key) == ConnectionText::normalKey(key))
            found = e.value;
    QCOMPARE(found, expected);
}

void tst_ConnectionText::mask_data()
{
    // The mask takes the place of the whole value, with its own quotes or braces, while the rest
    // of the text has to come back character for character. Four asterisks are written whatever
    // the password's length.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Password") << u"Provider=SQLOLEDB;Data Source=s;Password=abc;User ID=sa"_qs
                              << u"Provider=SQLOLEDB;Data Source=s;Password=****;User ID=sa"_qs;
    QTest::newRow("lower case, at end") << u"Provider=X;password=abc"_qs << u"Provider=X;password=****"_qs;
    QTest::newRow("PWD of ODBC") << u"Provider=MSDASQL;DSN=pos;PWD=abc;"_qs << u"Provider=MSDASQL;DSN=pos;PWD=****;"_qs;
    QTest::newRow("quoted with ;") << u"Provider=SQLite;Password=\"a;b\";User ID=u"_qs << u"Provider=SQLite;Password=****;User ID=u"_qs;
    // The key only has to contain the word Password, as here behind the Jet prefix.
    QTest::newRow("Jet database password") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=abc;"_qs
                                           << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=****;"_qs;
    QTest::newRow("two passwords") << u"Password=a;PWD=b"_qs << u"Password=****;PWD=****"_qs;
    QTest::newRow("none") << u"Provider=SQLite;Data Source=x.db"_qs << u"Provider=SQLite;Data Source=x.db"_qs;
    // The form the usual connection dialog writes: the ODBC text inside a quoted value.
    QTest::newRow("inside Extended Properties")
        << u"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=POS;UID=sa;PWD=S3cret!\""_qs
        << u"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=POS;UID=sa;PWD=****\""_qs;
    QTest::newRow("nested, single quotes, Password")
        << u"Provider=MSDASQL;Extended Properties='DSN=POS;Password=S3cret!;UID=sa'"_qs
        << u"Provider=MSDASQL;Extended Properties='DSN=POS;Password=****;UID=sa'"_qs;
    // The inner password ends at its closing brace. Ending it at the semicolon would leave cret!}
    // readable.
    QTest::newRow("nested braces with ;")
        << u"Provider=MSDASQL;Extended Properties=\"DSN=POS;PWD={S3;cret!}\";UID=sa"_qs
        << u"Provider=MSDASQL;Extended Properties=\"DSN=POS;PWD=****\";UID=sa"_qs;
    QTest::newRow("ODBC braces with ;") << u"DSN=pos;PWD={S3;cret!};UID=u"_qs << u"DSN=pos;PWD=****;UID=u"_qs;
    // A password the mask itself spells ("=*" in "Password=****") is masked like any other.
    QTest::newRow("password the mask spells, nested")
        << u"P='Password={=*};X=1';UID=u"_qs << u"P='Password=****;X=1';UID=u"_qs;
    QTest::newRow("key naming a password") << u"DSN=pos;ProxyPassword=S3cret!"_qs << u"DSN=pos;ProxyPassword=****"_qs;
    // Past the depth read, the value that may hold the password is masked whole.
    QTest::newRow("five texts deep")
        << u"A=\"B={C='D=\"\"E={PWD=S3cret!}}\"\"'}\""_qs << u"A=\"B={C='D=\"\"E=****\"\"'}\""_qs;
}

void tst_ConnectionText::mask()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MaskConnStr(text), expected);
}

void tst_ConnectionText::odbcText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("odbc");
    // Provider and Persist Security Info are dropped, and the entries inside Extended Properties
    // take their place as plain ODBC entries.
    QTest::newRow("Extended Properties unpacked")
        << u"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=POS;UID=sa;PWD=S3cret!\""_qs
        << u"DSN=POS;UID=sa;PWD=S3cret!"_qs;
    // The braces go when the value is read and return when it is written, so the result must carry
    // one pair and not two.
    QTest::newRow("braced value braced once") << u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=h;Database=zm"_qs
                                              << u"Driver={PostgreSQL Unicode};Server=h;Database=zm"_qs;
    QTest::newRow("braced inside Extended Properties")
        << u"Provider=MSDASQL;Extended Properties=\"Driver={PostgreSQL Unicode};Server=h;PWD={a;b}}c}\""_qs
        << u"Driver={PostgreSQL Unicode};Server=h;PWD={a;b}}c}"_qs;
    // Data Source becomes DSN, Initial Catalog DATABASE, User ID UID and Password PWD. The
    // password's quotes turn into braces, since its semicolon would otherwise end the entry.
    QTest::newRow("ADO names as ODBC's")
        << u"Provider=MSDASQL;Data Source=POS;Initial Catalog=zm;User ID=sa;Password=\"a;b\""_qs
        << u"DSN=POS;DATABASE=zm;UID=sa;PWD={a;b}"_qs;
    // The stored password is appended after the text: the one written inside stays.
    QTest::newRow("first value kept")
        << u"Provider=MSDASQL.1;Extended Properties=\"DSN=POS;UID=sa;PWD=S3cret!\";Password=;"_qs
        << u"DSN=POS;UID=sa;PWD=S3cret!"_qs;
    QTest::newRow("no provider") << u"DSN=pos;UID=u"_qs << u"DSN=pos;UID=u"_qs;
    // In Data Source a comma divides server from port, and the two become separate SERVER and PORT
    // entries.
    QTest::newRow("SQL Server") << u"Provider=SQLOLEDB;Data Source=10.0.0.5,1433;Initial Catalog=ZM;User ID=sa;Password=pw"_qs
                                << u"DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1433;DATABASE=ZM;UID=sa;PWD=pw;"
                                   "TDS_Version=7.4;ClientCharset=UTF-8"_qs;
    QTest::newRow("SQL Server, no port") << u"Provider=SQLOLEDB;Data Source=srv;User ID=sa;Password=\"a;b\""_qs
                                         << u"DRIVER={FreeTDS};SERVER=srv;UID=sa;PWD={a;b};TDS_Version=7.4;"
                                            "ClientCharset=UTF-8"_qs;
    // The part after the comma has to be digits. Copied as it stands, it would bring DRIVER and
    // DBQ entries of its own into the ODBC text.
    QTest::newRow("SQL Server, port not digits") << u"Provider=SQLOLEDB;Data Source=\"127.0.0.1,1;DRIVER={MDBTools};"
                                                    "DBQ=/x.mdb\";User ID=sa"_qs
                                                 << QString();
    QTest::newRow("SQLite") << u"Provider=SQLite;Data Source=x.db"_qs << QString();
}

// A refused text gives no ODBC text to open.
void tst_ConnectionText::odbcText()
{
    QFETCH(QString, text);
    const ConnectionText::DriverTarget target = ConnectionText::mapToDriver(text);
    // QTEST compares with the named column of the current row. A row that expects a null string
    // passes when the text is refused or when its driver takes no ODBC text, as with SQLite.
    QTEST(target.refusal ? QString() : target.odbcText, "odbc");
}

// Every row of the provider table, matched without regard to case, at the start of the
// Provider entry (PostgreSQL anywhere in it), the first matching row deciding.
void tst_ConnectionText::providerTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("refusal");  // 0: none
    QTest::newRow("SQLite") << u"Provider=SQLite;Data Source=/a/x.db"_qs << u"SQLite"_qs << u"QSQLITE"_qs << 0;
    // Matching ignores letter case, but the provider is reported as written, here in small
    // letters.
    QTest::newRow("sqlite, lower case") << u"provider=sqlite;data source=/a/x.db"_qs << u"sqlite"_qs << u"QSQLITE"_qs
                                        << 0;
    QTest::newRow("PostgreSQL") << u"Provider=PostgreSQL;Data Source=h"_qs << u"PostgreSQL"_qs << u"QPSQL"_qs << 0;
    QTest::newRow("PostgreSQL named later") << u"Provider=PGNP.PostgreSQL.1;Data Source=h"_qs
                                            << u"PGNP.PostgreSQL.1"_qs << u"QPSQL"_qs << 0;
    QTest::newRow("Jet") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/x.db"_qs
                         << u"Microsoft.Jet.OLEDB.4.0"_qs << u"QSQLITE"_qs << 0;
    QTest::newRow("ACE") << u"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/a/x.db"_qs
                         << u"Microsoft.ACE.OLEDB.12.0"_qs << u"QSQLITE"_qs << 0;
    QTest::newRow("MSDASQL.1") << u"Provider=MSDASQL.1;DSN=pos"_qs << u"MSDASQL.1"_qs << u"QODBC"_qs << 0;
    // Without a Provider entry, or with an empty one, the text is taken as ODBC and the provider
    // reported as MSDASQL.
    QTest::newRow("no provider") << u"DSN=pos"_qs << u"MSDASQL"_qs << u"QODBC"_qs << 0;
    QTest::newRow("empty provider") << u"Provider=;DSN=pos"_qs << u"MSDASQL"_qs << u"QODBC"_qs << 0;
    QTest::newRow("SQLOLEDB") << u"Provider=SQLOLEDB;Data Source=srv"_qs << u"SQLOLEDB"_qs << u"QODBC"_qs << 0;
    // A match at the start is enough, so version endings such as the 11 here need no row of their
    // own in the table.
    QTest::newRow("SQLNCLI11") << u"Provider=SQLNCLI11;Data Source=srv"_qs << u"SQLNCLI11"_qs << u"QODBC"_qs << 0;
    QTest::newRow("MSOLEDBSQL") << u"Provider=MSOLEDBSQL;Data Source=srv"_qs << u"MSOLEDBSQL"_qs << u"QODBC"_qs << 0;
    // A provider without a driver is refused with number 3706 and an empty driver name, whether it
    // is a known one like this or an unknown one.
    QTest::newRow("MSDAORA") << u"Provider=MSDAORA.1;Data Source=orcl"_qs << u"MSDAORA.1"_qs << QString() << 3706;
    QTest::newRow("unknown") << u"Provider=Foo.Bar"_qs << u"Foo.Bar"_qs << QString() << 3706;
    QTest::newRow("SQLite not at the start") << u"Provider=My.SQLite"_qs << u"My.SQLite"_qs << QString() << 3706;
}

void tst_ConnectionText::providerTable()
{
    QFETCH(QString, text);
    QFETCH(QString, driver);
    QFETCH(int, refusal);
    const ConnectionText::DriverTarget target = ConnectionText::mapToDriver(text);
    QTEST(target.provider, "provider");
    QCOMPARE(target.driver, driver);
    // The refusal is set only for refused texts, so it is tested before its number is read; 0
    // stands for none.
    QCOMPARE(target.refusal ? target.refusal->number() : 0, refusal);
    if (refusal)
        QVERIFY2(target.refusal->description().contains(target.provider), qPrintable(target.refusal->description()));
    // The Jet and ACE providers also end at the SQLite driver, with Data Source taken as the file
    // path.
    if (driver == u"QSQLITE")
        QCOMPARE(target.sqlitePath, u"/a/x.db"_qs);
    // Every SQL Server provider goes through FreeTDS; MSDASQL hands the rest on as it is.
    const QString freeTds = u"DRIVER={FreeTDS};SERVER=srv;UID=;PWD=;TDS_Version=7.4;ClientCharset=UTF-8"_qs;
    if (target.provider.startsWith(u"SQLOLEDB"_qs) || target.provider.startsWith(u"SQLNCLI"_qs)
        || target.provider.startsWith(u"MSOLEDBSQL"_qs))
        QCOMPARE(target.odbcText, freeTds);
    else if (driver == u"QODBC")
        QCOMPARE(target.odbcText, u"DSN=pos"_qs);
    else
        QCOMPARE(target.odbcText, QString());
}

// A driver's error text that echoes a password, also one from inside a nested text.
void tst_ConnectionText::passwordsLeaveErrors()
{
    // Holds two passwords, one inside the nested text and a two-letter one outside. Both are
    // looked for in the error, but only the longer is replaced.
    const QString text = u"Provider=MSDASQL;Extended Properties=\"DSN=POS;PWD=S3cret!\";Password=ab"_qs;
    // Only the description is rewritten; the error number has to pass through unchanged for
    // callers that decide by it.
    const ZhqError err = ConnectionText::withoutPasswords(ZhqError(7, u"login S3cret! refused, ab"_qs), text);
    QCOMPARE(err.number(), 7);
    QCOMPARE(err.description(), u"login **** refused, ab"_qs);  // two characters would tell nothing
}

// What libpq is given: host and port from Data Source, a Port entry winning; an address in
// brackets keeps its colons.
void tst_ConnectionText::postgresHostAndPort()
{
    const auto pg = ConnectionText::mapToDriver(u"Provider=PostgreSQL;Data Source=db.local:6543;Initial Catalog=zm;"
                                                "User ID=u;Password=p"_qs);
    QCOMPARE(pg.host, u"db.local"_qs);
    QCOMPARE(pg.port, 6543);
    QCOMPARE(pg.database, u"zm"_qs);
    QCOMPARE(pg.user, u"u"_qs);
    QCOMPARE(pg.password, u"p"_qs);
    // Data Source gives port 1 and the Port entry gives 2, so the result shows which one wins.
    QCOMPARE(ConnectionText::mapToDriver(u"Provider=PostgreSQL;Data Source=h:1;Port=2"_qs).port, 2);
    const auto v6 = ConnectionText::mapToDriver(u"Provider=PostgreSQL;Data Source=[::1]"_qs);
    QCOMPARE(v6.host, u"[::1]"_qs);
    // The colons within the brackets do not start a port, and -1 means that none was given.
    QCOMPARE(v6.port, -1);
}

QTEST_GUILESS_MAIN(tst_ConnectionText)
#include "tst_connectiontext.moc"
