#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtTest>

#include "platform/startuptrace.h"
#include "startup/startupprobe.h"

#include <cstdio>
#include <unistd.h>

namespace {
// What the process writes to stderr while run runs.
template <typename Run>
QByteArray stderrOf(Run run)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    file.seek(0);
    return file.readAll();
}
}

// The start-up trace: a logging category, off by default, turned on by ZHQ_STARTUP_TRACE=1 or
// by its rules, each mark written with its times for the benchmark.
class TestStartupProbe : public QObject
{
    Q_OBJECT

private slots:
    void offUnlessAskedFor()
    {
        qunsetenv("ZHQ_STARTUP_TRACE");
        InstallStartupTrace();
        QVERIFY(!lcStartup().isDebugEnabled());
        QVERIFY(lcStartup().isWarningEnabled());
        QCOMPARE(stderrOf([] { qCDebug(lcStartup, "unseen"); }), QByteArray());
    }

    void marksCarryTheirTimes()
    {
        qputenv("ZHQ_STARTUP_TRACE", "1");
        InstallStartupTrace();
        InstallStartupTrace();  // a second call installs nothing twice
        QVERIFY(lcStartup().isDebugEnabled());
        const qint64 before = MonotonicNs();
        const QByteArray out = stderrOf([] {
            qCDebug(lcStartup, "settings");
            qCDebug(lcStartup, "store-connection");
        });
        const qint64 after = MonotonicNs();
        static const QRegularExpression line(QStringLiteral("^trace (\\d+) (\\d+) (\\S+)$"));
        const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        qint64 last = before;
        for (int i = 0; i < 2; ++i) {
            const auto m = line.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            const qint64 ns = m.captured(1).toLongLong();
            QVERIFY(ns >= last && ns <= after);
            QVERIFY(m.captured(2).toLongLong() > 0);
            QCOMPARE(m.captured(3), i == 0 ? u"settings"_qs : u"store-connection"_qs);
            last = ns;
        }
        qunsetenv("ZHQ_STARTUP_TRACE");
    }

    // Rules of the category's own turn it on as the variable does; other messages pass on to
    // the handler that was there before (here the test's own, which checks them).
    void rulesAndOtherMessages()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("zhq.startup.debug=false"));
        QVERIFY(!lcStartup().isDebugEnabled());
        QLoggingCategory::setFilterRules(QStringLiteral("zhq.startup.debug=true"));
        QVERIFY(stderrOf([] { qCDebug(lcStartup, "rights"); }).startsWith("trace "));
        QTest::ignoreMessage(QtWarningMsg, "not a mark");
        QTest::ignoreMessage(QtInfoMsg, "nor this");
        const QByteArray out = stderrOf([] {
            qWarning("not a mark");
            qCInfo(lcStartup, "nor this");
        });
        QVERIFY(!out.contains("trace"));
        QLoggingCategory::setFilterRules(QString());
    }
};

QTEST_GUILESS_MAIN(TestStartupProbe)
#include "tst_startupprobe.moc"
