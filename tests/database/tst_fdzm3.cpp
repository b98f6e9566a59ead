/*
 * Runs the start-up step InitZM3 against a prepared store database, settings file and fake serial
 * port, and checks what it repairs, reads, reports and upgrades. Nearly every case has the same
 * shape: openStore() sets up a state in which the step stays silent, the case alters a few
 * parameters, settings or tables, InitZM3() runs, and the database, station state, log file or
 * recorded dialogs are compared. openStore() has to come first, because it installs the connection
 * that param() uses and deletes the settings file that setting() writes to. Data-driven cases
 * repeat this for every row, so no row depends on what an earlier one left behind.
 */
#include <QDate>
#include <QFile>
#include <QTest>

#include "database/basadodb.h"
#include "database/fdzm3.h"
#include "platform/codepage.h"
#include "platform/comport.h"
#include "platform/dbconnection.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "platform/settingsstore.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>


namespace {

// A pseudo-terminal standing in for the customer display's serial port, reachable as dir/<name>,
// preset to 19200 baud so that a reset shows.
class FakePort
{
public:
    // If openpty fails, both descriptors stay -1 and no link is made; baud() then returns -1, so a
    // comparison with a real speed fails instead of passing by chance.
    FakePort(const QString &dir, const QString &name)
    {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
            return;
        // The current attributes are read first so that only the speed changes when they are
        // written back.
        termios t{};
        ::tcgetattr(m_slave, &t);
        ::cfsetspeed(&t, B19200);
        ::tcsetattr(m_slave, TCSANOW, &t);
        // The name is the one a case stores as CDport, and the directory is the one initTestCase()
        // exports in ZHQ_COMPORT_DIR.
        m_link = dir + '/' + name;
        QFile::link(QString::fromLocal8Bit(::ttyname(m_slave)), m_link);
    }
    ~FakePort()
    {
        // QFile::link does not replace an existing link, so the old one must go before the next
        // data row creates its own COM2.
        QFile::remove(m_link);
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    // Line settings belong to the terminal, not to a descriptor, so a speed set by whoever opened
    // the port through the link is visible here. Speeds outside the three the cases expect come
    // back as -1.
    int baud() const
    {
        termios t{};
        ::tcgetattr(m_slave, &t);
        switch (::cfgetospeed(&t)) {
        case B2400: return 2400;
        case B9600: return 9600;
        case B19200: return 19200;
        default: return -1;
        }
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_link;
};

// A file that cannot be opened reads as empty text, which lets customerDisplay() treat a log that
// was never created like an empty one.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? CodePage::fromFile(f.readAll()) : QString();
}

// Writes to the same ZM3 settings file that openStore() deletes, so a call made before openStore()
// is lost.
void setting(const QString &section, const QString &key, const QString &value)
{
    SettingsStore::save("ZM3", section, key, value);
}

} // namespace

class TstFdZm3 : public QObject
{
    Q_OBJECT
    StationFixture m_fixture;
    // Declared after m_fixture and therefore destroyed before it.
    StoreDb m_store;

    // Looked up on every call, because each openStore() installs a connection anew; it must not be
    // used before the first one.
    DbConnection &conn() { return *st().StoreConn; }

    // A store database with the tables the step reads, a valid business date and a store id, so
    // that a run shows nothing unless a case changes something.
    DbConnection &openStore(const QString &backend = "sqlite")
    {
        // The reset precedes everything else so that the connection, station values and settings
        // below belong to the new case alone.
        resetProcessState();
        // The expected logo path in storeIdAndLogo_data() is built on this folder.
        ProcessInfo::setProgramFolderForTest("/opt/zm35/P");
        DbConnection &c = m_store.open(backend);
        // CustName is what StoreID falls back to when the parameter is missing or empty, so it
        // differs from S001 to make the fallback visible.
        st().CustName = "台北店";
        st().LogoFile = "default.bmp";
        // Without this, an InvE, CDtype or CDport from the previous row would still be in force.
        QFile::remove(SettingsStore::filePath("ZM3"));
        setting("SYS", "POSID", "WS07");
        // param() goes through st().StoreConn, so these rows can be written only after the store
        // is open.
        param("OPDATE", "2024/03/05");
        param("StoreID", "S001");
        return c;
    }

