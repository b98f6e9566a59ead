/*
 * Drives the station's main window through its widgets and checks what a clerk would see: the
 * state after loading, remembered settings, page switching, leaving the program, and how layout
 * and fonts follow the window size. Each test makes a ScriptedUi first and then its own window;
 * showing the window runs the load that the checks depend on. The fixture starts each case afresh,
 * and the fonts are installed once before any window exists, since the size checks measure real
 * text. The sizes are given in twips, 1440 to the inch, and turned into pixels by the window's
 * size or the screen's DPI.
 */
#include <QCheckBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest>

#include "controls/elastic.h"
#include "controls/fonts.h"
#include "controls/indextab.h"
#include "controls/sheet.h"
#include "mainwindow/fmzhq701.h"
#include "platform/dbconnection.h"
#include "platform/settingsstore.h"
#include "platform/zhqerror.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"

// QtTest runs each private slot as a test, once for each row of its _data slot when there is one.
class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests; init() starts a new case on it before each of them.
    StationFixture m_fixture;
    // The folder where init() and programFileDateAndDataSource() remove and create the file
    // ZHQ701.
    QString m_prog;

    // Clicks the middle of a tab as the user would, instead of calling setCurrentPage, so a closed
    // page gets its chance to refuse. The page number serves as the tab's index in the bar.
    static void clickTab(fmZHQ701 &w, int page)
    {
        QTabBar *bar = child<IndexTab>(w, "tabPage")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    }

