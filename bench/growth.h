#pragma once
// Growth runs of a sheet benchmark: for each size a store database seeded once by the parent,
// then every phase (load, save, report) in a child process of its own, so that the peak memory
// it reports is that phase's alone. A child prints one "GROWTH" line the parent reads.
//
//     prog [--sizes 2000,20000,200000] [--phases load,save,report] [--databases sqlite,pg]
//          [--growth-only]
//
// Time per row is the median of the child's runs after the cold ones; the first is printed on
// its own, as it pays for the fresh memory the rows take (page faults). Where a sheet keeps its
// former list until the new one is whole (the order sheet), a load's second run is cold too:
// the second list takes fresh memory as well, and such a load leaves out two runs, at every
// size alike. Of a size's children (three, five for a load) the middle one counts. Memory is the rise of the
// child's peak resident size (VmHWM, reset through clear_refs) over its resident size before
// the phase, and "kept" what is still resident after it (heap trimmed), both per 1,000 rows.
#include "database/basadodb.h"
#include "platform/dbconnection.h"
#include "platform/processinfo.h"
#include "station/station.h"
#include "support/pgserver.h"
#include "support/storedb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <optional>

namespace growth {

const QList<int> kDefaultSizes{2000, 20000, 200000};
// Rows per INSERT of the save floors. On PostgreSQL a statement of 500 or 1,000 rows costs
// several times more per row than one of 100 to 250.
constexpr int kFloorRows = 100;
const QStringList kPhases{QStringLiteral("load"), QStringLiteral("save"), QStringLiteral("report")};

inline qint64 timedNs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

// Of an even count, the mean of the middle two: the upper one alone made the "median" of the
// two warm runs of a large save the slower of them.
inline double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

inline qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts a fresh peak: the heap handed back first, then VmHWM set to the present size.
inline qint64 startPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    return statusKb("VmRSS");
}

// What a child measured, per row and per 1,000 rows.
struct Result
{
    double nsPerRow = 0;        // median of the runs after the cold ones (the first when alone)
    double firstNsPerRow = 0;
    double peakKbPer1k = 0;
    double keptKbPer1k = 0;
    double floorNsPerRow = 0;   // saves only
    int runs = 0;
};

// Runs of a phase at a size: enough that the small sizes give a steady median.
constexpr int kLoadRuns = 5;   // the least for a load: up to two cold runs and three warm ones
inline int runsFor(int rows, int least = 1)
{
    return std::max(least, std::min(9, 60000 / std::max(rows, 1)));
}

// In the child: times `runs` runs of phase (prepare before each, untimed); the memory is the
// first run's, the time per row the median of the runs after the first `cold` ones. floor,
// when given, is timed after each run, alternately before it, also after a prepare.
inline Result measure(int rows, int runs, const std::function<void()> &prepare, const std::function<void()> &phase,
                      const std::function<void()> &floor = {}, int cold = 1)
{
    Result r;
    QList<double> ns, floorNs;
    for (int i = 0; i < runs; ++i) {
        if (floor && i % 2) {
            prepare();
            floorNs << timedNs(floor) / double(rows);
        }
        prepare();
        if (i == 0) {
            const qint64 base = startPeak();
            ns << timedNs(phase) / double(rows);
            const qint64 peak = statusKb("VmHWM");
            const qint64 kept = startPeak();
            r.peakKbPer1k = (peak - base) * 1000.0 / rows;
            r.keptKbPer1k = (kept - base) * 1000.0 / rows;
        } else {
            ns << timedNs(phase) / double(rows);
        }
        if (floor && !(i % 2)) {
            prepare();
            floorNs << timedNs(floor) / double(rows);
        }
    }
    r.firstNsPerRow = ns.value(0);
    r.nsPerRow = ns.size() > cold ? median(ns.mid(cold)) : ns.value(0);
    r.floorNsPerRow = median(floorNs);
    r.runs = runs;
    return r;
}

inline void printResult(const Result &r)
{
    std::printf("GROWTH %.3f %.3f %.3f %.3f %d %.3f\n", r.nsPerRow, r.peakKbPer1k, r.keptKbPer1k, r.floorNsPerRow,
                r.runs, r.firstNsPerRow);
    std::fflush(stdout);
}

// The child's side: the arguments after "--child": backend, rows, phase; the connection text
// in ZHQ_GROWTH_CONN.
struct ChildArgs
{
    QString backend;
    int rows = 0;
    QString phase;
};

inline std::optional<ChildArgs> childArgs(const QStringList &args)
{
    const int at = int(args.indexOf(QStringLiteral("--child")));
    if (at < 0 || at + 3 >= args.size())
        return std::nullopt;
    return ChildArgs{args[at + 1], args[at + 2].toInt(), args[at + 3]};
}

// Opens the parent's seeded store as the station's store connection, as start-up does.
inline DbConnection &openChildStore(const QString &folder)
{
    Station &s = st();
    s.ErrFile = folder + QStringLiteral("/ZHQ701.ERR");
    s.LogFile = folder + QStringLiteral("/ZHQ701.LOG");
    s.StoreConn = std::make_unique<DbConnection>();
    s.StoreConn->open(qEnvironmentVariable("ZHQ_GROWTH_CONN"));
    SetDBType(s.StoreConn.get());
    return *s.StoreConn;
}

