/*
 * Opens the timed notice through its static call and answers it from inside its own modal loop. A
 * ModalDriver has to exist before the call, because SHOWMSG comes back only once the notice has
 * closed; the driver's callback acts on the window and copies what the checks need into locals.
 * The timer's slot is called by hand, so the ticks do not have to be waited for, and ScriptedUi
 * counts the beeps.
 */
#include "controls/twips.h"
#include "dialogs/frmmsg.h"
#include "station/station.h"
#include "support/modaldriver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

class TestMsg : public QObject
{
    Q_OBJECT

private slots:
    void closesAfterTicks_data();
    void closesAfterTicks();
    void keyOrClickClosesAtOnce_data();
    void keyOrClickClosesAtOnce();
    void eachNoticeStartsFresh();
    void noticesShareOnePalette();
};

namespace {
frmMsg *noticeOf(QWidget *w)
{
    // QVERIFY holds a bare return and so cannot stand in a function that returns a value; qFatal
    // ends the program before a null pointer is used.
    auto *notice = qobject_cast<frmMsg *>(w);
    if (!notice)
        qFatal("the modal window is not a notice");
    return notice;
}
}

void TestMsg::closesAfterTicks_data()
{
    QTest::addColumn<int>("seconds");   // 0 = left out
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("beeps");
    // A notice beeps on each tick but the one that closes it, so beeps are ticks less one: 5
    // seconds give 4, 1 second gives none. With the time left out it closes on the third tick.
    QTest::newRow("default 3") << 0 << 3 << 2;
    QTest::newRow("1 second") << 1 << 1 << 0;
    QTest::newRow("5 seconds") << 5 << 5 << 4;
}

void TestMsg::closesAfterTicks()
{
    QFETCH(int, seconds);
    QFETCH(int, ticks);
    QFETCH(int, beeps);

    ScriptedUi scripted;
    QList<bool> upAfterTick;
    bool timerRunning = false;
    int interval = 0;
    ModalDriver driver([&](QWidget *w) {
        frmMsg *notice = noticeOf(w);
        timerRunning = notice->timer()->isActive();
        interval = notice->timer()->interval();
        // The last tick of a row must hide the notice and the ones before must not: for 3 ticks
        // the list becomes true, true, false.
        for (int i = 0; i < ticks; ++i) {
            notice->Timer1_Timer();
            upAfterTick.append(notice->isVisible());
        }
    });
    if (seconds == 0)
        frmMsg::SHOWMSG(QStringLiteral("本日無配送資料"));
    else
        frmMsg::SHOWMSG(QStringLiteral("本日無配送資料"), seconds);
    QVERIFY(timerRunning);
    QCOMPARE(interval, 1000);
    QCOMPARE(scripted.beeps, beeps);
    QCOMPARE(upAfterTick.size(), ticks);
    for (int i = 0; i < ticks - 1; ++i)
        QVERIFY(upAfterTick[i]);
    QVERIFY(!upAfterTick.last());
}

void TestMsg::keyOrClickClosesAtOnce_data()
{
    QTest::addColumn<bool>("key");
    QTest::newRow("key") << true;
    QTest::newRow("click on the text") << false;
}

void TestMsg::keyOrClickClosesAtOnce()
{
    QFETCH(bool, key);
    ScriptedUi scripted;
    ModalDriver driver([&](QWidget *w) {
        if (key)
            QTest::keyClick(keyTarget(w), Qt::Key_A);
        else
            QTest::mouseClick(w->findChild<QPlainTextEdit *>("txtMsg")->viewport(), Qt::LeftButton);
    });
    frmMsg::SHOWMSG(QStringLiteral("轉入配送資料完成"));
    QCOMPARE(driver.fired, 1);
    // Closed before its first tick, the notice has had no occasion to beep.
    QCOMPARE(scripted.beeps, 0);
}

void TestMsg::eachNoticeStartsFresh()
{
    resetProcessState();
    ScriptedUi scripted;
    st().CustName = QStringLiteral("台北一店");
    QStringList texts;
    QList<int> ticksAtOpen;
    auto look = [&](QWidget *w) {
        frmMsg *notice = noticeOf(w);
        texts.append(notice->messageText());
        ticksAtOpen.append(notice->ticks());
        notice->Timer1_Timer();
        notice->Timer1_Timer();
        QTest::keyClick(keyTarget(w), Qt::Key_Space);
    };
    {
        // The inner block ends the first driver before the second is made, so that each answers
        // one notice.
        ModalDriver driver(look);
        frmMsg::SHOWMSG(QStringLiteral("第一則\r\n兩行"));
    }
    ModalDriver driver(look);
    frmMsg::SHOWMSG(QStringLiteral("第二則"));
    QCOMPARE(texts, (QStringList{"第一則\n兩行", "第二則"}));
    QCOMPARE(ticksAtOpen, (QList<int>{0, 0}));
    // Two ticks on each notice, both short of the third that would close it, beep once each: 2 + 2
    // = 4.
    QCOMPARE(scripted.beeps, 4);
}

// The style caches what it draws under the palette's key: every notice (one a day at least)
// draws with the same palette, so that it finds the last one's pictures in Qt's pixmap cache
// instead of adding its own for good.
void TestMsg::noticesShareOnePalette()
{
    QList<qint64> keys;
    for (int n = 0; n < 2; ++n) {
        frmMsg notice;
        notice.ensurePolished();
        QCOMPARE(notice.palette().color(QPalette::Window), WinColor(0xC00000));
        keys << notice.palette().cacheKey();
    }
    QCOMPARE(keys[1], keys[0]);
}

QTEST_MAIN(TestMsg)
#include "tst_frmmsg.moc"
