/*
 * Checks the month calendar dialog in two ways. Some tests call DoCalendar on a dialog they never
 * show and read back the grid, title and dates it leaves. The others call PickDate, which blocks
 * in a modal loop, so a ModalDriver set up beforehand taps or types from inside that loop.
 * PickDate's result tells a pick from a cancel, and DATEPICKED is compared with what DBDateDisp
 * gives for the same day. The calendar pattern is process-wide state, so init sets it afresh
 * before each test and data row.
 */
#include "controls/sheet.h"
#include "controls/twips.h"
#include "database/sqltext.h"
#include "dialogs/frmfgdate.h"
#include "station/station.h"
#include "support/modaldriver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"

#include <QHeaderView>
#include <QToolButton>
#include <QtTest>

class TestFgDate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void monthGrid_data();
    void monthGrid();
    void title_data();
    void title();
    void monthSteps_data();
    void monthSteps();
    void tapsOnHeadingOrEmptyCellDoNothing();
    void enterPicksTheGivenDay();
    void cancelKeepsEarlierPick();
    void secondCallOpensOnLastShownMonth();
    void unreadableDateDrawsToday();
    void invalidDrawIsReported();
    void calendarsShareTheirPalette();
};

namespace {
// Row here counts as textMatrix does, with the weekday headings as row 0, while the model's rows
// start at the first week; hence the minus one. The point is in viewport coordinates, so clicks
// must go to the grid's viewport.
QPoint cellCentre(Sheet *cal, int row, int col)
{
    return cal->visualRect(cal->model()->index(row - 1, col)).center();
}
}

void TestFgDate::init()
{
    // The reset comes first so that the pattern set next stands. The title test overwrites the
    // pattern, and later tests must not inherit that.
    resetProcessState();
    st().Calendar = QStringLiteral("YYYY/MM/DD");
}

// The week rows follow from the blanks before the 1st plus the days of the month: June 2004 starts
// on a Tuesday, so 2 + 30 = 32 cells take 5 rows, and August 2015 has 6 + 31 = 37 cells and takes
// 6. February 2015 fills exactly 4 rows but is still sized for 5.
void TestFgDate::monthGrid_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("firstCol");
    QTest::addColumn<int>("weekRows");
    QTest::addColumn<int>("sizedFor");

    QTest::newRow("Feb 2015, Sunday start") << QDate(2015, 2, 10) << 0 << 4 << 5;
    QTest::newRow("Aug 2015, 31 days from Saturday") << QDate(2015, 8, 31) << 6 << 6 << 6;
    QTest::newRow("May 2004") << QDate(2004, 5, 7) << 6 << 6 << 6;
    QTest::newRow("Jun 2004") << QDate(2004, 6, 1) << 2 << 5 << 5;
}

void TestFgDate::monthGrid()
{
    QFETCH(QDate, date);
    QFETCH(int, firstCol);
    QFETCH(int, weekRows);
    QFETCH(int, sizedFor);

    frmFgDate cal;
    cal.DoCalendar(date);
    Sheet *grid = cal.calendar();
    QCOMPARE(grid->textMatrix(0, 0), QStringLiteral("週日"));
    QCOMPARE(grid->textMatrix(0, 6), QStringLiteral("週六"));
    QCOMPARE(grid->cellAlignment(0, 3), Sheet::Align::Centre);
    QCOMPARE(grid->textMatrix(1, firstCol), QStringLiteral("1"));
    for (int c = 0; c < firstCol; ++c)
        QCOMPARE(grid->textMatrix(1, c), QString());
    QCOMPARE(cal.weekRowsUsed(), weekRows);
    QCOMPARE(grid->tag().toString(), date.toString(QStringLiteral("yyyy/MM")));
    // The weeks share the height left under the headings, in whole pixels. With February 2015 each
    // row gets a fifth of it although only four are used.
    const int body = grid->contentsRect().height() - grid->horizontalHeader()->height();
    QCOMPARE(grid->rowHeight(0), body / sizedFor);
    // The given day is the current cell.
    QCOMPARE(grid->text(), QString::number(date.day()));
    QCOMPARE(cal.dateText(), date.toString(QStringLiteral("yyyy/MM/dd")));
}

