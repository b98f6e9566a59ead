// The order sheet's load and save for 2,000 materials with 2,000 stored order rows, on an SQLite
// file and on PostgreSQL over loopback, against their floors measured in the same run:
//   load: the load's two queries alone, rows read and nothing else done;
//   save: the same rows inserted as one multi-row INSERT in one transaction.
// Prints the ratios (medians of several runs) and the statements each sends. Not a test.
// BENCH_PARTS=1 also prints the parts of the load.
// Then the growth table (growth.h) of load, save and the order report at 2,000, 20,000 and
// 200,000 materials; --sizes picks others, --growth-only skips the 2,000-material ratios.
#include "benchclock.h"
#include "controls/printdoc.h"
#include "controls/sheet.h"
#include "database/ordersql.h"
#include "database/sqltext.h"
#include "growth.h"
#include "mainwindow/fmzhq701.h"
#include "mainwindow/ordersheet.h"
#include "ordering/orderdata.h"
#include "platform/dbconnection.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "reports/frmprint.h"
#include "reports/orderreport.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/pgserver.h"
#include "support/scriptedui.h"
#include "support/storedb.h"
#include "support/storerows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

constexpr int kMaterials = 2000;
constexpr int kRuns = 15;
const QString kDay = QStringLiteral("2024/03/05");

// Every material, each with an order row of the day (conn is the store connection).
void seed(DbConnection &conn)
{
    conn.beginTransaction();
    for (int i = 0; i < kMaterials; ++i) {
        const QString no = QStringLiteral("M%1").arg(i, 5, 10, QChar(u'0'));
        const QString name = QStringLiteral("物料%1").arg(i);
        material(no, name, QStringLiteral("類%1").arg(i % 5), QVariant());
        order(name, QString::number(i % 17 + 1), QStringLiteral("備註"), kDay, QStringLiteral("ZHQ"), no,
              QStringLiteral("2024/03/05 10:00:00"));
    }
    conn.commit();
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
    Sheet *fg = child<Sheet>(w, "fgOrder");
    OrderSheet *order = child<OrderSheet>(w, "orderSheet");

    auto floorLoad = [&] {
        return conn.query(OrderMaterialsSql()).recordCount() + conn.query(OrderRowsSql(kDay)).recordCount();
    };
    // The rows the save writes, as one statement.
    auto floorInsertSql = [&] {
        QString sql = QStringLiteral("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatNo, MatName, Qty, MatPrice, "
                                     "Remark, FileDate) VALUES ");
        const QString date = QuotDate(kDay);
        for (int r = 1; r < fg->rows(); ++r) {
            if (r > 1)
                sql += u',';
            sql += QStringLiteral("('ZHQ', %1, '20240305', %2, %3, %4, 0, %5, %6)")
                       .arg(date, QuotStr(fg->textMatrix(r, 0)), QuotStr(fg->textMatrix(r, 1)), fg->textMatrix(r, 3),
                            QuotStr(fg->textMatrix(r, 4)), st().DBNowFunc);
        }
        return sql;
    };

    QList<qint64> load, floorLoadNs, save, floorSave;
    int loadedRows = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Alternate which goes first after the writes of the previous run.
        if (run % 2) {
            floorLoadNs << timed([&] { loadedRows = floorLoad(); });
            load << timed([&] { order->cmdOrder_Click(); });
        } else {
            load << timed([&] { order->cmdOrder_Click(); });
            floorLoadNs << timed([&] { loadedRows = floorLoad(); });
        }

        for (int r = 1; r < fg->rows(); ++r)
            fg->setTextMatrix(r, 3, QString::number(r % 23 + 1));
        save << timed([&] { order->cmdSaveOrder_Click(); });

        // The floor writes the same rows after the save's own delete, outside the timing.
        conn.execute(OrderDeleteSql(kDay));
        const QString sql = floorInsertSql();
        floorSave << timed([&] {
            conn.beginTransaction();
            conn.execute(sql);
            conn.commit();
        });
    }
    if (!ui.boxes.isEmpty())
        std::fprintf(stderr, "%s: unexpected box: %s\n", qPrintable(label), qPrintable(ui.boxes.first().text));

    if (qEnvironmentVariableIsSet("BENCH_PARTS")) {
        QList<qint64> read, fill, enable, steadyFloor, steadyLoad;
        for (int i = 0; i < kRuns; ++i) {
            steadyFloor << timed([&] { floorLoad(); });
            steadyLoad << timed([&] { order->cmdOrder_Click(); });
            QList<QStringList> cells;
            read << timed([&] { cells = ReadOrderRows(conn, kDay); });
            fill << timed([&] {
                fg->setRows(1);
                fg->addItems(cells);
            });
            enable << timed([&] {
                w.setEnabled(false);
                w.setEnabled(true);
            });
        }
        std::printf("  parts: rows read %.1f ms, sheet filled %.1f ms, window disabled and enabled %.1f ms\n",
                    medianMs(read), medianMs(fill), medianMs(enable));
        std::printf("  steady: load %.1f ms, floor %.1f ms\n", medianMs(steadyLoad), medianMs(steadyFloor));
    }
    QStringList loadTrace, saveTrace;
    conn.setTrace(&loadTrace);
    order->cmdOrder_Click();
    conn.setTrace(&saveTrace);
    order->cmdSaveOrder_Click();
    conn.setTrace(nullptr);

    std::printf("%-10s %d materials, %d order rows (%d rows read by the floor)\n", qPrintable(label), kMaterials,
                kMaterials, loadedRows);
    std::printf("  load  %8.1f ms  floor %8.1f ms  ratio %.2f  statements %lld\n", medianMs(load), medianMs(floorLoadNs),
                medianMs(load) / medianMs(floorLoadNs), qint64(loadTrace.size()));
    std::printf("  save  %8.1f ms  floor %8.1f ms  ratio %.2f  statements %lld (plus begin and commit)\n",
                medianMs(save), medianMs(floorSave), medianMs(save) / medianMs(floorSave), qint64(saveTrace.size()));
    resetStation();
}