    // A parameter row; a null value removes the row.
    void param(const QString &name, const QVariant &value)
    {
        // Deleting first keeps one row per name, whether or not openStore() has already written a
        // default.
        conn().execute("DELETE FROM xxPARAM WHERE ParamID = '" + name + "'");
        // QVariant("") is not null, so it leaves a row with an empty value, while QVariant()
        // leaves no row. The data tables use both to tell the two situations apart.
        if (!value.isNull())
            conn().execute("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('" + name + "', '"
                           + value.toString() + "')");
    }

    // The counterpart of param(): a missing row gives a null QVariant and a present one gives its
    // text, so the result compares directly with the values in the data tables.
    QVariant paramRow(const QString &name)
    {
        Recordset rs = conn().query("SELECT ParamValue FROM xxPARAM WHERE ParamID = '" + name + "'");
        return rs.eof() ? QVariant() : QVariant(rs.value(0).toString());
    }

    // A missing table also gives false, since any failure of the query counts as no column.
    bool hasColumn(const QString &table, const QString &column)
    {
        try {
            // The condition is never true, so no rows are fetched and only the validity of the
            // names decides the outcome.
            conn().query("SELECT " + column + " FROM " + table + " WHERE 1 <> 1");
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

private slots:
    // The store connection must close while Qt SQL still stands, not among the static destructors.
    void cleanupTestCase() { resetProcessState(); }

    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        QDir(m_fixture.path()).mkpath("config");
        QDir(m_fixture.path()).mkpath("ports");
        // Set once for the whole run; the directory stays and only the links inside it come and go
        // with each FakePort.
        qputenv("ZHQ_COMPORT_DIR", m_fixture.filePath("ports").toLocal8Bit());
    }

    // The baseline for all other cases: with the defaults of openStore() there is no dialog, no
    // error file and no altered value, so whatever shows up elsewhere comes from the change that
    // case made.
    void quietStart()
    {
        openStore();
        ScriptedUi ui;
        InitZM3();
        QVERIFY(ui.shownTexts().isEmpty());
        QCOMPARE(paramRow("OPDATE").toString(), QString("2024/03/05"));
        QCOMPARE(st().StoreID, QString("S001"));
        QCOMPARE(st().LogoFile, QString("default.bmp"));
        QVERIFY(!QFile::exists(st().ErrFile));
    }

    void storeIdAndLogo_data()
    {
        QTest::addColumn<QVariant>("storeId");
        QTest::addColumn<QVariant>("logo");
        QTest::addColumn<QString>("expectedStoreId");
        QTest::addColumn<QString>("expectedLogo");
        // The null value removes the S001 row that openStore() wrote, which brings in CustName.
        QTest::newRow("no StoreID row") << QVariant() << QVariant() << "台北店" << "default.bmp";
        QTest::newRow("empty StoreID") << QVariant("") << QVariant("") << "台北店" << "default.bmp";
        // The path is compared as plain text, so the ".." is expected to stay: "/opt/zm35/P" +
        // "/../DAT/" + "logo.bmp".
        QTest::newRow("both set") << QVariant("S009") << QVariant("logo.bmp") << "S009"
                                  << "/opt/zm35/P/../DAT/logo.bmp";
    }
    void storeIdAndLogo()
    {
        QFETCH(QVariant, storeId);
        QFETCH(QVariant, logo);
        QFETCH(QString, expectedStoreId);
        QFETCH(QString, expectedLogo);
        openStore();
        ScriptedUi ui;
        param("StoreID", storeId);
        param("LogoFile", logo);
        InitZM3();
        QCOMPARE(st().StoreID, expectedStoreId);
        QCOMPARE(st().LogoFile, expectedLogo);
    }

    void businessDate_data()
    {
        QTest::addColumn<QVariant>("opdate");
        QTest::addColumn<bool>("repaired");
        QTest::newRow("missing") << QVariant() << true;
        QTest::newRow("empty") << QVariant("") << true;
        QTest::newRow("not a date") << QVariant("abc") << true;
        // Well formed, but February 2024 has only 29 days, so checking the pattern alone would let
        // it through.
        QTest::newRow("impossible date") << QVariant("2024/02/30") << true;
        QTest::newRow("valid") << QVariant("2023/12/31") << false;
        // Dashes are accepted as they stand; the row must not be rewritten with slashes.
        QTest::newRow("valid with dashes") << QVariant("2023-12-31") << false;
    }
    void businessDate()
    {
        QFETCH(QVariant, opdate);
        QFETCH(bool, repaired);
        openStore();
        ScriptedUi ui;
        param("OPDATE", opdate);
        InitZM3();
        if (!repaired) {
            // A valid date has to keep its exact text, not merely the same day.
            QCOMPARE(paramRow("OPDATE"), opdate);
            QVERIFY(ui.boxes.isEmpty());
            return;
        }
        const QString today = QDate::currentDate().toString("yyyy/MM/dd");
        QCOMPARE(paramRow("OPDATE").toString(), today);
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text, "營業日期設定錯誤\r\n重設為: " + today);
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Exclamation);
        QCOMPARE(ui.boxes[0].buttons, MsgButtons::Ok);
        QCOMPARE(ui.boxes[0].title, kProgramTitle);
    }