// Either case of the letter c asks for the republican year, which is the western year less 1911:
// 2004 - 1911 = 93.
void TestFgDate::title_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("republican c") << "cc/mm/dd" << "93年 5月";
    QTest::newRow("republican C") << "CC/MM/DD" << "93年 5月";
    QTest::newRow("western") << "YYYY/MM/DD" << "2004年 5月";
}

void TestFgDate::title()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    st().Calendar = pattern;
    frmFgDate cal;
    cal.DoCalendar(QDate(2004, 5, 7));
    QCOMPARE(cal.titleText(), expected);
}

// A step keeps the day of the month where the new month has it and otherwise falls back to that
// month's last day, so 31 January becomes 28 or, in a leap year, 29 February. Stepping back from
// January also takes the year down.
void TestFgDate::monthSteps_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QDate>("to");
    QTest::newRow("31 Jan to Feb") << QDate(2015, 1, 31) << "imgNext" << QDate(2015, 2, 28);
    QTest::newRow("31 Jan to leap Feb") << QDate(2016, 1, 31) << "imgNext" << QDate(2016, 2, 29);
    QTest::newRow("31 Mar back to Feb") << QDate(2015, 3, 31) << "imgPrev" << QDate(2015, 2, 28);
    QTest::newRow("Jan back to Dec") << QDate(2015, 1, 15) << "imgPrev" << QDate(2014, 12, 15);
}

void TestFgDate::monthSteps()
{
    QFETCH(QDate, from);
    QFETCH(QString, button);
    QFETCH(QDate, to);
    frmFgDate cal;
    cal.DoCalendar(from);
    QTest::mouseClick(cal.findChild<QToolButton *>(button), Qt::LeftButton);
    QCOMPARE(cal.shownDate(), to);
    QCOMPARE(cal.dateText(), to.toString(QStringLiteral("yyyy/MM/dd")));
    QCOMPARE(cal.calendar()->text(), QString::number(to.day()));
}

void TestFgDate::tapsOnHeadingOrEmptyCellDoNothing()
{
    frmFgDate cal;
    // Noted inside the driver and checked after PickDate returns: a failing QVERIFY in the lambda
    // would leave only the lambda, with the dialog still up and the remaining taps not made.
    bool upAfterHeading = false, upAfterEmpty = false;
    ModalDriver driver([&](QWidget *) {
        Sheet *grid = cal.calendar();
        QHeaderView *head = grid->horizontalHeader();
        // A header receives its mouse events through its viewport. The tap lands five pixels
        // inside the fourth column, halfway down the heading.
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, QPoint(head->sectionPosition(3) + 5, head->height() / 2));
        upAfterHeading = cal.isVisible();
        // August 2015 starts on a Saturday: the first week row is empty up to column 6.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 2));
        upAfterEmpty = cal.isVisible();
        // Ends the modal call with a real day. Row 3, column 1 is cell 2 * 7 + 1 = 15 counted from
        // 0; less the 6 blanks before the 1st that is day index 9, so the 10th.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 3, 1));
    });
    QVERIFY(cal.PickDate(QVariant(QDate(2015, 8, 20))));
    QVERIFY(upAfterHeading);
    QVERIFY(upAfterEmpty);
    QCOMPARE(cal.DATEPICKED, DBDateDisp(QVariant(QDate(2015, 8, 10))));
    QCOMPARE(cal.dateText(), QStringLiteral("2015/08/10"));
}

void TestFgDate::enterPicksTheGivenDay()
{
    frmFgDate cal;
    ModalDriver driver([&](QWidget *w) { QTest::keyClick(keyTarget(w), Qt::Key_Return); });
    // The date comes as text here, where other tests hand over a QDate; both must be readable.
    // Enter takes the day the calendar opened on, without a tap.
    QVERIFY(cal.PickDate(QVariant(QStringLiteral("2004/05/07"))));
    QCOMPARE(cal.DATEPICKED, DBDateDisp(QVariant(QDate(2004, 5, 7))));
    // Without this the comparison above would also pass if both sides were empty.
    QVERIFY(!cal.DATEPICKED.isEmpty());
}

