/*
 * Builds a store database on each backend from the schema scripts, then puts rows in it through
 * the program's own add functions and reads them back. The data function supplies the backend
 * name, which picks both the kind of database and the script dialect. The scripts come before the
 * writes, which need their tables, and one connection serves the whole run.
 */
#include <QtTest>

#include "database/basadodb.h"
#include "database/fdmattables.h"
#include "platform/dbconnection.h"
#include "platform/numval.h"
#include "platform/recordset.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"

// The schema files under sql/ build tables the program can write, on each database it runs on,
// and can be run again on a database that has them.
class TestSchema : public QObject
{
    Q_OBJECT
private:
    StationFixture m_fixture;
    StoreDb m_store;

private slots:
    void cleanupTestCase() { resetProcessState(); }

    void tablesTakeTheProgramsRows_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << "sqlite";
        QTest::newRow("PostgreSQL") << "pg";
    }
    void tablesTakeTheProgramsRows()
    {
        QFETCH(QString, backend);
        if (backend == QLatin1String("pg"))
            REQUIRE_PG();
        resetProcessState();
        st().ErrFile = m_store.filePath(QStringLiteral("ZHQ701.ERR"));
        ScriptedUi ui;
        DbConnection conn;
        conn.open(m_store.create(backend));
        const QString dialect = backend == QLatin1String("pg") ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
        QString error;
        // The second pass meets the tables made by the first, so a script that creates a table
        // without allowing for an existing one fails here.
        for (int pass = 0; pass < 2; ++pass) {
            QVERIFY2(StoreDb::runSqlFile(conn, QStringLiteral("store.%1.sql").arg(dialect), &error), qPrintable(error));
            QVERIFY2(StoreDb::runSqlFile(conn, QStringLiteral("menu.%1.sql").arg(dialect), &error), qPrintable(error));
        }
        SetDBType(&conn);

        MatIORecord io;
        io.OPDate = QStringLiteral("2024/03/05");
        io.MatIONo = QStringLiteral("20240305");
        io.MatNo = QStringLiteral("A0101");
        io.MatName = QStringLiteral("豬里肌肉片");
        io.InQty = QStringLiteral("12.5");
        io.ScrapQty = QStringLiteral("-3");
        io.StoreID = kRowStoreID;
        QVERIFY(ADD_MATIO(io, conn));
        QCOMPARE(NumVal(io.RNo), 1.0);
        // The same record goes in again with RNo already 1 from the first add. It must come back
        // as 2, so the number is assigned by the add and not taken from the record.
        QVERIFY(ADD_MATIO(io, conn));
        QCOMPARE(NumVal(io.RNo), 2.0);

        MatOrderRecord order;
        order.StoreID = kRowStoreID;
        order.OrderDate = QStringLiteral("2024/03/05");
        order.OrderNo = QStringLiteral("20240305");
        order.MatName = QStringLiteral("白米");
        order.Qty = QStringLiteral("2");
        QVERIFY(ADD_MATORDER(order, conn));
        // MATIO already holds two rows, yet the first order gets 1: the two tables are numbered
        // apart.
        QCOMPARE(NumVal(order.RNo), 1.0);
        QVERIFY(ui.boxes.isEmpty());

        Recordset rows = conn.query(QStringLiteral("SELECT InQty, ScrapQty, MatType FROM MATIO WHERE RNo = 2"));
        QCOMPARE(rows.recordCount(), 1);
        QCOMPARE(NumVal(rows.value(0)), 12.5);
        QCOMPARE(NumVal(rows.value(1)), -3.0);
        // MatType was left unset in the record and must be stored as NULL, not as an empty string.
        QVERIFY(rows.value(2).isNull());

        // Menu rights are found by group, application and program.
        conn.execute(QStringLiteral("INSERT INTO ID_Right (GrpID, APID, ProgID, RFlag) VALUES ('ADMIN', 'ZM', 'ZHQ701', 'Y')"));
        QCOMPARE(conn.query(QStringLiteral("SELECT RFlag FROM ID_Right WHERE GrpID = 'ADMIN' AND APID = 'ZM' AND ProgID = 'ZHQ701'"))
                     .recordCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
