// bench_soak [cycles] [--trim] [--pixmap-cache KB] [--smaps DAY,...]: plays a store's day (tests/support/storeday.h) `cycles` times (500 by
// default) in one run of the program, the PostgreSQL server restarted every tenth day and an
// FTP transfer dropped every seventh, and prints per day the time, resident memory, open file
// descriptors, the store database's sessions on the server and the top-level widgets; at the
// end their growth from day 10 to the last (targets: memory within 1.05x, the last 50 days'
// time within 1.1x of days 10-60, the counts flat). --trim hands the free heap back before each
// sample, which tells memory kept from memory the allocator holds. --pixmap-cache KB sets Qt's
// pixmap cache limit (10,240 KB by default): the style's and the icons' pixmaps fill it over
// the first 40 days, as each new dialog draws under new palette and icon keys. --smaps copies
// the process's memory map (/proc/self/smaps) at the end of the days given into
// soak-smaps-DAY.txt in the folder it was started in, to tell the heap from the rest.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmapCache>
#include <cstdio>

#include "startup/allocator.h"
#include "support/storeday.h"

int main(int argc, char **argv)
{
    // The program's heap, as its start-up sets it.
    SetUpAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int cycles = 500;
    bool trim = false;
    QList<int> smapsAt;
    // The program moves into its station's folder.
    const QString startFolder = QDir::currentPath();
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--trim")
            trim = true;
        else if (QByteArray(argv[i]) == "--pixmap-cache" && i + 1 < argc)
            QPixmapCache::setCacheLimit(QByteArray(argv[++i]).toInt());
        else if (QByteArray(argv[i]) == "--smaps" && i + 1 < argc)
            for (const QByteArray &d : QByteArray(argv[++i]).split(','))
                smapsAt << d.toInt();
        else if (QByteArray(argv[i]).toInt() > 0)
            cycles = QByteArray(argv[i]).toInt();
    }
    StoreDay day;
    day.setVerbose(true);
    day.setTrim(trim);
    const QString error = day.setUp();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(error));
        return 1;
    }
    StoreDay::printHeader(stdout);
    int faults = 0;
    for (int n = 1; n <= cycles; ++n) {
        const QString fault = day.cycle(n);
        day.printRow(stdout, day.samples().last());
        if (smapsAt.contains(n)) {
            QFile map(QStringLiteral("/proc/self/smaps")), copy(startFolder + QStringLiteral("/soak-smaps-%1.txt").arg(n));
            if (map.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
                copy.write(map.readAll());
        }
        if (!fault.isEmpty()) {
            ++faults;
            std::printf("  day %d: %s\n", n, qPrintable(fault));
        }
    }
    day.printGrowth(stdout, 10);
    std::printf("days with a fault: %d of %d\n", faults, cycles);
    return faults ? 1 : 0;
}
