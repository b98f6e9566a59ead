// The movement report of 5,000 rows, read from an SQLite store file, built in its preview
// window and written as PDF, against the floor of painting the same texts at the same places
// straight onto a PDF printer. Prints the ratio.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "controls/fonts.h"
#include "controls/printdoc.h"
#include "database/basadodb.h"
#include "database/fdmattables.h"
#include "database/sqltext.h"
#include "pdffloor.h"
#include "platform/dbconnection.h"
#include "reports/frmprint.h"
#include "reports/movementreport.h"
#include "station/station.h"
#include "support/scriptedui.h"
#include "support/storedb.h"

namespace {
// Fills a store with rows of one day, then in each run times the report from its query to the
// written PDF, and after it the bare painting of the texts taken from that same report. The floor
// therefore depends on the finished document, which has to stay alive until the painting is done.
// The fastest run of each side is kept, and their quotient is the printed ratio.
constexpr int kRows = 5000;
constexpr int kRuns = 3;
const QString kDate = QStringLiteral("2024/03/05");

// One transaction around all inserts spares a commit per row. Numbers are unique but names repeat
// after 97 rows: row 100 gets A00100, 牛肉麵3號 and an InQty of 9.
void fillStore(DbConnection &conn)
{
    conn.beginTransaction();
    const QString day = QuotDate(kDate);
    for (int i = 1; i <= kRows; ++i)
        conn.execute(QStringLiteral("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty,"
                                    " Remark, StoreID) VALUES (%1, '20240305', 'A%2', '牛肉麵%3號', %4, 0, 2.5, 0, '冷藏', 'ZHQ')")
                         .arg(day)
                         .arg(i, 5, 10, QLatin1Char('0'))
                         .arg(i % 97)
                         .arg(i % 13));
    conn.commit();
}
} // namespace

int main(int argc, char *argv[])
{
    // Qt reads the platform when the application object is built, so this has to come first. A
    // value already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    QTemporaryDir tmp;
    ScriptedUi ui;
    st().Calendar = QStringLiteral("YYYY/MM/DD");
    st().DateSep = QStringLiteral("/");
    st().CustName = QStringLiteral("測試門市");

    StoreDb store;
    try {
        fillStore(store.open(QStringLiteral("sqlite")));
    } catch (const StoreDb::Failure &e) {
        std::fprintf(stderr, "movement_report: no store database: %s\n", e.what());
        return 1;
    }

    // Starts far above any real time, so the first run always replaces it.
    double reportMs = 1e300, floorMs = 1e300;
    int pages = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        frmPrint *w = PrintMovementReport(kDate, QString(), kRowStoreID, true);
        if (!w) {
            // With no box recorded, value(0) returns an empty entry, so the message is still
            // printed without an index error.
            std::fprintf(stderr, "movement_report: the report failed: %s\n",
                         qPrintable(ui.boxes.value(0).text));
            return 1;
        }
        w->document()->WritePdf(tmp.filePath(QStringLiteral("report.pdf")));
        reportMs = std::min(reportMs, timer.nsecsElapsed() / 1e6);
        // A reference into the report window, so the window is deleted only at the end of the run.
        const PrintDoc &doc = *w->document();
        pages = doc.PageCount();

        const std::vector<PlacedText> texts = placedTexts(doc);

        // Restarted after the texts are collected, so gathering them counts in neither time.
        timer.restart();
        paintFloor(texts, doc, tmp.filePath(QStringLiteral("floor.pdf")));
        floorMs = std::min(floorMs, timer.nsecsElapsed() / 1e6);
        delete w;
    }
    std::printf("movement_report: %d rows from SQLite, %d pages\n", kRows, pages);
    std::printf("  report, queried, built and written: %8.1f ms\n", reportMs);
    std::printf("  floor, texts painted straight:      %8.1f ms\n", floorMs);
    // The floor has no database query in it, so the ratio also carries the cost of reading the
    // rows.
    std::printf("  ratio: %.2fx (target <= 1.5x)\n", reportMs / floorMs);
    resetStation();
    return 0;
}
