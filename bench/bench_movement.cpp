// The movement sheet's load and save for 2,000 materials, on an SQLite file and on PostgreSQL
// over loopback, against their floors measured in the same run:
//   load: one query that returns the same cells;
//   save: the same rows inserted with one prepared statement in one transaction.
// Prints the ratios (medians of several runs) and the statements each sends. Not a test.
// BENCH_PARTS=1 also prints the parts of the load and back-to-back (steady) timings, and the
// load against its own statement read whole (the query part).
// Then the growth table (growth.h) of load, save and the movement report at 2,000, 20,000 and
// 200,000 materials; --sizes picks others, --growth-only skips the 2,000-material ratios.
#include "controls/printdoc.h"
#include "controls/sheet.h"
#include "database/basadodb.h"
#include "database/sqltext.h"
#include "growth.h"
#include "mainwindow/fmzhq701.h"
#include "mainwindow/movementsheet.h"
#include "ordering/movementdata.h"
#include "platform/dbconnection.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "reports/frmprint.h"
#include "reports/movementreport.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/pgserver.h"
#include "support/scriptedui.h"
#include "support/storedb.h"
#include "support/storerows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

// Measures the movement sheet in two ways, and main hands both to growth::benchMain. bench works
// at one fixed size and interleaves each load and save with its floor on the same connection;
// growthChild measures a single phase at a given size. Both drive the real window through the
// sheet's click handlers, while ScriptedUi gathers the message boxes, so a box tells that a step
// went wrong. The station settings in st() are shared state, which both reset and fill before they
// build the window.
constexpr int kMaterials = 2000;
constexpr int kRuns = 15;
const QString kDay = QStringLiteral("2024/03/05");

// Every material of five categories, each with a movement row of the day (conn is the store connection).
void seed(DbConnection &conn)
{
    conn.beginTransaction();
    for (int i = 0; i < kMaterials; ++i) {
        const QString no = QStringLiteral("M%1").arg(i, 5, 10, QChar(u'0'));
        const QString name = QStringLiteral("物料%1").arg(i);
        material(no, name, QStringLiteral("類%1").arg(i % 5), QStringLiteral("主檔"));
        movement(no, name, QStringLiteral("%1, 0, 1, 0.5").arg(i % 17), QStringLiteral("備註"), kDay, QStringLiteral("ZHQ"),
                 QStringLiteral("2024/03/05 10:00:00"));
    }
    conn.commit();
}

// Sorts its own copy; fifteen runs give index 7, the eighth smallest. An empty list has no median
// and must not be passed.
double medianMs(QList<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2] / 1e6;
}

