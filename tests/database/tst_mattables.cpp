/*
 * Checks ADD_MATIO and ADD_MATORDER, which turn a record into an INSERT, run it and read the new
 * row's number back into RNo, together with the DbTransaction guard that can undo such inserts.
 * Cases open a store with openStore(), fill a record, call the builder and then compare the traced
 * SQL, the stored row or the error output. Cases that depend on the database run on both SQLite
 * and PostgreSQL through the shared backends() table. A builder reports failure by returning
 * false, so undoing a row that is already in is left to the guard around the call.
 */
#include <QFile>
#include <QTest>

#include "database/basadodb.h"
#include "database/dbtransaction.h"
#include "database/fdmattables.h"
#include "database/sqltext.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/storedb.h"


namespace {

// A complete movement in which only the name varies, so that a case can recognise its row by
// MatName and override just the fields it is about.
MatIORecord movement(const QString &name)
{
    MatIORecord r;
    r.OPDate = "2024/03/05";
    r.MatIONo = "20240305";
    r.MatNo = "A01";
    r.MatName = name;
    // Quantities are given as text on purpose: the builder has to turn them into unquoted numbers
    // in the statement.
    r.InQty = "12";
    r.SInQty = "1.5";
    r.SOutQty = "-3";
    r.ScrapQty = "0";
    r.Remark = "note";
    r.StoreID = kRowStoreID;
    return r;
}

// A missing error file reads as empty text, so a check for an entry fails normally when nothing
// was logged.
QString errorLog()
{
    QFile f(st().ErrFile);
    return f.open(QIODevice::ReadOnly) ? CodePage::fromFile(f.readAll()) : QString();
}

} // namespace

class TstMatTables : public QObject
{
    Q_OBJECT
    StoreDb m_store;

    // A fresh store database of the backend, installed as the store connection.
    DbConnection &openStore(const QString &backend)
    {
        // Station state changed by one case, such as DBIdentitySQL in identityFailure(), must not
        // reach the next.
        resetProcessState();
        return m_store.open(backend);
    }

    // Shared by the _data slots. It stays outside the slots section, since Qt Test would otherwise
    // run it as a case of its own.
    static void backends()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << "sqlite";
        QTest::newRow("PostgreSQL") << "pg";
    }

    static bool needsServer(const QString &backend)
    {
        return backend == "pg";
    }

