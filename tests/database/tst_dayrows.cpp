/*
 * Runs ReplaceDayRows on the MATIO and MATORDER tables, and InsertBatch alone on plain text.
 * Numbered rows from movementRows and orderRows go through replace into a table, and stored reads
 * them back for comparison with expected or with a snapshot taken before a failure. The dialect
 * and the error log path are process-wide state reached through st(), so the slots begin with
 * resetProcessState and open the store before they use or switch the dialect. Failures are
 * provoked inside SQLite by triggers or a missing table.
 */
#include <QFile>
#include <QTest>

#include "database/dayrows.h"
#include "database/insertbatch.h"
#include "database/movementsql.h"
#include "database/ordersql.h"
#include "platform/dbconnection.h"
#include "platform/dialect.h"
#include "platform/recordset.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/storedb.h"

// Replacing a day's rows, the write every save and the delivery posting share: the rows land
// whole across the batch boundaries and on the row-by-row path, and a failure anywhere leaves
// the day as it was and is told once, under the location of what failed.
class TstDayRows : public QObject
{
    Q_OBJECT
    StoreDb m_store;

    static constexpr const char *kDay = "2024/03/05";

    // The number is padded to four digits, so i = 7 gives M0007 and 料0007, and sorting by name
    // equals sorting by number up to 9999. The comparison of stored with expected relies on that
    // order.
    static QList<MatIORecord> movementRows(int n)
    {
        QList<MatIORecord> rows;
        for (int i = 1; i <= n; ++i) {
            MatIORecord rec;
            rec.OPDate = QString::fromLatin1(kDay);
            rec.MatIONo = QStringLiteral("20240305");
            rec.MatNo = QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0'));
            rec.MatName = QStringLiteral("料%1").arg(i, 4, 10, QLatin1Char('0'));
            rec.InQty = i;
            // Odd rows have a null remark and even rows one with an apostrophe, such as 註'2, so
            // both must survive the write.
            rec.Remark = i % 2 ? QVariant() : QVariant(QStringLiteral("註'%1").arg(i));
            rec.StoreID = kRowStoreID;
            rows << rec;
        }
        return rows;
    }

    // The names follow the same pattern as in movementRows, so one trigger condition on MatName
    // fits both tables.
    static QList<MatOrderRecord> orderRows(int n)
    {
        QList<MatOrderRecord> rows;
        for (int i = 1; i <= n; ++i) {
            MatOrderRecord rec;
            rec.StoreID = kRowStoreID;
            rec.OrderDate = QString::fromLatin1(kDay);
            rec.OrderNo = QStringLiteral("20240305");
            rec.MatNo = QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0'));
            rec.MatName = QStringLiteral("料%1").arg(i, 4, 10, QLatin1Char('0'));
            rec.Qty = i;
            rec.Remark = QStringLiteral("急");
            rows << rec;
        }
        return rows;
    }

    // Name|quantity|note of the day's rows of the table, by name.
    static QStringList stored(DbConnection &conn, const QString &table)
    {
        // There is no date filter, so a row left under another date would show up and break the
        // comparison. A NULL remark reads as an empty string: the first movement gives 料0001|1|
        // with nothing after the last bar.
        const bool movement = table == QLatin1String("MATIO");
        const Recordset rs = conn.query(movement ? QStringLiteral("SELECT MatName, InQty, Remark FROM MATIO ORDER BY MatName")
                                                 : QStringLiteral("SELECT MatName, Qty, Remark FROM MATORDER ORDER BY MatName"));
        QStringList out;
        for (const QVariantList &r : rs.rows())
            out << r[0].toString() + u'|' + QString::number(r[1].toDouble()) + u'|' + r[2].toString();
        return out;
    }

    // Repeats the builders' rules for rows 1 to n: MATIO row 2 gives 料0002|2|註'2, row 3 has an
    // empty note. A change to a builder's name, quantity or remark has to be made here too.
    static QStringList expected(const QString &table, int n)
    {
        QStringList out;
        for (int i = 1; i <= n; ++i) {
            const QString note = table == QLatin1String("MATIO") ? (i % 2 ? QString() : QStringLiteral("註'%1").arg(i))
                                                                 : QStringLiteral("急");
            out << QStringLiteral("料%1").arg(i, 4, 10, QLatin1Char('0')) + u'|' + QString::number(i) + u'|' + note;
        }
        return out;
    }

