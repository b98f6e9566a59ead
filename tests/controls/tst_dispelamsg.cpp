/*
 * Tests the message panel and the error report behind it, with a scripted UI host that records
 * beeps and boxes. DispElaMsg is observed during the call, through the host's event callback, as
 * well as after it. The other tests follow a reported exception into both the box and the error
 * file, and check the panel's clicks and percentage bounds.
 */
#include <QSignalSpy>
#include <QtTest>

#include "controls/dispelamsg.h"
#include "controls/elastic.h"
#include "platform/codepage.h"
#include "platform/zhqerror.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"

class TestDispElaMsg : public QObject
{
    Q_OBJECT
private:
    StationFixture m_fixture;

private slots:
    void init()
    {
        // Qt Test calls init before each test function and each data row, so the error path is set
        // again after every reset.
        resetProcessState();
        st().ErrFile = m_fixture.filePath(QStringLiteral("ZHQ701.ERR"));
    }

    void showsTextFloodsAndBeeps_data()
    {
        QTest::addColumn<bool>("defaultCount");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("beeps");
        // The 0 is not passed on here: defaultCount picks the call without a count, which must
        // beep twice.
        QTest::newRow("default") << true << 0 << 2;
        QTest::newRow("none") << false << 0 << 0;
        QTest::newRow("negative") << false << -3 << 0;
        QTest::newRow("three") << false << 3 << 3;
    }
    void showsTextFloodsAndBeeps()
    {
        QFETCH(bool, defaultCount);
        QFETCH(int, count);
        QFETCH(int, beeps);
        ScriptedUi ui;
        ElasticPanel panel;
        panel.setCaption(QStringLiteral("訊息列"));
        // -1 lies outside 0 to 100, so the check for 100 fails if no events are processed during
        // the call.
        int floodWhileShown = -1;
        ui.onProcessEvents = [&] { floodWhileShown = panel.floodPercent(); };

        if (defaultCount)
            DispElaMsg(panel, QStringLiteral("寫入完成!"));
        else
            DispElaMsg(panel, QStringLiteral("寫入完成!"), count);

        QCOMPARE(panel.caption(), QStringLiteral("寫入完成!"));
        QCOMPARE(floodWhileShown, 100);
        QCOMPARE(panel.floodPercent(), 0);
        QCOMPARE(ui.beeps, beeps);
        QVERIFY(ui.boxes.isEmpty());
    }

    // A failure this floor catches reaches the station's error convention through the UI host:
    // a warning box naming the location, and an error-log record.
    void caughtFailureGoesToTheErrorReport()
    {
        // This local hides the global function ui(), hence the :: in the call below.
        ScriptedUi ui;
        ::ui().reportCaught(QStringLiteral("FindBox_findNext"), ZhqError(5, QStringLiteral("索引失敗")));
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.contains(QStringLiteral("(FindBox_findNext)")));
        QVERIFY(ui.boxes[0].text.contains(QStringLiteral("索引失敗")));
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Exclamation);
        QCOMPARE(ui.beeps, 1);
        // appendRecord swallows write errors, so reading the file back is what proves the record
        // was written.
        QFile err(st().ErrFile);
        QVERIFY(err.open(QIODevice::ReadOnly));
        QVERIFY(CodePage::fromLegacy(err.readAll()).contains(QStringLiteral("FindBox_findNext")));
    }

    void panelClickAndFloodBounds()
    {
        ElasticPanel panel;
        panel.resize(200, 24);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy spy(&panel, &ElasticPanel::clicked);
        QTest::mouseClick(&panel, Qt::LeftButton);
        QCOMPARE(spy.size(), 1);
        // A right click must not emit clicked, so the count stays at 1.
        QTest::mouseClick(&panel, Qt::RightButton);
        QCOMPARE(spy.size(), 1);
        panel.setFloodPercent(150);
        QCOMPARE(panel.floodPercent(), 100);
        panel.setFloodPercent(-5);
        QCOMPARE(panel.floodPercent(), 0);
    }
};

QTEST_MAIN(TestDispElaMsg)
#include "tst_dispelamsg.moc"