private slots:
    // Runs once, before the first init(), which already needs m_prog.
    void initTestCase()
    {
        m_prog = m_fixture.prog();
        // Text widths are measured with the faces and the application font the program runs with.
        InstallProgramFont();
    }

    // Runs before every test and every data row.
    void init()
    {
        m_fixture.startCase();
        // The status line shows this name; startState() looks for it there.
        st().UserID = QStringLiteral("DEMO");
        // Takes away the file that programFileDateAndDataSource() leaves, so that
        // missingProgramFileLeavesTooltipEmpty() passes in whatever order the tests run. When
        // there is no file, remove just returns false.
        QFile::remove(m_prog + QStringLiteral("/ZHQ701"));
    }

    void startState()
    {
        // Made before the window and so destroyed after it; the other tests keep the same order.
        ScriptedUi ui;
        const QDate today = QDate::currentDate();
        fmZHQ701 w;
        // Constructing the window does not load it, showing it does, so every test calls show()
        // before it reads loaded values.
        QVERIFY(!w.isLoaded());
        w.show();
        QVERIFY(w.isLoaded());

        QCOMPARE(w.windowTitle(), QStringLiteral("fmZHQ701"));
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QCOMPARE(child<IndexTab>(w, "tabPage")->captions(), QStringLiteral("設定|入庫記錄|訂貨作業|配送檔轉入"));
        QCOMPARE(child<IndexTab>(w, "tabPage")->currentPage(), 0);
        QVERIFY(child<IndexTab>(w, "tabPage")->isPageAvailable(0));
        // Only the settings page is open after a load; pageRoutes() therefore has to open the
        // others itself.
        for (int page = 1; page <= 3; ++page)
            QVERIFY2(!child<IndexTab>(w, "tabPage")->isPageAvailable(page), qPrintable(QString::number(page)));
        // The date box starts on tomorrow, while the heading's business day is today.
        QCOMPARE(child<QLineEdit>(w, "txtOPDate")->text(), today.addDays(1).toString(QStringLiteral("yyyy/MM/dd")));
        QCOMPARE(child<QLabel>(w, "lblHead2")->text(), QStringLiteral("營業日:") + today.toString(QStringLiteral("yyyy/MM/dd")));
        QCOMPARE(child<QLabel>(w, "lblHead1")->toolTip(), QStringLiteral("V1.0.0"));
        QCOMPARE(child<ElasticPanel>(w, "elaMsg")->caption(), QStringLiteral("V.1.0.0"));
        QCOMPARE(child<QLabel>(w, "lblStatus")->text(), QStringLiteral("DEMO"));
        QVERIFY(child<QLabel>(w, "lblMode")->text().isEmpty());
        QCOMPARE(w.RowStoreID(), QStringLiteral("ZHQ"));
        // isHidden asks for the button's own flag. A check that it is not visible would also pass
        // merely because the page around it is not showing.
        QVERIFY(child<QPushButton>(w, "cmdOrder")->isHidden());
        QVERIFY(child<QPushButton>(w, "cmdSendZHQ")->isHidden());
        QVERIFY(child<Sheet>(w, "fgEdit"));
        QVERIFY(ui.boxes.isEmpty());

        // The user cannot reach the closed pages.
        clickTab(w, 1);
        QCOMPARE(child<IndexTab>(w, "tabPage")->currentPage(), 0);
    }

    void programFileDateAndDataSource()
    {
        ScriptedUi ui;
        QFile exe(m_prog + QStringLiteral("/ZHQ701"));
        // setFileTime works only on an open file, so the stamp is set before close().
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.write("x");
        // Writes the buffered byte out now. Left to close(), it would reach the disk after the
        // stamp was set and change the modification time again.
        exe.flush();
        // An afternoon hour and one-digit month, day, minute and second, so the expected text
        // proves both the 24-hour clock and the leading zeros.
        const QDateTime stamp(QDate(2024, 3, 5), QTime(14, 7, 9));
        QVERIFY(exe.setFileTime(stamp, QFileDevice::FileModificationTime));
        exe.close();
        const QString db = m_fixture.filePath(QStringLiteral("store.db"));
        QFile(db).open(QIODevice::WriteOnly);  // an empty file is an empty SQLite database
        // The connection is opened before the window is made, as the load takes the status line's
        // tooltip from it.
        st().StoreConn = std::make_unique<DbConnection>();
        st().StoreConn->open(QStringLiteral("Provider=SQLite;Data Source=") + db);

        fmZHQ701 w;
        w.show();
        QCOMPARE(child<QLabel>(w, "lblHead0")->toolTip(), QStringLiteral("檔案日期:2024/03/05 14:07:09"));
        // Only the path behind "Data Source=" is shown, without the provider.
        QCOMPARE(child<QLabel>(w, "lblStatus")->toolTip(), db);
        QVERIFY(ui.boxes.isEmpty());
    }

    void missingProgramFileLeavesTooltipEmpty()
    {
        ScriptedUi ui;
        fmZHQ701 w;
        w.show();
        QVERIFY(child<QLabel>(w, "lblHead0")->toolTip().isEmpty());
        // The rest of the load still ran.
        QCOMPARE(w.RowStoreID(), QStringLiteral("ZHQ"));
        // This test opens no store, so there is no data source to show either.
        QVERIFY(child<QLabel>(w, "lblStatus")->toolTip().isEmpty());
    }

    // Only a capital Y ticks the box; any other stored text, the empty one included, leaves it
    // clear.
    void rememberedTickBox_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("Y") << "Y" << true;
        QTest::newRow("lower y") << "y" << false;
        QTest::newRow("N") << "N" << false;
        QTest::newRow("empty") << "" << false;
    }
    void rememberedTickBox()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ticked);
        // Stored before the window exists, because the window has read it by the time show()
        // returns.
        SettingsStore::save(QStringLiteral("ZM3"), QStringLiteral("ZHQ701"), QStringLiteral("chkSkipIdleMat"), stored);
        ScriptedUi ui;
        fmZHQ701 w;
        w.show();
        QCOMPARE(child<QCheckBox>(w, "chkSkipIdleMat")->isChecked(), ticked);
    }

    // Every road between the four pages, of up to three steps from page 1: page 1 closes
    // whenever page 0 shows, whichever page the user came from; the others stay as they were.
    void pageRoutes_data()
    {
        QTest::addColumn<QList<int>>("route");
        QList<QList<int>> routes{{}};
        // Each pass lengthens every route of the pass before by one page other than its last,
        // which gives 3, 9 and 27 routes, 39 rows in all. The empty route is only the seed and
        // gets no row.
        for (int steps = 0; steps < 3; ++steps) {
            QList<QList<int>> longer;
            for (const QList<int> &r : routes)
                for (int page = 0; page < 4; ++page)
                    if (page != (r.isEmpty() ? 1 : r.last()))
                        longer << (r + QList<int>{page});
            for (const QList<int> &r : longer) {
                // The name starts with the page the test opens on, so the route {0, 2} is called
                // "1->0->2".
                QStringList name{QStringLiteral("1")};
                for (int page : r)
                    name << QString::number(page);
                QTest::newRow(qPrintable(name.join(QStringLiteral("->")))) << r;
            }
            // The next pass builds on the routes just added, not on all of them so far.
            routes = longer;
        }
    }
    void pageRoutes()
    {
        QFETCH(QList<int>, route);
        ScriptedUi ui;
        fmZHQ701 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        IndexTab *tabs = child<IndexTab>(w, "tabPage");
        // The load leaves these pages closed, and setCurrentPage(1) below must succeed.
        for (int page = 1; page < 4; ++page)
            tabs->setPageAvailable(page, true);
        QVERIFY(tabs->setCurrentPage(1));
        // The test's own record of whether page 1 may still be entered; once false it stays false,
        // as nothing in a route opens the page again.
        bool movementOpen = true;
        for (int page : route) {
            // A marker put back before every click: a real switch empties the status line,
            // anything else leaves the text standing.
            child<ElasticPanel>(w, "elaMsg")->setCaption(QStringLiteral("寫入完成!"));
            const int before = tabs->currentPage();
            clickTab(w, page);
            // Only page 1 can refuse. On 1->0->1 the second click finds it closed and page 0 stays
            // in front.
            const bool reached = page != 1 || movementOpen;
            QCOMPARE(tabs->currentPage(), reached ? page : before);
            // A refused page, or the one already shown, is no switch.
            const bool switched = reached && page != before;
            // On 1->0->1->0 the last click lands on the page already showing, since page 1
            // refused, so the marker must survive it.
            QCOMPARE(child<ElasticPanel>(w, "elaMsg")->caption().isEmpty(), switched);
            // Arriving on page 0 is what closes page 1, so this comes after the check of the
            // switch and before the check of the pages.
            movementOpen = movementOpen && !(switched && page == 0);
            QCOMPARE(tabs->isPageAvailable(1), movementOpen);
            QVERIFY(tabs->isPageAvailable(2));
            QVERIFY(tabs->isPageAvailable(3));
        }
    }

    void statusLineClickEmptiesIt()
    {
        ScriptedUi ui;
        fmZHQ701 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The load puts the version here. Without this check the test would pass on a line that
        // was empty from the start.
        QVERIFY(!child<ElasticPanel>(w, "elaMsg")->caption().isEmpty());
        QTest::mouseClick(child<ElasticPanel>(w, "elaMsg"), Qt::LeftButton);
        QVERIFY(child<ElasticPanel>(w, "elaMsg")->caption().isEmpty());
    }

    void exitAnsweredNoKeepsRunning()
    {
        ScriptedUi ui;
        // One answer for the button's question and one for the question asked when the window is
        // closed.
        ui.boxAnswers = {MsgAnswer::No, MsgAnswer::No};
        fmZHQ701 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        child<Sheet>(w, "fgEdit")->setFocus();

        QTest::mouseClick(child<QPushButton>(w, "cmdExit"), Qt::LeftButton);
        // The keys still go where the user was.
        QCOMPARE(w.focusWidget(), child<Sheet>(w, "fgEdit"));
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text, QStringLiteral("確定要離開嗎?"));
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Information);
        QCOMPARE(ui.boxes[0].buttons, MsgButtons::YesNo);
        QVERIFY(ui.boxes[0].title.isEmpty());  // the program title
        // The click on the button has emptied the version text, although the answer was No.
        QVERIFY(child<ElasticPanel>(w, "elaMsg")->caption().isEmpty());

        // Closing by the frame asks the same question and is refused.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(ui.boxes.size(), 2);
        QCOMPARE(ui.boxes[1].text, QStringLiteral("確定要離開嗎?"));
        // No end was asked for; a real end leaves 0 here, as exitAnsweredYesEnds() checks.
        QCOMPARE(ui.endCode, -1);
    }

    void exitAnsweredYesEnds()
    {
        ScriptedUi ui;
        ui.boxAnswers = {MsgAnswer::Yes};
        fmZHQ701 w;
        w.show();
        // Under the scripted host the end of the program arrives as an exception. The handler is
        // called directly because Qt does not support exceptions passing through its event
        // delivery, which a mouse click would require.
        QVERIFY_THROWS_EXCEPTION(ProgramEnded, w.cmdExit_Click());
        QCOMPARE(ui.endCode, 0);
    }

    void controlsFollowWindowSize()
    {
        ScriptedUi ui;
        fmZHQ701 w;
        // The window comes up maximized, so that state is dropped before showing it; otherwise the
        // sizes asked for below would not hold.
        w.setWindowState(Qt::WindowNoState);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // One pixel per ten twips, then two per ten.
        for (const int k : {1, 2}) {
            w.resize(int(1090.5 * k), 804 * k);
            // The window system may apply a resize later, so the test waits for the size before it
            // measures anything.
            QTRY_COMPARE(w.size(), QSize(int(1090.5 * k), 804 * k));
            // Pixels per twip. At the first size 1090 / 10905 is just under 0.1, so the exit
            // button's 9675 twips come to about 967 pixels; the checks allow one pixel for
            // rounding.
            const double sx = w.width() / 10905.0;
            const double sy = w.height() / 8040.0;
            const QRect exit = child<QPushButton>(w, "cmdExit")->geometry();
            QVERIFY(qAbs(exit.x() - 9675 * sx) <= 1);
            QVERIFY(qAbs(exit.width() - 1110 * sx) <= 1);
            QVERIFY(qAbs(exit.height() - 525 * sy) <= 1);
            const QRect date = child<QLineEdit>(w, "txtOPDate")->geometry();
            QVERIFY(qAbs(date.x() - 3270 * sx) <= 1);
            QVERIFY(qAbs(date.y() - 1290 * sy) <= 1);
            QVERIFY(qAbs(child<IndexTab>(w, "tabPage")->geometry().width() - 10785 * sx) <= 1);
            // Fonts zoom by the smaller factor, from their design sizes: the form's 11.25 pt
            // for controls without one of their own.
            const double f = std::min(sx, sy) / (w.logicalDpiY() / 1440.0);
            // Dividing by the unzoomed pixels per twip turns the scale into a zoom factor. At 96
            // DPI that is 96 / 1440, so the second size gives 0.2 / 0.0667 = 3 and the 14.25 pt
            // date box is expected at 42.75 pt.
            const QList<QPair<QWidget *, qreal>> designPoints = {
                {child<QLineEdit>(w, "txtOPDate"), 14.25},   {child<QLabel>(w, "Labels1"), 14.25},
                {child<QPushButton>(w, "cmdEXEC"), 12},       {child<QLabel>(w, "lblMode"), 12},
                {child<QPushButton>(w, "cmdExit"), 11.25},    {child<IndexTab>(w, "tabPage"), 11.25},
                {child<QCheckBox>(w, "chkSkipIdleMat"), 11.25}, {child<QLabel>(w, "lblHead1"), 18},
            };
            // No font is expected below 6 pt, however small the window gets.
            for (const auto &[widget, points] : designPoints)
                QVERIFY2(qAbs(widget->font().pointSizeF() - std::max(6.0, points * f)) < 0.01,
                         qPrintable(widget->objectName() + u' ' + QString::number(widget->font().pointSizeF())));
            // Setting the zoomed size must not lose the font's other attributes.
            QVERIFY(child<QLabel>(w, "lblStatus")->font().underline());
        }
    }

    // Every control is made at its zoomed size: it gets its font once, not first the design's
    // and then the zoomed one (each size a control lays text out in costs start-up a font
    // engine).
    void controlsGetTheirFontOnce()
    {
        // Counts font changes by object name. A change on a parent that reaches its children
        // counts for each child too.
        struct FontChanges : QObject
        {
            QHash<QString, int> count;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::FontChange && !o->objectName().isEmpty())
                    ++count[o->objectName()];
                // False lets the event go on to its receiver, so watching changes nothing.
                return false;
            }
        } changes;
        // A filter on the application object sees the events of all the widgets, including those
        // not made yet.
        qApp->installEventFilter(&changes);
        ScriptedUi ui;
        {
            fmZHQ701 w;
            // Taken off as soon as the constructor returns, so only the making of the controls is
            // counted, not the show or a later resize.
            qApp->removeEventFilter(&changes);
        }
        for (const char *name : {"txtOPDate", "txtMatType", "Labels1", "cmdEXEC", "cmdExit", "lblMode", "lblStatus",
                                 "tabPage", "fgEdit", "fgOrder", "txtSendFileDir"})
            QVERIFY2(changes.count.value(QLatin1String(name)) <= 1,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(changes.count.value(QLatin1String(name)))));
    }

    // Every control names a face the font database holds, the one the design's name stands
    // for: a name it does not hold costs start-up a fallback search for each script drawn.
    void controlsNameInstalledFaces()
    {
        ScriptedUi ui;
        fmZHQ701 w;
        const QStringList installed = QFontDatabase::families();
        QList<QWidget *> widgets = w.findChildren<QWidget *>();
        // findChildren leaves out the window itself, whose font is to be checked as well.
        widgets << &w;
        for (const QWidget *widget : std::as_const(widgets))
            QVERIFY2(installed.contains(widget->font().families().value(0)),
                     qPrintable(widget->objectName() + u' ' + widget->font().families().join(u',')));
        // font() gives the name asked for, QFontInfo the face actually matched. These two checks
        // prove that the labels really are drawn with the intended faces, which must be installed
        // where the test runs.
        QCOMPARE(QFontInfo(child<QLabel>(w, "lblHead1")->font()).family(), QStringLiteral("AR PL UMing TW"));
        QCOMPARE(QFontInfo(child<QLabel>(w, "lblHead2")->font()).family(), QStringLiteral("DejaVu Serif"));
    }

    // The movement sheet zooms with the window: its columns keep their share of the sheet, at
    // any size the headers and the longest texts of a day fit their columns, and every column
    // is in view, clear of 上移/下移 and with nothing to scroll sideways.
    void movementSheetZoomsWithWindow_data()
    {
        // At 96 DPI this is the form's 10905 by 8040 twips exactly: 10905 * 96 / 1440 = 727 and
        // 8040 * 96 / 1440 = 536.
        QTest::addColumn<QSize>("size");
        QTest::newRow("design size") << QSize(727, 536);
        QTest::newRow("1280x1024") << QSize(1280, 1024);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void movementSheetZoomsWithWindow()
    {
        QFETCH(QSize, size);
        ScriptedUi ui;
        fmZHQ701 w;
        w.setWindowState(Qt::WindowNoState);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(size);
        QTRY_COMPARE(w.size(), size);
        Sheet *fg = child<Sheet>(w, "fgEdit");
        // Tabs part the text into the sheet's nine columns, filled with wide values so that the
        // fit is tested against more than the headers.
        fg->addItem(QStringLiteral("A0101\t豬里肌肉片\t公斤\t1250.5\t-12.5\t100.25\t12.5\t冷藏\t2026/12/13 08:46"));
        fg->addItem(QStringLiteral("W9999\t中筋麵粉\t公升\t8\t0\t0\t0\t\t2026/10/28 23:59"));

        QCOMPARE(fg->horizontalScrollBar()->maximum(), 0);
        // The right edge of the last column in window coordinates, so it can be compared with
        // buttons that have another parent.
        const int lastRight = fg->viewport()->mapTo(&w, QPoint(fg->columnViewportPosition(8) + fg->columnWidth(8), 0)).x();
        for (QPushButton *button : {child<QPushButton>(w, "cmdUP"), child<QPushButton>(w, "cmdDown")}) {
            const int buttonLeft = button->mapTo(&w, QPoint(0, 0)).x();
            QVERIFY2(lastRight <= buttonLeft, qPrintable(QStringLiteral("%1 > %2").arg(lastRight).arg(buttonLeft)));
        }

        // The window's width over its design width in pixels. At 96 DPI a window 1920 wide gives
        // 1920 / 727 = 2.64, so the first column's 1050 twips, 70 pixels by design, become about
        // 185.
        const double zoomX = w.width() / (10905 * fg->logicalDpiX() / 1440.0);
        const int widths[9] = {1050, 1500, 650, 850, 850, 850, 850, 1000, 1950};
        int total = 0;
        int totalTwips = 0;
        for (int c = 0; c < 9; ++c) {
            const int px = fg->columnWidth(c);
            total += px;
            totalTwips += fg->colWidthTwips(c);
            if (widths[c] > 0) {
                // The width in twips stays the design's at every zoom; only the pixels grow.
                QCOMPARE(fg->colWidthTwips(c), widths[c]);
                QVERIFY2(qAbs(px - widths[c] * fg->logicalDpiX() / 1440.0 * zoomX) <= 1, qPrintable(QString::number(c)));
            }
            // The widest of the header and all the cells decides what the column needs.
            int needed = fg->horizontalHeader()->sectionSizeHint(c);
            for (int r = 0; r < fg->model()->rowCount(); ++r) {
                QStyleOptionViewItem opt;
                opt.initFrom(fg);
                // initFrom fills in neither the widget nor the item font. The delegate takes the
                // style from the one and measures the text with the other, so both are set by
                // hand.
                opt.widget = fg;
                opt.font = fg->font();
                // One pixel of grid line beside the text, as the view sizes a column.
                needed = qMax(needed, fg->itemDelegate()->sizeHint(opt, fg->model()->index(r, c)).width() + 1);
            }
            QVERIFY2(needed <= px, qPrintable(QStringLiteral("column %1 needs %2 px, has %3").arg(c).arg(needed).arg(px)));
        }
        // The columns take the same share of the sheet at every size.
        const double designShare = totalTwips / 10515.0;
        // The widths add up to 9550 twips of the sheet's 10515, a share of about 0.91, which must
        // hold within 0.02 at every size.
        QVERIFY2(qAbs(double(total) / fg->width() - designShare) < 0.02, qPrintable(QString::number(total)));
        const QFontMetrics fm(fg->font());
        // Rows and header must grow with the font, or the zoomed text would be cut off at top and
        // bottom.
        QVERIFY(fg->rowHeight(0) > fm.height());
        QVERIFY(fg->horizontalHeader()->height() > fm.height());
    }

    // The order sheet shows a change time with its seconds: at both screen sizes of the store's
    // terminals the whole of it, and every header and text of a day, fits its column, with
    // nothing to scroll sideways and every column clear of 上移/下移.
    void orderSheetShowsWholeTexts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x1024") << QSize(1280, 1024);
        QTest::newRow("1024x768") << QSize(1024, 768);
    }
    void orderSheetShowsWholeTexts()
    {
        QFETCH(QSize, size);
        ScriptedUi ui;
        fmZHQ701 w;
        // As in the other size tests, a maximized window would not keep the size set below.
        w.setWindowState(Qt::WindowNoState);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(size);
        QTRY_COMPARE(w.size(), size);
        Sheet *fg = child<Sheet>(w, "fgOrder");
        // The fit below means something only if it is measured with the face the sheet is meant to
        // use.
        QCOMPARE(QFontInfo(fg->font()).family(), QStringLiteral("AR PL UMing TW"));
        // Six columns here, and a change time of 19 characters with its seconds, where the
        // movement sheet's has 16.
        fg->addItem(QStringLiteral("A0101\t豬里肌肉片\t公斤\t1250.5\t冷藏\t2026/12/14 17:55:00"));
        fg->addItem(QStringLiteral("W9999\t中筋麵粉\t公升\t8\t\t2026/10/28 23:59:59"));
        QCOMPARE(fg->horizontalScrollBar()->maximum(), 0);
        const int lastRight = fg->viewport()->mapTo(&w, QPoint(fg->columnViewportPosition(5) + fg->columnWidth(5), 0)).x();
        for (QPushButton *button : {child<QPushButton>(w, "cmdUP2"), child<QPushButton>(w, "cmdDown2")}) {
            const int buttonLeft = button->mapTo(&w, QPoint(0, 0)).x();
            QVERIFY2(lastRight <= buttonLeft, qPrintable(QStringLiteral("%1 > %2").arg(lastRight).arg(buttonLeft)));
        }
        // The same measure as in movementSheetZoomsWithWindow(): header and cell size hints, plus
        // a pixel for the grid line.
        for (int c = 0; c < 6; ++c) {
            int needed = fg->horizontalHeader()->sectionSizeHint(c);
            for (int r = 0; r < fg->model()->rowCount(); ++r) {
                QStyleOptionViewItem opt;
                opt.initFrom(fg);
                opt.widget = fg;
                opt.font = fg->font();
                needed = qMax(needed, fg->itemDelegate()->sizeHint(opt, fg->model()->index(r, c)).width() + 1);
            }
            QVERIFY2(needed <= fg->columnWidth(c),
                     qPrintable(QStringLiteral("column %1 needs %2 px, has %3").arg(c).arg(needed).arg(fg->columnWidth(c))));
        }
    }
};

// Supplies a main() that makes the QApplication and runs the slots. The moc output is included
// after it because the Q_OBJECT class is declared in this source file and the generated code needs
// that declaration first.
QTEST_MAIN(TestMainWindow)
#include "tst_fmzhq701.moc"