    // A Jet connection text over an SQLite store: the repair is written, not only announced.
    void businessDateRepairedOverJetText()
    {
        openStore("jet");
        ScriptedUi ui;
        param("OPDATE", "");
        InitZM3();
        const QString today = QDate::currentDate().toString("yyyy/MM/dd");
        QCOMPARE(paramRow("OPDATE").toString(), today);
        QCOMPARE(ui.shownTexts(), QStringList{"營業日期設定錯誤\r\n重設為: " + today});
    }

    // A DT or Y in InvE, in either letter case for Y, forces UseInvE to Y; an empty InvE or N
    // leaves the parameter as it is.
    void invoiceInStep_data()
    {
        QTest::addColumn<QString>("invE");
        QTest::addColumn<QVariant>("useInvE");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("DT, UseInvE N") << "DT" << QVariant("N") << QVariant("Y");
        // With no UseInvE row to update, one has to be inserted.
        QTest::newRow("y, no row") << "y" << QVariant() << QVariant("Y");
        // A small y already counts as set, so the row keeps its letter case instead of becoming Y.
        QTest::newRow("Y, already y") << "Y" << QVariant("y") << QVariant("y");
        QTest::newRow("empty InvE") << "" << QVariant("N") << QVariant("N");
        // The null expectation means that no row may be created, not even one holding N.
        QTest::newRow("empty InvE, no row") << "" << QVariant() << QVariant();
        QTest::newRow("N") << "N" << QVariant() << QVariant();
    }
    void invoiceInStep()
    {
        QFETCH(QString, invE);
        QFETCH(QVariant, useInvE);
        QFETCH(QVariant, expected);
        openStore();
        ScriptedUi ui;
        setting("SYS", "InvE", invE);
        param("UseInvE", useInvE);
        InitZM3();
        QCOMPARE(paramRow("UseInvE"), expected);
        QVERIFY(ui.boxes.isEmpty());
    }