qint64 timed(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

void bench(const QString &label, StoreDb &store, const QString &backend)
{
    resetStation();
    st().Calendar = QStringLiteral("YYYY/MM/DD");
    st().DateSep = QStringLiteral("/");
    DbConnection &conn = store.open(backend);
    seed(conn);

    ScriptedUi ui;
    fmZHQ701 w;
    w.show();
    child<QLineEdit>(w, "txtOPDate")->setText(kDay);
    Sheet *fg = child<Sheet>(w, "fgEdit");

    const QString floorLoadSql = QStringLiteral(
        "SELECT ml.MatNo, ml.MatName, ml.MatUnit, mo.InQty, mo.SInQty, mo.SOutQty, mo.ScrapQty, "
        "COALESCE(mo.Remark, ml.Remark), mo.FileDate FROM MATLIST ml LEFT JOIN MATIO mo ON mo.MatName = ml.MatName "
        "AND mo.OPDate = '2024/03/05 00:00:00' AND mo.StoreID = 'ZHQ' WHERE ml.MatType <> 'PM' ORDER BY ml.MatNo");
    const QString floorInsertSql = QStringLiteral(
        "INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, Remark, StoreID, FileDate) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1)").arg(st().DBNowFunc);

    QList<qint64> load, floorLoad, save, floorSave, query, rows, fill;
    int loadedRows = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Alternate which goes first after the writes of the previous run.
        if (run % 2) {
            floorLoad << timed([&] { loadedRows = conn.query(floorLoadSql).recordCount(); });
            load << timed([&] { child<MovementSheet>(w, "movementSheet")->cmdEXEC_Click(); });
        } else {
            load << timed([&] { child<MovementSheet>(w, "movementSheet")->cmdEXEC_Click(); });
            floorLoad << timed([&] { loadedRows = conn.query(floorLoadSql).recordCount(); });
        }
        if (qEnvironmentVariableIsSet("BENCH_PARTS")) {
            query << timed([&] { conn.query(MovementRowsSql(QStringLiteral("2024/03/05"), QString())); });
            QList<QStringList> cells;
            rows << timed([&] { cells = ReadMovementRows(conn, QStringLiteral("2024/03/05"), QString()); });
            fg->setCurrentCell(fg->rows() - 1, 3);
            fill << timed([&] {
                fg->setRows(1);
                fg->addItems(cells);
            });
        }

        for (int r = 1; r < fg->rows(); ++r)
            fg->setTextMatrix(r, 3, QString::number(r % 23 + 1));
        save << timed([&] { child<MovementSheet>(w, "movementSheet")->cmdAddNew_Click(); });

        // The floor writes the same rows after the save's own delete, outside the timing.
        conn.execute(QStringLiteral("DELETE FROM MATIO WHERE OPDate = '2024/03/05 00:00:00' AND StoreID = 'ZHQ'"));
        floorSave << timed([&] {
            QSqlDatabase db = conn.database();
            db.transaction();
            QSqlQuery q(db);
            q.prepare(floorInsertSql);
            for (int r = 1; r < fg->rows(); ++r) {
                q.addBindValue(QStringLiteral("2024/03/05 00:00:00"));
                q.addBindValue(QStringLiteral("20240305"));
                q.addBindValue(fg->textMatrix(r, 0));
                q.addBindValue(fg->textMatrix(r, 1));
                for (int c = 3; c <= 6; ++c)
                    q.addBindValue(fg->textMatrix(r, c).toDouble());
                q.addBindValue(fg->textMatrix(r, 7));
                q.addBindValue(QStringLiteral("ZHQ"));
                if (!q.exec())
                    std::fprintf(stderr, "floor insert: %s\n", qPrintable(q.lastError().text()));
            }
            db.commit();
        });
    }
    if (!ui.boxes.isEmpty())
        std::fprintf(stderr, "%s: unexpected box: %s\n", qPrintable(label), qPrintable(ui.boxes.first().text));

    if (qEnvironmentVariableIsSet("BENCH_PARTS")) {
        QList<qint64> a, b, c;
        for (int i = 0; i < 15; ++i) {
            a << timed([&] { conn.query(floorLoadSql); });
            b << timed([&] { child<MovementSheet>(w, "movementSheet")->cmdEXEC_Click(); });
            c << timed([&] { conn.query(MovementRowsSql(QStringLiteral("2024/03/05"), QString())); });
        }
        std::printf("  steady: floor %.1f ms, load %.1f ms, query %.1f ms\n", medianMs(a), medianMs(b), medianMs(c));
    }
    QStringList loadTrace, saveTrace;
    conn.setTrace(&loadTrace);
    child<MovementSheet>(w, "movementSheet")->cmdEXEC_Click();
    conn.setTrace(&saveTrace);
    child<MovementSheet>(w, "movementSheet")->cmdAddNew_Click();
    conn.setTrace(nullptr);

    std::printf("%-10s %d materials (%d rows read by the floor)\n", qPrintable(label), kMaterials, loadedRows);
    std::printf("  load  %8.1f ms  floor %8.1f ms  ratio %.2f  statements %lld\n", medianMs(load), medianMs(floorLoad),
                medianMs(load) / medianMs(floorLoad), qint64(loadTrace.size()));
    std::printf("  save  %8.1f ms  floor %8.1f ms  ratio %.2f  statements %lld (plus begin and commit)\n",
                medianMs(save), medianMs(floorSave), medianMs(save) / medianMs(floorSave), qint64(saveTrace.size()));
    if (!query.isEmpty()) {
        std::printf("  parts: query %.1f ms, rows read and formatted %.1f ms, sheet filled %.1f ms\n", medianMs(query),
                    medianMs(rows), medianMs(fill));
        // The first ratio is what reading, formatting and showing the rows add to the statement;
        // the second what picking each trimmed name's first row of the day costs in the database.
        std::printf("  load over its own statement read whole: ratio %.2f; that statement over the floor's: %.2f\n",
                    medianMs(load) / medianMs(query), medianMs(query) / medianMs(floorLoad));
    }
    resetStation();
}

// Every material of five categories, each with a movement row of the day, as few statements.
void seedRows(DbConnection &conn, int materials)
{
    conn.beginTransaction();
    auto no = [](int i) { return QStringLiteral("M%1").arg(i, 6, 10, QChar(u'0')); };
    growth::insertMaterials(conn, materials, QStringLiteral("'主檔'"));
    growth::insertRows(conn,
                       QStringLiteral("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, "
                                      "ScrapQty, Remark, StoreID, FileDate) VALUES "),
                       materials, [&](int i) {
                           return QStringLiteral("('%1 00:00:00', '20240305', '%2', '物料%3', %4, 0, 1, 0.5, '備註', "
                                                 "'ZHQ', '2024/03/05 10:00:00')")
                               .arg(kDay, no(i))
                               .arg(i)
                               .arg(i % 17);
                       });
    conn.commit();
}

