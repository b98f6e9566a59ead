#include <QtTest>
#include <cstdio>

#include "support/storeday.h"

// Twenty store days in one run of the program against a PostgreSQL and an FTP server that
// restart and drop on the way (see storeday.h): every day's rows are as entered, and what the
// process holds stays flat after the tenth day. The long run is bench_soak.
class TestFlowSoak : public QObject
{
    Q_OBJECT
private slots:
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
