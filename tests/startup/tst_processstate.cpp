#include <QTemporaryDir>
#include <QtTest>

#include "database/basadodb.h"
#include "database/msgcatalog.h"
#include "platform/codepage.h"
#include "platform/comport.h"
#include "platform/dbconnection.h"
#include "platform/mdbreader.h"
#include "platform/networkstate.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "startup/bmmain.h"
#include "station/errlog.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"

// One call gives a test a process as the program starts it: every floor's settings are changed
// here, and each must be back after resetProcessState().
class TestProcessState : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void cleanupTestCase() { resetProcessState(); }

    void everyFloorIsBackAsAtStart()
    {
        resetProcessState();
        const QString codePage = CodePage::legacy();
        const QString folder = ProcessInfo::programFolder();
        const QString exe = ProcessInfo::exeName();
        const bool network = NetworkState::isUp();
        const UiHost *silent = &ui();
        qputenv("ZHQ_COMPORT_DIR", m_dir.path().toLocal8Bit());

        QVERIFY(CodePage::setLegacy(QStringLiteral("CP1252")));
        QTest::ignoreMessage(QtWarningMsg, "(ResetComPort)重設通訊埠失敗:COM9");
        QVERIFY(!ResetComPort(QStringLiteral("COM9")));
        ProcessInfo::setProgramFolderForTest(m_dir.path());
        ProcessInfo::setExeNameForTest(QStringLiteral("OTHER"));
        NetworkState::setOverrideForTest(!network);
        MdbReader::setLimits({1, 1});
        st().UserID = QStringLiteral("DEMO");
        setLogClockForTest([] { return QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)); });
        int retries = 0;
        SetConnectRetryWaitForTest([&](int) { ++retries; });
        LoadMsgTable(Recordset({"MsgID", "MsgText"}, {{"ProgStopRun", "程式停止執行!"}}));
        QCOMPARE(IDMSG(QStringLiteral("ProgStopRun")), QStringLiteral("程式停止執行!"));
        auto scripted = std::make_unique<ScriptedUi>();

        resetProcessState();

        QCOMPARE(CodePage::legacy(), codePage);
        QCOMPARE(ComPort::lastSetting(), QString());
        // No host is left to take the run-log line: it goes to the warning log.
        QTest::ignoreMessage(QtWarningMsg, "(ResetComPort)重設通訊埠失敗:COM9");
        ResetComPort(QStringLiteral("COM9"));
        QCOMPARE(ProcessInfo::programFolder(), folder);
        QCOMPARE(ProcessInfo::exeName(), exe);
        QCOMPARE(NetworkState::isUp(), network);
        QCOMPARE(MdbReader::limits().timeMs, MdbReader::Limits().timeMs);
        QCOMPARE(MdbReader::limits().memoryBytes, MdbReader::Limits().memoryBytes);
        QCOMPARE(st().UserID, QString());
        QCOMPARE(&ui(), silent);
        QVERIFY(MainWindow() == nullptr);
        // The catalogue is closed: a lookup fails (silently) instead of answering.
        QCOMPARE(IDMSG(QStringLiteral("ProgStopRun")), QString());

        // Log lines are stamped by the system clock again.
        st().LogFile = m_dir.filePath(QStringLiteral("ZHQ701.LOG"));
        WriteLog(QStringLiteral("x"));
        QFile log(st().LogFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY2(!log.readAll().startsWith("2001-"), "the fixed clock is still in use");

        // The connection retries pause through the program's own wait again, not the test's.
        std::unique_ptr<DbConnection> conn;
        QVERIFY(!ConnectADO(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("none.db")), conn));
        QCOMPARE(retries, 0);
        scripted.reset();
    }
};

QTEST_GUILESS_MAIN(TestProcessState)
#include "tst_processstate.moc"
