// The delivery import, against floors measured in the same run:
//   read: a 100,000-line delivery file (1,000 stores x 100 materials, Big5) into the check
//         list, against reading the same file and cutting every line at its commas;
//   peak: the peak resident memory of reading a 240 MB delivery file into the check list,
//         against a 1 MB file with the same lines for this store (target: within 1.2x);
//   post: confirming 2,000 lines on PostgreSQL over loopback (1,000 materials with a movement
//         row, 1,000 without), against the same delete, inserts and updates sent as one
//         multi-row statement each in one transaction.
// Prints both times and the ratio (medians of several runs). Not a test.
#include "benchclock.h"
#include "controls/sheet.h"
#include "database/deliverysql.h"
#include "hqexchange/fmorderlist.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "station/station.h"
#include "support/pgserver.h"
#include "support/scriptedui.h"
#include "support/storedb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kStores = 1000;
constexpr int kMaterials = 100;
// Kept even, so that the even and odd indexes in benchPost split it into 1,000 updates and 1,000
// inserts.
constexpr int kPostLines = 2000;
// An odd count gives the runs one middle value; the side that goes first alternates with the run
// number.
constexpr int kRuns = 9;
// The same day is written out as '2024/03/05 00:00:00' in the SQL of resetDay and of the floor in
// benchPost, so a change here has to be made there too.
const QString kDay = QStringLiteral("2024/03/05");

// Pads the number to four digits: 500 gives S0500, and 0 to 999 give ids of equal length, so each
// store's lines take the same room.
QString storeId(int i)
{
    return QStringLiteral("S%1").arg(i, 4, 10, QChar(u'0'));
}

// The process's peak resident memory (VmHWM) in KiB; resetPeak sets it to the present use.
qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The line looks like "VmHWM:   12345 kB": mid(6) drops the label, trimmed() the padding, and
    // the first word is the number. When the file or the line is missing the result is -1, which
    // benchPeak takes as not measurable.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A delivery file of about the given size: this store's kMaterials lines in the middle of other
// stores' lines. Written piece by piece, so writing it does not raise the peak.
QString writeSized(const QString &folder, qint64 bytes, const QString &store)
{
    // The size is part of the name, so the small and the large file can lie in one folder, beside
    // the MatOrder.txt of benchRead.
    const QString path = folder + QStringLiteral("/MatOrder%1.txt").arg(bytes);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return path;
    }
    f.write("StoreID,OrderDate,OrderNo,MatName,Qty,Remark\r\n");
    // One store's block, already in the legacy code page. Quantities run from 0.5 to 12.5;
    // material 14, for example, gets 14 % 13 + 0.5 = 1.5.
    auto storeLines = [&](const QString &id) {
        QString text;
        for (int m = 0; m < kMaterials; ++m)
            text += QStringLiteral("'%1','2024/03/05 00:00:00','20240305','鮮奶物料%2',%3,''\r\n").arg(id).arg(m).arg(m % 13 + 0.5);
        return CodePage::toLegacy(text);
    };
    const QByteArray mine = storeLines(store);
    // The store's own block counts as written from the start, though it goes out later, so the
    // loop stops at the first block that brings the total to the wanted size.
    qint64 written = mine.size();
    int other = 0;
    bool placed = false;
    while (written < bytes) {
        if (!placed && written >= bytes / 2) {
            f.write(mine);
            placed = true;
        }
        // The other stores are X000000, X000001 and so on; the leading X keeps them from ever
        // equalling an id made by storeId.
        const QByteArray block = storeLines(QStringLiteral("X%1").arg(other++, 6, 10, QChar(u'0')));
        f.write(block);
        written += block.size();
    }
    // Reached when the loop ended before its halfway check could place the block, as with a size
    // no larger than the block itself. The store's lines are thus in the file at any size.
    if (!placed)
        f.write(mine);
    return path;
}