void TestFgDate::cancelKeepsEarlierPick()
{
    frmFgDate cal;
    {
        // The driver lives in a block of its own, so it is gone before the next one is set up for
        // the second call.
        ModalDriver driver([&](QWidget *w) { QTest::keyClick(keyTarget(w), Qt::Key_Return); });
        QVERIFY(cal.PickDate(QVariant(QDate(2024, 3, 5))));
    }
    const QString earlier = cal.DATEPICKED;
    {
        ModalDriver driver([&](QWidget *w) { QTest::keyClick(keyTarget(w), Qt::Key_Escape); });
        QVERIFY(!cal.PickDate(QVariant(QDate(2024, 4, 9))));
    }
    QCOMPARE(cal.DATEPICKED, earlier);
    // The exit button must cancel just as Esc does, this time in a call that gives no date.
    ModalDriver driver([&](QWidget *w) { QTest::mouseClick(w->findChild<QWidget *>("cmdExit"), Qt::LeftButton); });
    QVERIFY(!cal.PickDate());
    QCOMPARE(cal.DATEPICKED, earlier);
}

void TestFgDate::secondCallOpensOnLastShownMonth()
{
    frmFgDate cal;
    {
        // Cancelling drops the pick but not the month stepped to: from 7 May the dialog is left on
        // 7 June, and the call without a date below starts from there.
        ModalDriver driver([&](QWidget *w) {
            QTest::mouseClick(w->findChild<QToolButton *>("imgNext"), Qt::LeftButton);
            QTest::keyClick(keyTarget(w), Qt::Key_Escape);
        });
        QVERIFY(!cal.PickDate(QVariant(QDate(2004, 5, 7))));
    }
    QString tagAtOpen;
    ModalDriver driver([&](QWidget *w) {
        // Read before Enter is pressed, so it shows the month the dialog opened on and not one
        // reached later.
        tagAtOpen = cal.calendar()->tag().toString();
        QTest::keyClick(keyTarget(w), Qt::Key_Return);
    });
    QVERIFY(cal.PickDate());
    QCOMPARE(tagAtOpen, QStringLiteral("2004/06"));
    QCOMPARE(cal.DATEPICKED, DBDateDisp(QVariant(QDate(2004, 6, 7))));
}

void TestFgDate::unreadableDateDrawsToday()
{
    frmFgDate cal;
    // Stands by to record message boxes; the list must stay empty, because text that is no date
    // falls back to today without a word to the user.
    ScriptedUi scripted;
    ModalDriver driver([&](QWidget *w) { QTest::keyClick(keyTarget(w), Qt::Key_Escape); });
    QVERIFY(!cal.PickDate(QVariant(QStringLiteral("不是日期"))));
    QCOMPARE(cal.shownDate(), QDate::currentDate());
    QVERIFY(scripted.boxes.isEmpty());
}

void TestFgDate::invalidDrawIsReported()
{
    frmFgDate cal;
    cal.DoCalendar(QDate(2024, 3, 5));
    ScriptedUi scripted;
    // A default-constructed QDate is invalid. It must give exactly one message naming the method,
    // and leave the month drawn above untouched.
    cal.DoCalendar(QDate());
    QCOMPARE(scripted.boxes.size(), 1);
    QVERIFY(scripted.boxes[0].text.contains(QStringLiteral("DoCalendar")));
    // The month drawn before stays.
    QCOMPARE(cal.calendar()->tag().toString(), QStringLiteral("2024/03"));
    QCOMPARE(cal.shownDate(), QDate(2024, 3, 5));
}

// The style and the icons cache what they draw under the palette's and the icon's key: every
// calendar draws with the same ones, so that a new calendar (one a day) finds the last one's
// pictures in Qt's pixmap cache instead of adding its own for good.
void TestFgDate::calendarsShareTheirPalette()
{
    QList<qint64> keys;
    for (int n = 0; n < 2; ++n) {
        // The calendar is destroyed at the end of each round, so equal keys show that the palette
        // and icons outlive the dialog they were drawn for.
        frmFgDate cal;
        // Applies the style without showing the dialog, so that the palette read next is the
        // finished one.
        cal.ensurePolished();
        QCOMPARE(cal.palette().color(QPalette::Window), WinColor(0xFF0000));
        keys << cal.palette().cacheKey();
        for (const char *name : {"imgPrev", "imgNext"})
            keys << cal.findChild<QToolButton *>(QLatin1String(name))->icon().cacheKey();
    }
    // Each round adds three keys, the palette's and two icons', so the last three must equal the
    // first three.
    QCOMPARE(keys.mid(3), keys.mid(0, 3));
}

QTEST_MAIN(TestFgDate)
#include "tst_frmfgdate.moc"