    // FakePort starts at 19200, so that value means the port was left alone; 2400 is the speed for
    // LED8N and 9600 the one for other serial types.
    void customerDisplay_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("baud");      // of the pseudo-terminal named COM2 afterwards
        QTest::addColumn<QString>("logLine");
        QTest::newRow("LED8N on COM2") << "LED8N" << "COM2" << 2400 << "";
        QTest::newRow("blanks trimmed") << " LED8N " << " COM2 " << 2400 << "";
        QTest::newRow("other type") << "VFD" << "COM2" << 9600 << "";
        QTest::newRow("SCREEN") << "SCREEN" << "COM2" << 19200 << "";
        // Nothing is logged here, unlike for COM7 below, so a name in small letters is passed over
        // rather than tried and failed.
        QTest::newRow("small letters") << "LED8N" << "com2" << 19200 << "";
        QTest::newRow("no type") << "" << "COM2" << 19200 << "";
        QTest::newRow("no port") << "LED8N" << "" << 19200 << "";
        // No link named COM7 exists, so opening fails and is logged without a dialog, while COM2
        // keeps its preset speed.
        QTest::newRow("port missing") << "LED8N" << "COM7" << 19200 << "CD連接埠:COM7無法開啟";
    }
    void customerDisplay()
    {
        QFETCH(QString, type);
        QFETCH(QString, port);
        QFETCH(int, baud);
        QFETCH(QString, logLine);
        openStore();
        ScriptedUi ui;
        // Must exist before InitZM3() runs and live until baud() has been read.
        FakePort com2(m_fixture.filePath("ports"), "COM2");
        setting("CD", "CDtype", type);
        setting("CD", "CDport", port);
        InitZM3();
        QCOMPARE(com2.baud(), baud);
        const QString log = readText(st().LogFile);
        // Only the end of the log line is compared; whatever precedes the arrow is left open.
        if (logLine.isEmpty())
            QVERIFY2(log.isEmpty(), qPrintable(log));
        else
            QVERIFY2(log.endsWith(" => " + logLine + "\r\n"), qPrintable(log));
        QVERIFY(ui.boxes.isEmpty());
    }

    void posId_data()
    {
        QTest::addColumn<QString>("posId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "WS01";
        QTest::newRow("set") << "WS07" << "WS07";
    }
    void posId()
    {
        QFETCH(QString, posId);
        QFETCH(QString, expected);
        openStore();
        ScriptedUi ui;
        setting("SYS", "POSID", posId);
        InitZM3();
        // Read back from the settings store, so the default WS01 must have been saved and not just
        // used in memory.
        QCOMPARE(SettingsStore::get("ZM3", "SYS", "POSID"), expected);
    }

    void paymentChecks_data()
    {
        QTest::addColumn<QVariant>("cardCode");    // null: no 悠遊卡 row
        QTest::addColumn<QVariant>("natec");
        QTest::addColumn<QStringList>("messages");
        const QString pay = "悠遊卡付款別設定錯誤!\r\n需設為1/2/3/4(主要付款別)";
        const QString natec = "UseNatecCard參數已不再支援!";
        // Codes 5 and 4 lie on either side of the upper limit of the accepted range 1 to 4.
        QTest::newRow("code 5") << QVariant("5") << QVariant() << QStringList{pay};
        QTest::newRow("code 4") << QVariant("4") << QVariant() << QStringList{};
        QTest::newRow("empty code") << QVariant("") << QVariant() << QStringList{};
        QTest::newRow("no row") << QVariant() << QVariant("N") << QStringList{};
        QTest::newRow("FLM in small letters") << QVariant() << QVariant("flm") << QStringList{natec};
        QTest::newRow("both, in order") << QVariant("9") << QVariant("FLM") << QStringList{pay, natec};
    }
    void paymentChecks()
    {
        QFETCH(QVariant, cardCode);
        QFETCH(QVariant, natec);
        QFETCH(QStringList, messages);
        openStore();
        ScriptedUi ui;
        // Another payment type with a code above 4 shows that only the 悠遊卡 row is judged;
        // otherwise the rows expecting no message would fail.
        conn().execute("INSERT INTO xxCode VALUES ('PayType', '7', '信用卡')");
        if (!cardCode.isNull())
            conn().execute("INSERT INTO xxCode VALUES ('PayType', '" + cardCode.toString() + "', '悠遊卡')");
        param("UseNatecCard", natec);
        InitZM3();
        QStringList shown;
        // These warnings arrive as confirmation dialogs, recorded in ui.sures and not in ui.boxes,
        // so their remaining arguments are checked here too.
        for (const SureArgs &a : ui.sures) {
            shown << a.msg;
            QVERIFY(a.title.isEmpty());
            QCOMPARE(a.ret, QString("N"));
            QCOMPARE(a.okTitle, QString("確定"));
            QCOMPARE(a.cancelTitle, QString("取消"));
            QVERIFY(!a.shortSize);
        }
        // List comparison respects order, so the payment message must come before the Natec one.
        QCOMPARE(shown, messages);
        QVERIFY(ui.boxes.isEmpty());
    }

    // A failure before the upgrades is reported and ends the step; what ran before stays done.
    void failureEndsTheStep()
    {
        openStore();
        ScriptedUi ui;
        param("StoreID", "S002");
        param("UseNatecCard", "FLM");
        // The payment check needs this table. StoreID is read before that point and takes effect;
        // the FLM warning and the new column come after it and must not appear.
        conn().execute("DROP TABLE xxCode");
        InitZM3();
        QCOMPARE(st().StoreID, QString("S002"));
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.startsWith("處理程序: (fdZM3_InitZM3)"));
        QVERIFY(ui.sures.isEmpty());
        QVERIFY(!hasColumn("vippointi", "oldvipno"));
    }

    void schemaUpgrades_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << "sqlite";
        QTest::newRow("PostgreSQL") << "pg";
    }
    void schemaUpgrades()
    {
        QFETCH(QString, backend);
        if (backend == "pg")
            REQUIRE_PG();
        openStore(backend);
        ScriptedUi ui;
        // A row present before the upgrade shows that adding the column keeps existing data.
        conn().execute("INSERT INTO vippointi (VIPNo, Points) VALUES ('V1', 3)");
        InitZM3();
        QVERIFY(hasColumn("vippointi", "oldvipno"));
        QCOMPARE(conn().query("SELECT VIPNo FROM vippointi").value(0).toString(), QString("V1"));
        // Checked on PostgreSQL only, because SQLite does not enforce declared text lengths.
        if (backend == "pg") {
            const Recordset rs = conn().query("SELECT character_maximum_length FROM information_schema.columns"
                                              " WHERE table_name = 'matlist' AND column_name = 'mattype'");
            QCOMPARE(rs.value(0).toInt(), 20);
        }

        // The next start finds the column and changes nothing.
        QStringList trace;
        // The second run uses the same database without another openStore(), so it meets the
        // tables as the first run left them.
        conn().setTrace(&trace);
        InitZM3();
        // Detached before the checks so that later queries do not add to the list.
        conn().setTrace(nullptr);
        QVERIFY(trace.filter("ADD", Qt::CaseInsensitive).isEmpty());
        // Proves that the column was looked for; without this, a step that skipped the upgrade
        // entirely would also pass the check above.
        QVERIFY(!trace.filter("Select oldvipno from vippointi ").isEmpty());
        QVERIFY(ui.shownTexts().isEmpty());
        QVERIFY(!QFile::exists(st().ErrFile));
    }

    // Without vippointi the step must not even probe for oldvipno, and the missing table is not an
    // error to report.
    void noMemberTable()
    {
        openStore();
        ScriptedUi ui;
        conn().execute("DROP TABLE vippointi");
        QStringList trace;
        conn().setTrace(&trace);
        InitZM3();
        conn().setTrace(nullptr);
        QVERIFY(trace.filter("oldvipno", Qt::CaseInsensitive).isEmpty());
        QVERIFY(ui.shownTexts().isEmpty());
    }

    // PostgreSQL finds parameters and the code list whatever the letter case of their names.
    void postgresNamesInAnyCase()
    {
        REQUIRE_PG();
        openStore("pg");
        ScriptedUi ui;
        // The row in the usual spelling goes first, so S-PG can only come from the one in small
        // letters.
        param("StoreID", QVariant());
        param("storeid", "S-PG");
        // Code 5 is out of range, so the single warning proves that the row was found under
        // PAYTYPE.
        conn().execute("INSERT INTO xxCode VALUES ('PAYTYPE', '5', '悠遊卡')");
        InitZM3();
        QCOMPARE(st().StoreID, QString("S-PG"));
        QCOMPARE(ui.sures.size(), 1);
    }
};

// The class is defined in this .cpp file, so the moc code for Q_OBJECT has to be included after
// it.
QTEST_GUILESS_MAIN(TstFdZm3)
#include "tst_fdzm3.moc"
