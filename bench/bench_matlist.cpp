// Loading headquarters' material master of 20,000 materials (zhq701-setup-station --materials),
// on an SQLite file and on PostgreSQL over loopback, against a floor measured in the same run:
// the same rows inserted by prebuilt multi-row INSERTs in one transaction. Prints the medians
// of the file read, the first load (all added), a load that changes nothing, one that changes
// every name, and each load's ratio to the floor. Not a test.
#include "benchclock.h"
#include "database/matlistfile.h"
#include "database/matlistload.h"
#include "database/matlistsql.h"
#include "platform/dbconnection.h"
#include "support/pgserver.h"
#include "support/storedb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Writes two CSV files that differ only in the material names, then runs the same five rounds on
// each database. A round reads the files, prepares the floor's INSERTs untimed, times the floor,
// and then times three loads one after another. The order of the loads matters, because each one's
// work depends on the rows the previous one left in MATLIST.
constexpr int kMaterials = 20000;
constexpr int kRuns = 5;

QString writeFile(const QString &path, const QString &namePrefix)
{
    QString text = QStringLiteral("MatNo,MatName,MatUnit,MatType,MatPrice,SafeQty,StandardQty,Remark\r\n");
    for (int i = 1; i <= kMaterials; ++i)
        text += QStringLiteral("M%1,%2%3,公斤,類%4,%5.5,5,10,備註\r\n").arg(i, 5, 10, QChar(u'0')).arg(namePrefix).arg(i).arg(i % 9).arg(i % 500);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The three leading bytes are the UTF-8 byte order mark.
    f.write("\xEF\xBB\xBF" + text.toUtf8());
    return path;
}

void bench(const QString &label, StoreDb &store, const QString &backend, const QString &folder)
{
    DbConnection &conn = store.open(backend);
    const QString first = writeFile(folder + QStringLiteral("/a.csv"), QStringLiteral("物料"));
    const QString second = writeFile(folder + QStringLiteral("/b.csv"), QStringLiteral("新物料"));
    QList<qint64> read, floor, add, same, change;
    for (int run = 0; run < kRuns; ++run) {
        MatListFile a, b;
        // Only the first file's read is timed; the second has the same number of lines and is
        // needed just for the changing load.
        read << timed([&] { a = ReadMatListFile(first); });
        b = ReadMatListFile(second);

        QStringList inserts;
        // A true result from add is the cue to take the statement gathered so far. Building the
        // SQL here keeps its cost out of the floor.
        MatListInsertBatch batch(conn.dialect(), a.columns);
        for (const MatListEntry &e : a.entries) {
            if (batch.add(e))
                if (const QString rest = batch.take(); !rest.isEmpty())
            inserts << rest;
        }
        // Picks up the last, partly filled batch, which the loop may have left behind.
        if (const QString rest = batch.take(); !rest.isEmpty())
            inserts << rest;
        conn.execute(QStringLiteral("DELETE FROM MATLIST"));
        floor << timed([&] {
            conn.beginTransaction();
            for (const QString &sql : inserts)
                conn.execute(sql);
            conn.commit();
        });
        // Removes the floor's rows, so that the first load finds an empty table and has to add
        // every material.
        conn.execute(QStringLiteral("DELETE FROM MATLIST"));
        add << timed([&] { LoadMatList(conn, a, false); });
        // The table now holds exactly what this load brings, so the time is that of finding
        // nothing to change.
        same << timed([&] { LoadMatList(conn, a, false); });
        // Same material numbers, other names: every row differs from the stored one.
        change << timed([&] { LoadMatList(conn, b, false); });
        conn.execute(QStringLiteral("DELETE FROM MATLIST"));
    }
    const double f = medianMs(floor);
    std::printf("%s, %d materials: file read %.0f ms; floor (bare inserts) %.0f ms\n", qPrintable(label), kMaterials, medianMs(read), f);
    std::printf("  all added    %7.0f ms  %.2f x floor\n", medianMs(add), medianMs(add) / f);
    std::printf("  none changed %7.0f ms  %.2f x floor\n", medianMs(same), medianMs(same) / f);
    std::printf("  all changed  %7.0f ms  %.2f x floor\n", medianMs(change), medianMs(change) / f);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    StoreDb store;
    try {
        bench(QStringLiteral("SQLite"), store, QStringLiteral("sqlite"), dir.path());
        // A missing PostgreSQL server is reported but isn't a failure; an exception from either
        // database ends with exit code 1.
        if (PgServer::require())
            bench(QStringLiteral("PostgreSQL"), store, QStringLiteral("pg"), dir.path());
        else
            std::printf("PostgreSQL: server not available\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_matlist: %s\n", e.what());
        return 1;
    }
    return 0;
}