// Reads the small file twice and the large one once through the same form, and compares the last
// two peaks. Both files hold the same 100 lines for the store, so what differs is the amount of
// foreign lines to pass over.
void benchPeak(const QString &folder)
{
    const QString store = storeId(kStores / 2);
    st().StoreID = store;
    const QString small = writeSized(folder, 1 << 20, store);
    const QString large = writeSized(folder, qint64(240) << 20, store);
    fmOrderList w;
    Sheet *fg = w.findChild<Sheet *>(QStringLiteral("fgList"));
    // The form is cleared before the peak is reset, so the mark starts from the memory in use just
    // before the load. The -1 is spelled as qint64 because both returns of the lambda must have
    // one type.
    auto peakOf = [&](const QString &path, int &rows) {
        w.InitForm();
        if (!resetPeak())
            return qint64(-1);
        w.LoadTextToDB(path);
        rows = fg->rows() - 1;
        return peakKiB();
    };
    int smallRows = 0, largeRows = 0;
    peakOf(small, smallRows);   // the first reading sets up what every reading reuses
    const qint64 s = peakOf(small, smallRows);
    const qint64 l = peakOf(large, largeRows);
    // Frees the 240 MB at once; the temporary folder itself lives until main ends.
    QFile::remove(large);
    // Catches the -1 of a failed reset as well as that of a failed reading.
    if (s <= 0 || l <= 0) {
        std::printf("peak: this system does not tell the peak memory, not measured\n");
        return;
    }
    std::printf("peak memory reading 240 MB (%d lines of the store): %.1f MB, 1 MB (%d lines): %.1f MB, ratio %.2f "
                "(target <= 1.2)\n", largeRows, l / 1024.0, smallRows, s / 1024.0, double(l) / double(s));
}

// Times the form's import and the bare read-and-split on the same file. Writing the file stays
// outside both timings.
void benchRead(const QString &folder)
{
    const QString path = folder + QStringLiteral("/MatOrder.txt");
    {
        QString text = QStringLiteral("StoreID,OrderDate,OrderNo,MatName,Qty,Remark\r\n");
        for (int s = 0; s < kStores; ++s)
            for (int m = 0; m < kMaterials; ++m)
                text += QStringLiteral("'%1','2024/03/05 00:00:00','20240305','鮮奶物料%2',%3,''\r\n")
                            .arg(storeId(s)).arg(m).arg(m % 13 + 0.5);
        // The file object ends with this block, which flushes and closes the file before the first
        // run opens it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(CodePage::toLegacy(text)) < 0)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
    st().StoreID = storeId(kStores / 2);

    fmOrderList w;
    Sheet *fg = w.findChild<Sheet *>(QStringLiteral("fgList"));
    QList<qint64> read, floor;
    int rows = 0;
    qsizetype floorFields = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Clearing the form is left out of the time; only the load is measured.
        auto program = [&] {
            w.InitForm();
            read << timed([&] { w.LoadTextToDB(path); });
            rows = fg->rows() - 1;
        };
        // The floor does the least any import must: read, convert, split. Its field count should
        // be 600,007: six for each of 100,000 lines, six for the heading, and one for the empty
        // piece after the last line break.
        auto plain = [&] {
            floor << timed([&] {
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly))
                    return;
                const QStringList lines = CodePage::fromLegacy(f.readAll()).split(QStringLiteral("\r\n"));
                floorFields = 0;
                for (const QString &line : lines)
                    floorFields += line.split(u',').size();
            });
        };
        // Alternating the order spreads the effect of warm caches over both sides: with nine runs
        // the program goes first in five and the floor in four.
        if (run % 2) {
            plain();
            program();
        } else {
            program();
            plain();
        }
    }
    const double r = medianMs(read), f = medianMs(floor);
    std::printf("read %d lines (%d of the store): %.1f ms, floor %.1f ms (%lld fields), ratio %.2f (target <= 3)\n",
                kStores * kMaterials, rows, r, f, static_cast<long long>(floorFields), f > 0 ? r / f : 0.0);
}

// The day as the posting leaves it before each run: half the materials with a movement row,
// no order rows.
void resetDay(DbConnection &conn)
{
    conn.execute(QStringLiteral("DELETE FROM MATIO"));
    conn.execute(QStringLiteral("DELETE FROM MATORDER"));
    QStringList values;
    // Even numbers only: M0, M2 up to M1998. Both sides in benchPost rely on this, since even
    // lines find a row to update and odd ones do not.
    for (int i = 0; i < kPostLines; i += 2)
        values << QStringLiteral("('2024/03/05 00:00:00', '20240305', 'M%1', '物料%1', 1, 2, 0, 0, 'ZHQ')").arg(i);
    conn.execute(QStringLiteral("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, "
                                "StoreID) VALUES ") + values.join(u','));
    // PostgreSQL refuses VACUUM inside a transaction, so resetDay must be called with none open.
    // It clears the rows deleted by the run before and renews the statistics, so that each run
    // starts from like tables.
    conn.execute(QStringLiteral("VACUUM ANALYZE MATIO"));
    conn.execute(QStringLiteral("VACUUM ANALYZE MATORDER"));
}