private slots:
    // The store connection must close while Qt SQL still stands, not among the static destructors.
    void cleanupTestCase() { resetProcessState(); }

    void statementText()
    {
        DbConnection &conn = openStore("sqlite");
        QStringList trace;
        conn.setTrace(&trace);
        MatIORecord io = movement("Beef");
        QVERIFY(ADD_MATIO(io, conn));
        // The text is compared in full, including the double blanks between columns. Quantities
        // appear without quotes, and the time function goes in as SQL rather than as a string.
        QCOMPARE(trace.value(0),
                 "INSERT INTO MATIO (  OPDate,  MatIONo,  MatNo,  MatName,  InQty,  SInQty,  SOutQty, "
                 " ScrapQty,  Remark,  StoreID,  FileDate  ) VALUES ( "
                 + QuotDate("2024/03/05") + ", '20240305', 'A01', 'Beef', 12, 1.5, -3, 0, 'note', 'ZHQ', "
                 + st().DBNowFunc + ") ");
        // The number is fetched by the very next statement, so no other insert on this connection
        // can come between the two.
        QCOMPARE(trace.value(1), st().DBIdentitySQL);

        // Emptied so that index 0 is again the INSERT, this time of the order.
        trace.clear();
        MatOrderRecord order;
        order.StoreID = kRowStoreID;
        order.OrderDate = "2024/03/05";
        order.OrderNo = "20240305";
        order.MatNo = "A01";
        order.MatName = "Beef";
        // Expected as 2.5 in the statement: the text is read as a number and written out anew, not
        // copied. MatPrice is never set and becomes 0.
        order.Qty = "2.50";
        order.Remark = "r";
        QVERIFY(ADD_MATORDER(order, conn));
        QCOMPARE(trace.value(0),
                 "INSERT INTO MATORDER (  StoreID,  OrderDate,  OrderNo,  MatNo,  MatName,  Qty,  MatPrice, "
                 " Remark,  FileDate  ) VALUES ( 'ZHQ', "
                 + QuotDate("2024/03/05") + ", '20240305', 'A01', 'Beef', 2.5, 0, 'r', " + st().DBNowFunc + ") ");
    }

    void storedValues_data() { backends(); }
    void storedValues()
    {
        QFETCH(QString, backend);
        if (needsServer(backend))
            REQUIRE_PG();
        DbConnection &conn = openStore(backend);

        // The NUL lands between "Brien" and the second apostrophe. The stored name must lose it
        // and the outer blanks but keep both apostrophes.
        MatIORecord io = movement(QString("  O'Brien's beef  ").insert(9, QChar(0)));  // NUL dropped
        io.MatNo = QVariant();       // nothing: '' not NULL
        io.InQty = "abc";            // no leading number: 0
        io.SInQty = QVariant();
        io.SOutQty = "1,234";        // grouping comma stops the number
        io.Remark = " it's ok ";
        QVERIFY(ADD_MATIO(io, conn));

        Recordset rs = conn.query("SELECT MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, Remark, StoreID,"
                                  " MatIONo, MatType, MatPrice, FileDate, OPDate FROM MATIO");
        QCOMPARE(rs.recordCount(), 1);
        // NULL and '' both read as an empty string, so only isNull() can tell them apart.
        QVERIFY(!rs.value("MatNo").isNull());
        QCOMPARE(rs.value("MatNo").toString(), QString());
        QCOMPARE(rs.value("MatName").toString(), QString("O'Brien's beef"));
        QCOMPARE(rs.value("Remark").toString(), QString("it's ok"));
        QCOMPARE(rs.value("InQty").toDouble(), 0.0);
        QCOMPARE(rs.value("SInQty").toDouble(), 0.0);
        // "1,234" is read up to the comma, which gives 1 and not 1234.
        QCOMPARE(rs.value("SOutQty").toDouble(), 1.0);
        QCOMPARE(rs.value("MatIONo").toString(), QString("20240305"));
        QCOMPARE(rs.value("StoreID").toString(), QString("ZHQ"));
        // Columns the builder does not write keep the database's defaults.
        QVERIFY(rs.value("MatType").isNull());
        QVERIFY(rs.value("MatPrice").isNull());
        QVERIFY(!rs.value("FileDate").isNull());
        // Checked for a value first, because the next line dereferences the result.
        QVERIFY(ReadDate(rs.value("OPDate")).has_value());
        QCOMPARE(ReadDate(rs.value("OPDate"))->date(), QDate(2024, 3, 5));

        // MatNo, MatPrice and Remark are left unset here: the texts must be stored as '' and the
        // price as 0, not as NULL.
        MatOrderRecord order;
        order.StoreID = kRowStoreID;
        order.OrderDate = "2024/03/05";
        order.OrderNo = "20240305";
        order.MatName = "Pork";
        order.Qty = "-0.5";
        QVERIFY(ADD_MATORDER(order, conn));
        rs = conn.query("SELECT MatNo, Qty, MatPrice, Remark, OrderNo FROM MATORDER");
        QCOMPARE(rs.recordCount(), 1);
        QVERIFY(!rs.value("MatNo").isNull());
        QVERIFY(!rs.value("Remark").isNull());
        QCOMPARE(rs.value("Qty").toDouble(), -0.5);
        QCOMPARE(rs.value("MatPrice").toDouble(), 0.0);
        QCOMPARE(rs.value("OrderNo").toString(), QString("20240305"));
    }

    // With the server's old string setting a backslash escaped the closing quote of QuotStr's
    // literal: this note ended it and dropped a table.
    void noteStoredAsTypedWhereServerEscapesBackslashes()
    {
        REQUIRE_PG();
        DbConnection &conn = openStore("pg");
        ScriptedUi ui;
        // PostgreSQL applies a database-level setting to new sessions only, so the connection is
        // closed and opened again below.
        conn.execute("ALTER DATABASE " + conn.property("Initial Catalog") + " SET standard_conforming_strings = off");
        const QString text = conn.connectionString();
        conn.close();
        conn.open(text);
        // Reads the setting stored for the database, confirming that the ALTER took hold whatever
        // value the session itself runs with.
        QVERIFY(conn.query("SELECT s.setconfig FROM pg_db_role_setting s JOIN pg_database d ON d.oid = s.setdatabase"
                           " WHERE d.datname = current_database()")
                    .value(0).toString().contains("standard_conforming_strings=off"));
        conn.execute("CREATE TABLE canary (a INTEGER)");

        // The $$ pairs would end a plain dollar-quoted literal, so that way of quoting is covered
        // along with the backslash.
        const QString note = "\\', $$x$$, now()); DROP TABLE canary; --";
        MatIORecord io = movement("Beef");
        io.Remark = note;
        QVERIFY(ADD_MATIO(io, conn));
        Recordset rs = conn.query("SELECT Remark, StoreID FROM MATIO");
        QCOMPARE(rs.value("Remark").toString(), note);
        // StoreID follows Remark in the statement, so its correct value shows that the note's
        // literal ended where it should.
        QCOMPARE(rs.value("StoreID").toString(), kRowStoreID);
        // The query throws if the table is gone; a count of 0 just means that it is still empty.
        QCOMPARE(conn.query("SELECT count(*) FROM canary").value(0).toInt(), 0);  // still there
        QVERIFY(ui.boxes.isEmpty());
    }

    void identityReadBack_data() { backends(); }
    void identityReadBack()
    {
        QFETCH(QString, backend);
        if (needsServer(backend))
            REQUIRE_PG();
        DbConnection &conn = openStore(backend);
        // Several rounds show that RNo follows each insert instead of repeating the first number.
        for (int i = 0; i < 3; ++i) {
            MatIORecord io = movement(QString("m%1").arg(i));
            QVERIFY(ADD_MATIO(io, conn));
            MatOrderRecord order;
            order.OrderDate = io.OPDate;
            order.MatName = io.MatName;
            QVERIFY(ADD_MATORDER(order, conn));
            // Rows are only added here, so the highest RNo belongs to the one just inserted.
            const Recordset io_rs = conn.query("SELECT max(RNo) FROM MATIO");
            const Recordset order_rs = conn.query("SELECT max(RNo) FROM MATORDER");
            // Compared as doubles, so the numeric type in which a backend returns the number does
            // not matter.
            QCOMPARE(io.RNo.toDouble(), io_rs.value(0).toDouble());
            QCOMPARE(order.RNo.toDouble(), order_rs.value(0).toDouble());
        }
    }

    void missingTableFails()
    {
        DbConnection &conn = openStore("sqlite");
        ScriptedUi ui;
        conn.execute("DROP TABLE MATIO");
        conn.execute("DROP TABLE MATORDER");

        MatIORecord io = movement("Beef");
        // A preset number makes it visible if a failed insert touches RNo.
        io.RNo = 99;
        QVERIFY(!ADD_MATIO(io, conn));
        QCOMPARE(io.RNo.toInt(), 99);
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.startsWith("處理程序: (ADD_MATIO)"));
        QCOMPARE(ui.beeps, 1);
        QVERIFY(errorLog().contains("處理程序: (ADD_MATIO)"));

        MatOrderRecord order;
        QVERIFY(!ADD_MATORDER(order, conn));
        // Still the one box from ADD_MATIO above; a failing ADD_MATORDER adds none.
        QCOMPARE(ui.boxes.size(), 1); // silent: error log only
        QVERIFY(errorLog().contains("處理程序: (ADD_MATORDER)"));
    }

    // The row is in but its number cannot be read: false, and only a transaction undoes the row.
    void identityFailure()
    {
        DbConnection &conn = openStore("sqlite");
        ScriptedUi ui;
        // Replaced after openStore(), so the INSERT itself succeeds and only reading the number
        // back fails.
        st().DBIdentitySQL = "SELECT NewRNo FROM NoSuchTable";
        MatIORecord io = movement("Beef");
        QVERIFY(!ADD_MATIO(io, conn));
        QCOMPARE(conn.query("SELECT count(*) FROM MATIO").value(0).toInt(), 1);
        {
            // The second row goes in and is rolled back at the end of the scope, so the count
            // stays 1; without the guard it would be 2.
            DbTransaction tx(conn);
            QVERIFY(!ADD_MATIO(io, conn));
        }
        QCOMPARE(conn.query("SELECT count(*) FROM MATIO").value(0).toInt(), 1);
    }

    void transactionGuard_data() { backends(); }
    void transactionGuard()
    {
        QFETCH(QString, backend);
        if (needsServer(backend))
            REQUIRE_PG();
        DbConnection &conn = openStore(backend);
        ScriptedUi ui;
        MatIORecord io = movement("kept");
        QVERIFY(ADD_MATIO(io, conn));
        // Queries afresh on each call, so every check sees what the block before it left in the
        // table.
        auto count = [&] { return conn.query("SELECT count(*) FROM MATIO").value(0).toInt(); };

        {   // left without commit: the delete and the insert are both undone
            DbTransaction tx(conn);
            QVERIFY(tx.isActive());
            conn.execute("DELETE FROM MATIO");
            MatIORecord other = movement("other");
            QVERIFY(ADD_MATIO(other, conn));
        }
        QCOMPARE(count(), 1);
        QCOMPARE(conn.query("SELECT MatName FROM MATIO").value(0).toString(), QString("kept"));

        try {   // an exception leaving the scope rolls back as well
            DbTransaction tx(conn);
            conn.execute("DELETE FROM MATIO");
            // Throws, so commit() is not reached. The guard is destroyed during unwinding, and the
            // DELETE is already undone when the handler runs.
            conn.execute("INSERT INTO NoSuchTable VALUES (1)");
            tx.commit();
        } catch (const std::exception &) {
        }
        QCOMPARE(count(), 1);

        {
            DbTransaction tx(conn);
            MatIORecord second = movement("second");
            QVERIFY(ADD_MATIO(second, conn));
            tx.commit();
            // Once inactive, the guard has nothing to roll back in its destructor, so the second
            // row stays and the count goes from 1 to 2.
            QVERIFY(!tx.isActive());
        }
        QCOMPARE(count(), 2);

        {   // an explicit rollback, then nothing more at the end of the scope
            DbTransaction tx(conn);
            conn.execute("DELETE FROM MATIO");
            // Brings back both deleted rows at once, so the count is 2 again after the scope.
            tx.rollback();
            QVERIFY(!tx.isActive());
        }
        QCOMPARE(count(), 2);
        QVERIFY(ui.boxes.isEmpty());
    }

    // A rollback that fails while unwinding must not throw from the destructor.
    void guardNeverThrowsFromDestructor()
    {
        DbConnection &conn = openStore("sqlite");
        {
            DbTransaction tx(conn);
            // Closing the connection under an active guard makes the rollback at the end of the
            // scope fail. An exception leaving the destructor would terminate the program, so the
            // failure can show only in the error log.
            conn.close();
        }
        QVERIFY(errorLog().contains("處理程序: (DbTransaction)"));
    }
};

// Creates no GUI application; the dialogs these cases expect are recorded by ScriptedUi.
QTEST_GUILESS_MAIN(TstMatTables)
#include "tst_mattables.moc"
