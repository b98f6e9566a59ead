/*
 * Runs Main twice in one test process, first against an empty station folder and then against the
 * same folder filled by the demo scripts, and checks the captured message boxes, the end code, the
 * main window and the shared station state st(). Qt Test calls the slots in the order they are
 * declared, so the empty case has to stay above the configured one. freshStart comes before each
 * run, because state such as st() outlives a single test.
 */
#include <QLabel>
#include <QProcess>
#include <QtTest>

#include "controls/elastic.h"
#include "controls/indextab.h"
#include "mainwindow/fmzhq701.h"
#include "platform/dbconnection.h"
#include "platform/processinfo.h"
#include "platform/settingsstore.h"
#include "platform/zhqerror.h"
#include "startup/bmmain.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"

// Main from an empty station to its end, and from a configured one to the main window.
class TestStartupFlow : public QObject
{
    Q_OBJECT
private:
    StationFixture m_fixture;
    QString m_prog;

    // As a new process of the program in the station's program folder.
    void freshStart()
    {
        resetProcessState();
        ProcessInfo::setProgramFolderForTest(m_prog);
        ProcessInfo::setExeNameForTest(QStringLiteral("ZHQ701"));
    }

private slots:
    void initTestCase()
    {
        QDir root(m_fixture.path());
        for (const char *sub : {"config", "station/PROG", "station/DAT", "station/LOG"})
            QVERIFY(root.mkpath(QString::fromLatin1(sub)));
        m_prog = root.filePath(QStringLiteral("station/PROG"));
        freshStart();
    }
    void cleanupTestCase() { resetProcessState(); }

    // Runs first: nothing configured yet.
    void emptyConnectionTextStopsTheProgram()
    {
        ScriptedUi ui;
        // Main ends by throwing ProgramEnded here, which leaves the test process alive to look at
        // the boxes.
        QVERIFY_THROWS_EXCEPTION(ProgramEnded, Main());

        // The missing catalogue is told and start-up goes on to the connection.
        QCOMPARE(ui.boxes.size(), 2);
        QVERIFY2(ui.boxes[0].text.startsWith(QStringLiteral("Error Open MSGDB")), qPrintable(ui.boxes[0].text));
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Information);
        QCOMPARE(ui.boxes[1].text, QStringLiteral("未設定連線字串!\r\n請系統管理人員檢查主選單系統設定"));
        QCOMPARE(ui.boxes[1].icon, MsgIcon::Critical);
        QCOMPARE(ui.boxes[1].buttons, MsgButtons::Ok);
        // -1 means that no end was requested; the configured run below expects exactly that value.
        QVERIFY(ui.endCode != -1);
        QVERIFY(!MainWindow());
        // The steps before the connection ran.
        QCOMPARE(QDir::currentPath(), QFileInfo(m_prog).canonicalFilePath());
        // The ".." stays in the stored text, so the expected path is joined the same way and not
        // made canonical.
        QCOMPARE(st().IniFile, m_prog + QStringLiteral("/../DAT/IDPARAM.INI"));
    }

    void configuredStationShowsMainWindow()
    {
        // The demo station: store, menu and catalogue databases, settings, and the menu's hand-over.
        const QString station = m_fixture.filePath(QStringLiteral("station"));
        for (const char *step : {"setup-station", "handover"}) {
            QStringList args{QStringLiteral(ZHQ_SOURCE_DIR "/demo/") + QString::fromLatin1(step), station};
            // Only setup-station takes a second argument, the path of this test executable.
            if (QByteArray(step) == "setup-station")
                args << QCoreApplication::applicationFilePath();
            QProcess p;
            p.start(QStringLiteral("bash"), args);
            // Also false when bash could not be started, not just after 60 seconds.
            QVERIFY(p.waitForFinished(60000));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        }
        // Has to be set before Main, which runs in this same process and inherits the value.
        qputenv("XDG_CONFIG_HOME", (station + QStringLiteral("/config")).toUtf8());
        const QString db = station + QStringLiteral("/DAT/ZM35STORE.db");
        freshStart();
        ScriptedUi ui;

        QVERIFY(Main());
        // On failure the text of the unexpected boxes becomes the test's message.
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QCOMPARE(ui.endCode, -1);
        fmZHQ701 *w = MainWindow();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(w->isLoaded());
        QCOMPARE(st().APID, QStringLiteral("ZM"));
        QCOMPARE(st().UserID, QStringLiteral("DEMO"));
        QCOMPARE(st().StoreID, QStringLiteral("TP001"));
        QVERIFY(st().StoreConn && st().StoreConn->isOpen());
        QCOMPARE(child<QLabel>(*w, "lblStatus")->toolTip(), db);
        QCOMPARE(child<IndexTab>(*w, "tabPage")->currentPage(), 0);
        QCOMPARE(child<ElasticPanel>(*w, "elaMsg")->caption(), QStringLiteral("V.1.0.0"));
    }
};

QTEST_MAIN(TestStartupFlow)
#include "tst_startup.moc"
