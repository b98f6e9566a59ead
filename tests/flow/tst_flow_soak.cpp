#include <QtTest>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "startup/allocator.h"
#include "support/storeday.h"

// Twenty store days in one run of the program against a PostgreSQL and an FTP server that
// restart and drop on the way (see storeday.h): every day's rows are as entered, and what the
// process holds stays flat after the tenth day. The long run is bench_soak.
class TestFlowSoak : public QObject
{
    Q_OBJECT
private slots:
    // Threads that come and go (Qt's pool, whose threads leave when idle) share the program's
    // two heaps instead of each taking one of its own that grows. Eight at once, each holding
    // its memory until all have some.
    void threadsShareTwoHeaps()
    {
        SetUpAllocator();
        constexpr int kThreads = 8;
        std::atomic<int> holding{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&holding] {
                void *p = std::malloc(1000);
                ++holding;
                while (holding < kThreads)
                    std::this_thread::yield();
                std::free(p);
            });
        for (std::thread &t : threads)
            t.join();
        char *text = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&text, &size);
        malloc_info(0, out);
        std::fclose(out);
        const int heaps = int(QByteArray(text, qsizetype(size)).count("<heap nr="));
        std::free(text);
        QVERIFY2(heaps <= 2, qPrintable(QString::number(heaps)));
    }

    void twentyDaysHoldNothingMore()
    {
        constexpr int kCycles = 20, kFrom = 10;
        StoreDay day;
        const QString error = day.setUp();
        if (!PgServer::require() || QTest::currentTestFailed())
            return;
        QVERIFY2(error.isEmpty(), qPrintable(error));
        StoreDay::printHeader(stdout);
        for (int n = 1; n <= kCycles; ++n) {
            const QString fault = day.cycle(n);
            day.printRow(stdout, day.samples().last());
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("day %1: ").arg(n) + fault));
        }
        day.printGrowth(stdout, kFrom);
        QCOMPARE(day.drift(kFrom, [](const StoreDay::Sample &s) { return s.fds; }), 0);
        QCOMPARE(day.drift(kFrom, [](const StoreDay::Sample &s) { return s.connections; }), 0);
        QCOMPARE(day.drift(kFrom, [](const StoreDay::Sample &s) { return s.topLevels; }), 0);
        QVERIFY(day.at(kFrom)->connections > 0);
        // Memory only within a generous bound: the heap of a busy machine's run is noisy.
        const qint64 base = day.at(kFrom)->rssKb, last = day.samples().last().rssKb;
        QVERIFY2(last < base + base / 4, qPrintable(QStringLiteral("%1 KB -> %2 KB").arg(base).arg(last)));
    }
};

QTEST_MAIN(TestFlowSoak)
#include "tst_flow_soak.moc"
