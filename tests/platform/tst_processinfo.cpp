#include "networkstate.h"
#include "processinfo.h"
#include "wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

class TestProcessInfo : public QObject
{
    Q_OBJECT
private slots:
    void programFacts()
    {
        QCOMPARE(ProcessInfo::programFolder(), QCoreApplication::applicationDirPath());
        QCOMPARE(ProcessInfo::exeName(), u"platform_tst_processinfo"_qs);
        QCOMPARE(ProcessInfo::exePath(), QCoreApplication::applicationFilePath());
        QCOMPARE((QList<int>{ProcessInfo::versionMajor(), ProcessInfo::versionMinor(), ProcessInfo::versionRevision()}),
                 (QList<int>{1, 0, 0}));

        ProcessInfo::setProgramFolderForTest(u"/opt/ZM35/BIN/"_qs);
        ProcessInfo::setExeNameForTest(u"ZHQ701"_qs);
        QCOMPARE(ProcessInfo::programFolder(), u"/opt/ZM35/BIN"_qs);
        QCOMPARE(ProcessInfo::exeName(), u"ZHQ701"_qs);
        ProcessInfo::setProgramFolderForTest(QString());
        ProcessInfo::setExeNameForTest(QString());
        QCOMPARE(ProcessInfo::exeName(), u"platform_tst_processinfo"_qs);
    }

    void networkOverride()
    {
        NetworkState::setOverrideForTest(false);
        QVERIFY(!NetworkState::isUp());
        NetworkState::setOverrideForTest(true);
        QVERIFY(NetworkState::isUp());
        NetworkState::setOverrideForTest(std::nullopt);
        NetworkState::isUp();  // the system's answer, whatever it is here
    }

    void waitPausesAtLeastTheTime()
    {
        QElapsedTimer t;
        t.start();
        Wait(0.02);
        QVERIFY(t.elapsed() >= 20);
        Wait(0);
        Wait(-1);  // nothing to wait for
    }
};

QTEST_GUILESS_MAIN(TestProcessInfo)
#include "tst_processinfo.moc"