// Posts the same lines by PostDelivery and by hand-written bulk SQL, with resetDay before each,
// outside the timing.
void benchPost(StoreDb &store)
{
    if (!PgServer::require()) {
        std::printf("post: no PostgreSQL server here, not measured\n");
        return;
    }
    // The benches before this one left their own store id in the station; the calendar settings
    // follow the reset so that they are not lost to it.
    resetStation();
    st().Calendar = QStringLiteral("YYYY/MM/DD");
    st().DateSep = QStringLiteral("/");
    DbConnection &conn = store.open(QStringLiteral("pg"));
    {
        // The names have to match those in rows below and in resetDay, as the floor's update finds
        // its rows by name.
        QStringList values;
        for (int i = 0; i < kPostLines; ++i)
            values << QStringLiteral("('M%1', '物料%1', '包', 'A')").arg(i);
        conn.execute(QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType) VALUES ") + values.join(u','));
    }
    QList<DeliveryPosting> rows;
    for (int i = 0; i < kPostLines; ++i)
        rows.append({QStringLiteral("物料%1").arg(i), QString::number(i % 37 + 0.25)});

    ScriptedUi ui;
    QStringList trace;
    QList<qint64> post, floor;
    int statements = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto program = [&] {
            resetDay(conn);
            // The trace is emptied and attached after resetDay and detached after the posting, so
            // the statement count covers the posting alone. The count printed is that of the last
            // run.
            trace.clear();
            conn.setTrace(&trace);
            post << timed([&] {
                if (!PostDelivery(conn, kDay, rows))
                    std::fprintf(stderr, "posting failed\n");
            });
            conn.setTrace(nullptr);
            statements = int(trace.size());
        };
        auto plain = [&] {
            resetDay(conn);
            // Building the value lists is timed too, as part of the cost of sending the lines.
            floor << timed([&] {
                QStringList orders, updates, inserts;
                for (int i = 0; i < kPostLines; ++i) {
                    const QString name = rows[i].matName;
                    orders << QStringLiteral("('ZHQ', '2024/03/05 00:00:00', '20240305', '', '%1', %2, 0, '', now())")
                                  .arg(name, rows[i].qty);
                    if (i % 2 == 0)
                        updates << QStringLiteral("('%1', %2)").arg(name, rows[i].qty);
                    else
                        inserts << QStringLiteral("('2024/03/05 00:00:00', '20240305', 'M%1', '%2', %3, 0, 0, 0, '', 'ZHQ', now())")
                                       .arg(i).arg(name, rows[i].qty);
                }
                conn.beginTransaction();
                conn.execute(QStringLiteral("DELETE FROM MATORDER WHERE OrderDate = '2024/03/05 00:00:00'"));
                conn.execute(QStringLiteral("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatNo, MatName, Qty, MatPrice, "
                                            "Remark, FileDate) VALUES ") + orders.join(u','));
                conn.execute(QStringLiteral("UPDATE MATIO m SET InQty = v.q FROM (VALUES ") + updates.join(u',')
                             + QStringLiteral(") AS v(n, q) WHERE m.MatName = v.n AND m.OPDate = '2024/03/05 00:00:00' "
                                              "AND m.StoreID = 'ZHQ'"));
                conn.execute(QStringLiteral("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, "
                                            "ScrapQty, Remark, StoreID, FileDate) VALUES ") + inserts.join(u','));
                conn.commit();
            });
        };
        if (run % 2) {
            plain();
            program();
        } else {
            program();
            plain();
        }
    }
    // A message box during posting means it did not run as expected; it is reported, and the
    // figures are still printed.
    if (!ui.boxes.isEmpty())
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(ui.boxes.first().text));
    const double p = medianMs(post), f = medianMs(floor);
    std::printf("post %d lines on PostgreSQL: %.1f ms (%d statements), floor %.1f ms (5 statements), ratio %.2f "
                "(target <= 2)\n", kPostLines, p, statements, f, f > 0 ? p / f : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform when constructed. Without a
    // setting the bench runs with no display; a value already set is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    benchRead(dir.path());
    benchPeak(dir.path());
    StoreDb store;
    benchPost(store);
    // The ratios are only printed against their targets; missing one does not change the exit
    // code.
    return 0;
}