// One phase at one size, in a child process of its own.
int growthChild(const growth::ChildArgs &a, const QString &folder)
{
    resetStation();
    st().Calendar = QStringLiteral("YYYY/MM/DD");
    st().DateSep = QStringLiteral("/");
    DbConnection &conn = growth::openChildStore(folder);

    ScriptedUi ui;
    fmZHQ701 w;
    w.show();
    child<QLineEdit>(w, "txtOPDate")->setText(kDay);
    Sheet *fg = child<Sheet>(w, "fgEdit");
    MovementSheet *sheet = child<MovementSheet>(w, "movementSheet");
    // Stands in as the preparing step for the load and the report, which need none before a run.
    auto nothing = [] {};
    growth::Result r;
    if (a.phase == QLatin1String("load")) {
        const auto load = [&] { sheet->cmdEXEC_Click(); };
        r = growth::measure(a.rows, growth::runsFor(a.rows, growth::kLoadRuns), nothing, load);
        if (qEnvironmentVariableIsSet("BENCH_PARTS")) {
            const QString sql = MovementRowsSql(QStringLiteral("2024/03/05"), QString());
            QList<QStringList> cells;
            // Single timings, taken after the measured runs. They are printed per row: 400 ms over
            // 20,000 rows comes out as 4e8 / 1e3 / 20,000 = 20 us.
            const qint64 query = growth::timedNs([&] { conn.query(sql); });
            const qint64 read = growth::timedNs([&] { cells = ReadMovementRows(conn, QStringLiteral("2024/03/05"), QString()); });
            const qint64 fill = growth::timedNs([&] {
                fg->setRows(1);
                fg->addItems(cells);
            });
            std::fprintf(stderr, "%d rows, us/row: query %.2f, read and formatted %.2f, sheet filled %.2f\n", a.rows,
                         query / 1e3 / a.rows, read / 1e3 / a.rows, fill / 1e3 / a.rows);
        }
    } else if (a.phase == QLatin1String("save")) {
        // Fills the sheet once, untimed: the edits, the floor's INSERTs and the measured save all
        // work from its rows.
        sheet->cmdEXEC_Click();
        for (int row = 1; row < fg->rows(); ++row)
            fg->setTextMatrix(row, 3, QString::number(row % 23 + 1));
        // The floor: the save's delete and the same rows as multi-row INSERTs, built beforehand.
        const QString del = MovementDeleteSql(QStringLiteral("2024/03/05"), QString());
        QStringList inserts;
        QString sql;
        for (int row = 1; row < fg->rows(); ++row) {
            // The first row of a batch follows the INSERT head, which must already open the
            // bracket; later rows open their own. If kFloorRows were 500, rows 1 and 501 would
            // start a statement. Quantities go in unquoted, so those cells must hold numbers. All
            // eight texts enter through one arg call, so a % in a name isn't taken for a
            // placeholder.
            sql += (row % growth::kFloorRows == 1 ? MatIOInsertHead() : QStringLiteral(", ( "))
                + QStringLiteral("'2024/03/05 00:00:00', '20240305', %1, %2, %3, %4, %5, %6, %7, 'ZHQ', %8) ")
                      .arg(QuotStr(fg->textMatrix(row, 0)), QuotStr(fg->textMatrix(row, 1)), fg->textMatrix(row, 3),
                           fg->textMatrix(row, 4), fg->textMatrix(row, 5), fg->textMatrix(row, 6),
                           QuotStr(fg->textMatrix(row, 7)), st().DBNowFunc);
            // Closes a full batch, or a shorter one at the last row; std::exchange hands over the
            // statement and leaves sql empty for the next.
            if (row % growth::kFloorRows == 0 || row == fg->rows() - 1)
                inserts << std::exchange(sql, QString());
        }
        const auto vacuum = growth::vacuumBefore(conn, a.backend, QStringLiteral("MATIO"));
        const auto save = [&] { sheet->cmdAddNew_Click(); };
        r = growth::measure(a.rows, growth::runsFor(a.rows, 3), vacuum, save, growth::saveFloor(conn, del, inserts));
    } else {
        // Any phase other than load and save is taken as the report. Its time covers building it,
        // writing the PDF and deleting the window.
        const QString pdf = folder + QStringLiteral("/report.pdf");
        r = growth::measure(a.rows, growth::runsFor(a.rows), nothing, [&] {
            frmPrint *report = PrintMovementReport(kDay, QString(), kRowStoreID, true);
            if (report)
                report->document()->WritePdf(pdf);
            delete report;
        });
    }
    // Leaves before the result is printed, so a run that raised a message box yields no figure.
    if (!ui.boxes.isEmpty()) {
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(ui.boxes.first().text));
        return 1;
    }
    growth::printResult(r);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return growth::benchMain(argc, argv, QStringLiteral("movement"), growthChild, bench, seedRows);
}