    // Pairs the table with its own delete statement, table description and rows; a name other than
    // MATIO takes the order branch. The result is the writer's, false on failure. A statement
    // issued by more belongs to the same replacement and stands or falls with the rows.
    static bool replace(DbConnection &conn, const QString &table, int n, bool tellUser = false,
                        const std::function<void(DayRowsWriter &)> &more = {})
    {
        const QString day = QString::fromLatin1(kDay);
        if (table == QLatin1String("MATIO")) {
            const QList<MatIORecord> rows = movementRows(n);
            return ReplaceDayRows(DayReplace{&conn, MovementDeleteSql(day, QString()), QStringLiteral("SaveTest"), tellUser},
                                  MatIOTable(), RowsOf(rows), more);
        }
        const QList<MatOrderRecord> rows = orderRows(n);
        return ReplaceDayRows(DayReplace{&conn, OrderDeleteSql(day), QStringLiteral("SaveTest"), tellUser}, MatOrderTable(),
                              RowsOf(rows), more);
    }

    // A dialect that takes one row per INSERT, over the same SQLite file.
    static void rowByRow()
    {
        // The database underneath is still SQLite, so the timestamp and identity expressions must
        // be ones SQLite understands. Callers open the store first and switch afterwards.
        st().setDialect(Dialect::forKey(QString()));
        st().DBNowFunc = QStringLiteral("CURRENT_TIMESTAMP");
        st().DBIdentitySQL = QStringLiteral("SELECT last_insert_rowid()");
    }

    QString errorLog() const
    {
        // A log that cannot be opened reads as empty, which fails the count of one record in the
        // failure test.
        QFile err(st().ErrFile);
        return err.open(QIODevice::ReadOnly) ? QString::fromUtf8(err.readAll()) : QString();
    }

private slots:
    void statementsHoldTheDialectsRowsPerInsert()
    {
        resetProcessState();
        m_store.open(QStringLiteral("sqlite"));
        const int limit = st().dialect().rowsPerInsert();
        // With a limit of one, the single add near the end would fill its statement at once and
        // could not return false.
        QVERIFY(limit > 1);
        InsertBatch batch(st().dialect(), QStringLiteral("INSERT INTO T ( a ) VALUES ( "));
        QCOMPARE(batch.take(), QString());
        // add answers true when the statement is full, and the sum counts those answers: one in a
        // run of limit rows.
        int full = 0;
        for (int i = 0; i < limit; ++i)
            full += batch.add([i](QString &out) { out += QString::number(i) + QStringLiteral(") "); });
        QCOMPARE(full, 1);
        const QString sql = batch.take();
        // The head opens the first row's bracket and each row closes its own, so the batch adds
        // only the separator. Three rows would give ( 0) , ( 1) , ( 2) with two separators.
        QVERIFY(sql.startsWith(QStringLiteral("INSERT INTO T ( a ) VALUES ( 0) , ( 1) ")));
        QCOMPARE(sql.count(QStringLiteral(", ( ")), limit - 1);
        // A fresh statement begins after a take.
        QVERIFY(!batch.add([](QString &out) { out += QStringLiteral("7) "); }));
        QCOMPARE(batch.take(), QStringLiteral("INSERT INTO T ( a ) VALUES ( 7) "));
    }

