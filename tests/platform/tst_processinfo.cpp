/*
 * Checks what the program knows about itself, whether the network is up, and the pause function.
 * Test overrides are set through static calls and would outlast a test, so each test that sets one
 * also takes it back.
 */
#include "platform/networkstate.h"
#include "platform/processinfo.h"
#include "platform/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QVersionNumber>

class TestProcessInfo : public QObject
{
    Q_OBJECT
private slots:
    void programFacts()
    {
        QCOMPARE(ProcessInfo::programFolder(), QCoreApplication::applicationDirPath());
        QCOMPARE(ProcessInfo::exeName(), u"platform_tst_processinfo"_qs);
        QCOMPARE(ProcessInfo::exePath(), QCoreApplication::applicationFilePath());
        QCOMPARE(QVersionNumber(ProcessInfo::versionMajor(), ProcessInfo::versionMinor(), ProcessInfo::versionRevision()),
                 QVersionNumber::fromString(QStringLiteral(ZHQ_PROJECT_VERSION)));

        // The trailing slash is dropped when the folder is read back.
        ProcessInfo::setProgramFolderForTest(u"/opt/ZM35/BIN/"_qs);
        ProcessInfo::setExeNameForTest(u"ZHQ701"_qs);
        QCOMPARE(ProcessInfo::programFolder(), u"/opt/ZM35/BIN"_qs);
        QCOMPARE(ProcessInfo::exeName(), u"ZHQ701"_qs);
        // An empty string ends an override, and the real value shows again.
        ProcessInfo::setProgramFolderForTest(QString());
        ProcessInfo::setExeNameForTest(QString());
        QCOMPARE(ProcessInfo::exeName(), u"platform_tst_processinfo"_qs);
    }

    void networkOverride()
    {
        const bool system = NetworkState::isUp();
        // Starts with the opposite of the real state, so the override shows whichever state the
        // machine is in.
        NetworkState::setOverrideForTest(!system);
        QCOMPARE(NetworkState::isUp(), !system);
        NetworkState::setOverrideForTest(false);
        QVERIFY(!NetworkState::isUp());
        NetworkState::setOverrideForTest(true);
        QVERIFY(NetworkState::isUp());
        NetworkState::setOverrideForTest(std::nullopt);
        QCOMPARE(NetworkState::isUp(), system);  // asks the system again
    }

    void waitPausesAtLeastTheTime()
    {
        QElapsedTimer t;
        t.start();
        // Wait takes seconds, so 0.02 is 20 ms. There is no upper bound, since a busy machine may
        // wake late.
        Wait(0.02);
        QVERIFY(t.elapsed() >= 20);
        Wait(0);
        Wait(-1);  // nothing to wait for
    }
};

QTEST_GUILESS_MAIN(TestProcessInfo)
#include "tst_processinfo.moc"