// The parent's side.
struct Options
{
    QList<int> sizes = kDefaultSizes;
    QStringList phases = kPhases;
    QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
    bool growthOnly = false;
    bool skipGrowth = false;
};

inline Options options(const QStringList &args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sizes") && i + 1 < args.size()) {
            o.sizes.clear();
            for (const QString &n : args[++i].split(u',', Qt::SkipEmptyParts))
                if (n.toInt() > 0)
                    o.sizes << n.toInt();
            if (o.sizes.isEmpty())
                o.skipGrowth = true;
        } else if (args[i] == QLatin1String("--phases") && i + 1 < args.size()) {
            o.phases = args[++i].split(u',', Qt::SkipEmptyParts);
        } else if (args[i] == QLatin1String("--databases") && i + 1 < args.size()) {
            o.backends = args[++i].split(u',', Qt::SkipEmptyParts);
        } else if (args[i] == QLatin1String("--growth-only")) {
            o.growthOnly = true;
        } else if (args[i] == QLatin1String("--no-growth")) {
            o.skipGrowth = true;
        }
    }
    return o;
}

inline std::optional<Result> runChild(const QString &backend, int rows, const QString &phase, const QString &connText)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZHQ_GROWTH_CONN"), connText);
    p.setProcessEnvironment(env);

    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), backend, QString::number(rows), phase});
    const bool finished = p.waitForFinished(-1);
    // The offscreen platform's notes on every shown window are noise here.
    for (const QByteArray &line : p.readAllStandardError().split('\n'))
        if (!line.isEmpty() && !line.contains("propagateSizeHints") && !line.contains("XDG_RUNTIME_DIR"))
            std::fprintf(stderr, "%s\n", line.constData());
    if (!finished || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %d %s: the child failed (exit %d)\n", qPrintable(backend), rows, qPrintable(phase),
                     p.exitCode());
        return std::nullopt;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 7 && f[0] == "GROWTH")
            return Result{f[1].toDouble(), f[6].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(),
                          f[5].toInt()};
    }
    return std::nullopt;
}

// Seeds a fresh store of each size with seed(conn, rows), runs every phase in its child and
// prints the table and the ratios of the largest size against the smallest.
inline void run(const QString &title, const Options &o, const std::function<void(DbConnection &, int)> &seed)
{
    if (o.skipGrowth)
        return;
    QElapsedTimer total;
    total.start();
    std::printf("\n%s growth (time per row, peak and kept memory per 1,000 rows; save floor: the same delete and\n"
                "the rows as multi-row INSERTs in one transaction)\n",
                qPrintable(title));
    std::printf("%-10s %-6s %8s %4s %10s %10s %12s %12s %12s %7s\n", "database", "phase", "rows", "runs", "us/row",
                "1st us/row", "peak KB/1k", "kept KB/1k", "floor us/row", "/floor");
    for (const QString &backend : o.backends) {
        const QString label = backend == QLatin1String("pg") ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
        if (backend == QLatin1String("pg") && !PgServer::require()) {
            std::printf("%-10s server not available\n", qPrintable(label));
            continue;
        }
        QHash<QString, QList<Result>> byPhase;
        StoreDb store;
        QStringList connTexts;
        for (int rows : o.sizes) {
            try {
                resetStation();
                DbConnection &conn = store.open(backend);
                seed(conn, rows);
                // A store's server has gathered its statistics long before. Without them, a
                // load that started before autovacuum's first ANALYZE was still running after
                // a quarter of an hour at 200,000 materials.
                if (backend == QLatin1String("pg"))
                    conn.execute(QStringLiteral("ANALYZE MATLIST, MATIO, MATORDER"));
                connTexts << conn.connectionString();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s: no store database: %s\n", qPrintable(label), e.what());
                return;
            }
            resetStation();
        }
        // One child's times differ from the next one's by more than its runs differ (heap
        // layout, a busy neighbour): a slow spell of this shared machine, up to twice as slow
        // for a minute or more, can take a whole child. So every size takes the middle of
        // three children, a load, which is cheap, of five, and the sizes take turns, so that
        // a slow spell does not fall on one size alone. A phase's rounds all end before the
        // next phase starts: the loads read tables no save has rewritten yet.
        auto childrenFor = [](const QString &phase) { return phase == QLatin1String("load") ? 5 : 3; };
        QHash<QString, QList<Result>> tries;   // "size phase" -> the children's results
        for (const QString &phase : o.phases)
            for (int round = 0; round < childrenFor(phase); ++round)
                for (int i = 0; i < o.sizes.size(); ++i)
                    if (const auto one = runChild(backend, o.sizes[i], phase, connTexts[i]))
                        tries[QString::number(o.sizes[i]) + u' ' + phase] << *one;
        for (int rows : o.sizes) {
            for (const QString &phase : o.phases) {
                QList<Result> results = tries.value(QString::number(rows) + u' ' + phase);
                if (results.size() < childrenFor(phase))
                    continue;
                std::sort(results.begin(), results.end(),
                          [](const Result &a, const Result &b) { return a.nsPerRow < b.nsPerRow; });
                const Result *r = &results[results.size() / 2];
                byPhase[phase] << *r;
                std::printf("%-10s %-6s %8d %4d %10.2f %10.2f %12.1f %12.1f", qPrintable(label), qPrintable(phase),
                            rows, r->runs, r->nsPerRow / 1000, r->firstNsPerRow / 1000, r->peakKbPer1k, r->keptKbPer1k);
                if (r->floorNsPerRow > 0)
                    std::printf(" %12.2f %7.2f", r->floorNsPerRow / 1000, r->nsPerRow / r->floorNsPerRow);
                std::printf("\n");
                std::fflush(stdout);
            }
        }
        if (o.sizes.size() < 2)
            continue;
        for (const QString &phase : o.phases) {
            const QList<Result> &r = byPhase[phase];
            if (r.size() != o.sizes.size())
                continue;
            std::printf("%-10s %-6s %dk/%dk: time/row %.2fx (target <= 1.3x; first runs %.2fx), peak memory/row %.2fx, "
                        "kept memory/row %.2fx\n",
                        qPrintable(label), qPrintable(phase), o.sizes.last() / 1000, o.sizes.first() / 1000,
                        r.last().nsPerRow / r.first().nsPerRow, r.last().firstNsPerRow / r.first().firstNsPerRow,
                        r.last().peakKbPer1k / r.first().peakKbPer1k,
                        r.last().keptKbPer1k / r.first().keptKbPer1k);
        }
    }
    std::printf("%s growth run: %.0f s\n", qPrintable(title), total.nsecsElapsed() / 1e9);
}