// Every material, each with an order row of the day, as few statements.
void seedRows(DbConnection &conn, int materials)
{
    conn.beginTransaction();
    auto no = [](int i) { return QStringLiteral("M%1").arg(i, 6, 10, QChar(u'0')); };
    growth::insertMaterials(conn, materials, QStringLiteral("NULL"));
    growth::insertRows(conn,
                       QStringLiteral("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatNo, MatName, Qty, MatPrice, "
                                      "Remark, FileDate) VALUES "),
                       materials, [&](int i) {
                           return QStringLiteral("('ZHQ', '%1 00:00:00', '20240305', '%2', '物料%3', %4, 0, '備註', "
                                                 "'2024/03/05 10:00:00')")
                               .arg(kDay, no(i))
                               .arg(i)
                               .arg(i % 17 + 1);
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
    Sheet *fg = child<Sheet>(w, "fgOrder");
    OrderSheet *order = child<OrderSheet>(w, "orderSheet");
    auto nothing = [] {};
    growth::Result r;
    if (a.phase == QLatin1String("load")) {
        const auto load = [&] { order->cmdOrder_Click(); };
        // The sheet keeps its former list until the new one is whole: two cold runs.
        r = growth::measure(a.rows, growth::runsFor(a.rows, growth::kLoadRuns), nothing, load, {}, 2);
    } else if (a.phase == QLatin1String("save")) {
        order->cmdOrder_Click();
        for (int row = 1; row < fg->rows(); ++row)
            fg->setTextMatrix(row, 3, QString::number(row % 23 + 1));
        // The floor: the save's delete and the same rows as multi-row INSERTs, built beforehand.
        const QString del = OrderDeleteSql(kDay);
        const QString date = QuotDate(kDay);
        QStringList inserts;
        QString sql;
        for (int row = 1; row < fg->rows(); ++row) {
            sql += (row % growth::kFloorRows == 1 ? MatOrderInsertHead() : QStringLiteral(", ( "))
                + QStringLiteral("'ZHQ', %1, '20240305', %2, %3, %4, 0, %5, %6) ")
                      .arg(date, QuotStr(fg->textMatrix(row, 0)), QuotStr(fg->textMatrix(row, 1)),
                           fg->textMatrix(row, 3), QuotStr(fg->textMatrix(row, 4)), st().DBNowFunc);
            if (row % growth::kFloorRows == 0 || row == fg->rows() - 1)
                inserts << std::exchange(sql, QString());
        }
        const auto vacuum = growth::vacuumBefore(conn, a.backend, QStringLiteral("MATORDER"));
        const auto save = [&] { order->cmdSaveOrder_Click(); };
        r = growth::measure(a.rows, growth::runsFor(a.rows, 3), vacuum, save, growth::saveFloor(conn, del, inserts));
    } else {
        const QString pdf = folder + QStringLiteral("/report.pdf");
        r = growth::measure(a.rows, growth::runsFor(a.rows), nothing, [&] {
            frmPrint *report = PrintOrderReport(kDay);
            if (report)
                report->document()->WritePdf(pdf);
            delete report;
        });
    }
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
    return growth::benchMain(argc, argv, QStringLiteral("order"), growthChild, bench, seedRows);
}