    // Every row lands once, in batches or row by row, on either table, at the batch boundaries.
    void replacesTheDaysRows_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("oneByOne");
        QTest::addColumn<int>("rows");
        for (const char *table : {"MATIO", "MATORDER"}) {
            for (int n : {0, 1, 100, 101, 250})
                QTest::addRow("SQLite %s, %d rows", table, n) << u"sqlite"_qs << QString::fromLatin1(table) << false << n;
            QTest::addRow("SQLite %s, row by row", table) << u"sqlite"_qs << QString::fromLatin1(table) << true << 3;
            QTest::addRow("PostgreSQL %s, 101 rows", table) << u"pg"_qs << QString::fromLatin1(table) << false << 101;
        }
    }
    void replacesTheDaysRows()
    {
        QFETCH(QString, backend);
        QFETCH(QString, table);
        QFETCH(bool, oneByOne);
        QFETCH(int, rows);
        if (backend == QLatin1String("pg"))
            REQUIRE_PG();
        resetProcessState();
        ScriptedUi ui;
        DbConnection &conn = m_store.open(backend);
        if (oneByOne)
            rowByRow();
        // What was there is replaced, not added to.
        QVERIFY(replace(conn, table, 5));
        // The names of both sets overlap, so a missing delete would show as duplicates, or as five
        // leftovers when rows is 0.
        QVERIFY(replace(conn, table, rows));
        QCOMPARE(stored(conn, table), expected(table, rows));
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
    }

    // Wherever the write fails, the day keeps its rows and the failure is told once: an
    // insert's as its builder tells it (ADD_MATIO in a box, ADD_MATORDER only in the log), any
    // other under the caller's location; "無法存檔" follows when asked for.
    void failureKeepsTheDayAndIsToldOnce_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("tellUser");
        QTest::addColumn<QString>("boxAt");   // the location of the error box, or empty
        QTest::addColumn<QString>("logged");  // a location only logged, or empty
        QTest::newRow("MATIO delete") << u"MATIO"_qs << u"delete"_qs << true << u"SaveTest"_qs << u""_qs;
        QTest::newRow("MATIO batch") << u"MATIO"_qs << u"insert"_qs << true << u"ADD_MATIO"_qs << u""_qs;
        QTest::newRow("MATIO row by row") << u"MATIO"_qs << u"row by row"_qs << false << u"ADD_MATIO"_qs << u""_qs;
        QTest::newRow("MATIO later statement") << u"MATIO"_qs << u"more"_qs << false << u"SaveTest"_qs << u""_qs;
        QTest::newRow("MATORDER delete") << u"MATORDER"_qs << u"delete"_qs << false << u"SaveTest"_qs << u""_qs;
        QTest::newRow("MATORDER batch") << u"MATORDER"_qs << u"insert"_qs << true << u""_qs << u"ADD_MATORDER"_qs;
        QTest::newRow("MATORDER row by row") << u"MATORDER"_qs << u"row by row"_qs << true << u""_qs << u"ADD_MATORDER"_qs;
    }
    void failureKeepsTheDayAndIsToldOnce()
    {
        QFETCH(QString, table);
        QFETCH(QString, where);
        QFETCH(bool, tellUser);
        QFETCH(QString, boxAt);
        QFETCH(QString, logged);
        resetProcessState();
        ScriptedUi ui;
        DbConnection &conn = m_store.open(u"sqlite"_qs);
        // The day needs rows first: SQLite fires a BEFORE DELETE trigger for each deleted row, so
        // on an empty day the delete case would not fail.
        QVERIFY(replace(conn, table, 3));
        const QStringList before = stored(conn, table);
        if (where == QLatin1String("row by row"))
            rowByRow();
        // The insert trigger refuses 料0150 alone, so the rows ahead of it have been accepted when
        // the failure comes and must vanish again, with the deleted rows restored.
        if (where == QLatin1String("delete"))
            conn.execute(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'kept'); END").arg(table));
        else if (where != QLatin1String("more"))
            conn.execute(QStringLiteral("CREATE TRIGGER refused BEFORE INSERT ON %1 WHEN NEW.MatName = '料0150' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .arg(table));
        // Row by row, 149 inserts succeed, the 150th is refused and one row is still waiting.
        const int n = where == QLatin1String("row by row") ? 151 : 250;
        // In the "more" case the delete and all inserts have succeeded when the UPDATE fails, so
        // finished work has to be rolled back.
        auto more = [&](DayRowsWriter &w) {
            if (where == QLatin1String("more"))
                w.execute(QStringLiteral("UPDATE NO_SUCH_TABLE SET x = 1"));
        };

        QVERIFY(!replace(conn, table, n, tellUser, more));

        QCOMPARE(stored(conn, table), before);
        QStringList expectedBoxes;
        if (!boxAt.isEmpty())
            expectedBoxes << boxAt;
        // This message follows the error box, so it is the last one. When a MATORDER insert fails
        // it is the only box.
        if (tellUser)
            expectedBoxes << QStringLiteral("無法存檔");
        QCOMPARE(ui.boxes.size(), expectedBoxes.size());
        if (!boxAt.isEmpty())
            QVERIFY2(ui.boxes[0].text.contains(u'(' + boxAt + u')'), qPrintable(ui.boxes[0].text));
        if (tellUser) {
            QCOMPARE(ui.boxes.last().text, QStringLiteral("無法存檔"));
            QCOMPARE(ui.boxes.last().icon, MsgIcon::Critical);
        }
        const QString log = errorLog();
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log));
        // Told once: one record in the error log.
        QCOMPARE(log.count(QStringLiteral("refused")) + log.count(QStringLiteral("kept"))
                     + log.count(QStringLiteral("NO_SUCH_TABLE")),
                 1);
    }
};

QTEST_MAIN(TstDayRows)
#include "tst_dayrows.moc"
