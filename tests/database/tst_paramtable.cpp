/*
 * Checks reading and writing single parameters in table xxPARAM through getParamValue and
 * SetParamValue, on SQLite and PostgreSQL. openStore resets the process, opens a store and adds
 * the rows the cases work on. The two functions take no connection argument and rely on
 * process-wide state, so a store must be opened first; noConnection checks what happens otherwise.
 * The failure cases fix a difference between the two: a failed read is logged silently, a failed
 * write shows a box.
 */
#include <QFile>
#include <QTest>

#include "database/basadodb.h"
#include "database/paramtable.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/storedb.h"


class TstParamTable : public QObject
{
    Q_OBJECT
    StoreDb m_store;

    // The reset comes before the open so that nothing from the previous case reaches the new
    // store. The rows cover an ordinary value, an empty one, a NULL and a lower-case name. Callers
    // do not own the returned connection; they use it to look at the table directly.
    DbConnection &openStore(const QString &backend)
    {
        resetProcessState();
        DbConnection &conn = m_store.open(backend);
        conn.execute("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('StoreID', 'S001')");
        conn.execute("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('Empty', '')");
        conn.execute("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('Null', NULL)");
        conn.execute("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('lowercase', 'low')");
        return conn;
    }

    // Decodes the file's bytes, so that its Chinese text can be compared with string literals. A
    // file that cannot be opened gives an empty string.
    static QString errorLog()
    {
        QFile f(st().ErrFile);
        return f.open(QIODevice::ReadOnly) ? CodePage::fromFile(f.readAll()) : QString();
    }

private slots:
    // The store connection must close while Qt SQL still stands, not among the static destructors.
    void cleanupTestCase() { resetProcessState(); }

    void get_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value"); // the out-argument starts as "before"
        for (const QString backend : {"sqlite", "pg"}) {
            const QByteArray tag = backend.toLatin1() + ": ";
            QTest::newRow(tag + "value") << backend << "StoreID" << true << "S001";
            // A row without a usable value reports false, yet still clears the out-argument; a
            // missing row reports false and leaves it alone.
            QTest::newRow(tag + "empty value") << backend << "Empty" << false << "";
            QTest::newRow(tag + "null value") << backend << "Null" << false << "";
            QTest::newRow(tag + "missing row keeps") << backend << "Nothing" << false << "before";
            // Pasted unescaped into a WHERE clause, this name would match every row. Not being
            // found shows that the quotes stay part of the name.
            QTest::newRow(tag + "quote in name") << backend << "x' OR '1'='1" << false << "before";
        }
        // PostgreSQL compares upper-cased names; elsewhere the database's own comparison decides.
        QTest::newRow("pg: other case") << "pg" << "LOWERCASE" << true << "low";
        QTest::newRow("pg: other case 2") << "pg" << "storeid" << true << "S001";
        QTest::newRow("sqlite: other case") << "sqlite" << "LOWERCASE" << false << "before";
    }
    void get()
    {
        QFETCH(QString, backend);
        QFETCH(QString, name);
        QFETCH(bool, found);
        QFETCH(QString, value);
        // Checked before the store is opened, since just these rows need a PostgreSQL server.
        if (backend == "pg")
            REQUIRE_PG();
        openStore(backend);
        // A recognisable start value tells an untouched argument from one that was emptied.
        QString out = "before";
        QCOMPARE(getParamValue(name, out), found);
        QCOMPARE(out, value);
    }

    void set_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << "sqlite";
        QTest::newRow("PostgreSQL") << "pg";
    }
    void set()
    {
        QFETCH(QString, backend);
        if (backend == "pg")
            REQUIRE_PG();
        DbConnection &conn = openStore(backend);
        ScriptedUi ui;

        // StoreID already exists, so this takes the update path, which must stamp UpdDate. The
        // quote in the value has to survive the round trip.
        QVERIFY(SetParamValue("StoreID", "S'02"));
        Recordset rs = conn.query("SELECT ParamValue, UpdDate FROM xxPARAM WHERE ParamID = 'StoreID'");
        QCOMPARE(rs.value(0).toString(), QString("S'02"));
        QVERIFY(!rs.value(1).isNull());

        // OPDATE is not among the rows openStore adds, so this must insert exactly one row, with
        // FileDate filled.
        QVERIFY(SetParamValue("OPDATE", "2024/03/05"));
        rs = conn.query("SELECT ParamValue, FileDate FROM xxPARAM WHERE ParamID = 'OPDATE'");
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.value(0).toString(), QString("2024/03/05"));
        QVERIFY(!rs.value(1).isNull());

        QString out;
        QVERIFY(getParamValue("OPDATE", out));
        QCOMPARE(out, QString("2024/03/05"));
        QVERIFY(ui.boxes.isEmpty());
    }

    void failures()
    {
        DbConnection &conn = openStore("sqlite");
        ScriptedUi ui;
        // With the table gone, the statements of both functions fail while the connection itself
        // stays open.
        conn.execute("DROP TABLE xxPARAM");

        QString out = "before";
        QVERIFY(!getParamValue("StoreID", out));
        QCOMPARE(out, QString("before"));
        QVERIFY(ui.boxes.isEmpty()); // silent
        QVERIFY(errorLog().contains("處理程序: (getParamValue)"));

        QVERIFY(!SetParamValue("StoreID", "S002"));
        // The single box belongs to the write, as the failed read before it added none.
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.startsWith("處理程序: (SetParamValue)"));
    }

    void noConnection()
    {
        resetProcessState();
        // openStore is not called here, so the error file has to be pointed into the store's
        // folder by hand.
        st().ErrFile = m_store.filePath("ZHQ701.ERR");
        ScriptedUi ui;
        QString out;
        QVERIFY(!getParamValue("StoreID", out));
        QVERIFY(!SetParamValue("StoreID", "S002"));
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text, ErrText("SetParamValue", ErrNo::ObjectNotSet, "沒有設定物件變數: 資料庫連線不存在"));
    }
};

QTEST_GUILESS_MAIN(TstParamTable)
#include "tst_paramtable.moc"