// Seeding helper: rows of one table written as multi-row INSERTs of `chunk` rows.
inline void insertRows(DbConnection &conn, const QString &head, int rows, const std::function<QString(int)> &values,
                       int chunk = 500)
{
    QString sql;
    for (int i = 0; i < rows; ++i) {
        sql += (i % chunk == 0 ? head : QStringLiteral(", ")) + values(i);
        if (i % chunk == chunk - 1 || i == rows - 1) {
            conn.execute(sql);
            sql.clear();
        }
    }
}

// The growth runs' material master: materials "M" and i in six figures named 物料i, of five
// categories 類0..類4, with remark as SQL text (NULL allowed), as multi-row INSERTs.
inline void insertMaterials(DbConnection &conn, int materials, const QString &remark)
{
    insertRows(conn, QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType, Remark) VALUES "), materials,
               [&](int i) {
                   return QStringLiteral("('M%1', '物料%2', '包', '類%3', %4)")
                       .arg(i, 6, 10, QChar(u'0'))
                       .arg(i)
                       .arg(i % 5)
                       .arg(remark);
               });
}

// A save's floor: the same delete and the rows as multi-row INSERTs, built beforehand, in one
// transaction.
inline std::function<void()> saveFloor(DbConnection &conn, const QString &del, const QStringList &inserts)
{
    return [&conn, del, inserts] {
        conn.beginTransaction();
        conn.execute(del);
        for (const QString &s : inserts)
            conn.execute(s);
        conn.commit();
    };
}

// A save phase's prepare: every save and floor deletes and writes the whole day again, and on
// PostgreSQL the dead rows would pile up over the runs and children and start autovacuum
// beside a timed one. Nothing on SQLite.
inline std::function<void()> vacuumBefore(DbConnection &conn, const QString &backend, const QString &table)
{
    if (backend != QLatin1String("pg"))
        return [] {};
    const QString sql = QStringLiteral("VACUUM ") + table;
    return [&conn, sql] { conn.execute(sql); };
}

// The main of a sheet benchmark. A child (see childArgs) runs child(args, scratch folder) and
// returns its code. The parent runs bench(label, store, backend) on SQLite and PostgreSQL
// unless --growth-only, then the growth runs of `title` with seed.
inline int benchMain(int argc, char **argv, const QString &title,
                     const std::function<int(const ChildArgs &, const QString &)> &child,
                     const std::function<void(const QString &, StoreDb &, const QString &)> &bench,
                     const std::function<void(DbConnection &, int)> &seed)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ProcessInfo::setProgramFolderForTest(dir.path());
    ProcessInfo::setExeNameForTest(QStringLiteral("ZHQ701"));
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());

    if (const auto a = childArgs(app.arguments())) {
        try {
            return child(*a, dir.path());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "growth child: %s\n", e.what());
            return 1;
        }
    }
    const Options o = options(app.arguments());
    if (!o.growthOnly) {
        StoreDb store;
        try {
            bench(QStringLiteral("SQLite"), store, QStringLiteral("sqlite"));
            if (PgServer::require())
                bench(QStringLiteral("PostgreSQL"), store, QStringLiteral("pg"));
            else
                std::printf("PostgreSQL: server not available\n");
        } catch (const StoreDb::Failure &e) {
            std::fprintf(stderr, "no store database: %s\n", e.what());
            return 1;
        }
    }
    run(title, o, seed);
    return 0;
}

} // namespace growth
