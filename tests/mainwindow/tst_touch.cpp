/*
 * Plays a finger with simulated mouse events on real windows and measures what is on show. The
 * sheet cases run from one small table, so both sheets of fmZHQ701 get the same drags, taps and
 * held buttons on a store of 2,500 materials. Windows that block while open are handled by a
 * ModalDriver, which must be set up before the call that opens them; its callback inspects the
 * window and hides it so that the call can return. Findings are gathered as text and judged
 * afterwards, so a failure names every control at fault.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QTabBar>
#include <QtTest>

#include "controls/designlayout.h"
#include "controls/fonts.h"
#include "controls/indextab.h"
#include "controls/printdoc.h"
#include "controls/printdocview.h"
#include "controls/sheet.h"
#include "controls/twips.h"
#include "dialogs/frmfgdate.h"
#include "dialogs/frmnumkey.h"
#include "dialogs/frmpickf1.h"
#include "dialogs/frmsure.h"
#include "dialogs/qtuihost.h"
#include "hqexchange/fmorderlist.h"
#include "mainwindow/fmzhq701.h"
#include "mainwindow/sheeteditor.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "reports/frmprint.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/modaldriver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"
#include "support/storerows.h"

// The program by finger on the store's two screens (1280x1024 and 1024x768, faked by sizing the
// windows as the screen would): controls a finger high and wide, and long sheets moved by
// dragging, by a held scroll button or by a finger-wide scroll bar.
class TestTouch : public QObject
{
    Q_OBJECT
private:
    StationFixture m_fixture;
    StoreDb m_store;

    // What differs between the two sheets: the object names of the sheet, its loading button and
    // its scroll buttons, and the columns that hold the quantity and the note.
    struct SheetCase
    {
        const char *sheet;
        const char *load;
        int quantityCol;
        int noteCol;
        const char *up;
        const char *down;
    };
    // The data functions hand out indexes 0 and 1 into this table, so a further entry also needs
    // their loops to run further.
    static constexpr SheetCase kSheets[] = {
        {"fgEdit", "cmdEXEC", 3, 7, "cmdUP", "cmdDown"},
        {"fgOrder", "cmdOrder", 3, 4, "cmdUP2", "cmdDown2"},
    };

    // A store of 2,500 materials.
    void seedLongStore()
    {
        m_store.open(QStringLiteral("sqlite"));
        // With the header row this makes the 2501 rows the drag case expects.
        materials(2500, 4, QVariant());
    }

    // The date has to be in its box before the button is pressed. The sheet returned belongs to
    // the window and lives no longer than it.
    static Sheet *loadSheet(fmZHQ701 &w, const SheetCase &c)
    {
        child<QLineEdit>(w, "txtOPDate")->setText(QStringLiteral("2024/03/05"));
        QTest::mouseClick(child<QPushButton>(w, c.load), Qt::LeftButton);
        return child<Sheet>(w, c.sheet);
    }

    // A finger put down at from and drawn dy pixels up (negative: down), then lifted.
    static void drag(QWidget *viewport, QPoint from, int dy)
    {
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        const int steps = 8;
        // The finger moves in eight steps with a pause before each, at least 120 ms in all,
        // because a scroller works from movement over time and a single jump would not look like a
        // drag.
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(15);
            // Multiplying before dividing keeps rounding from adding up: for dy = 100 the steps
            // are 12, 25, 37 and so on to exactly 100, where the release follows.
            QTest::mouseMove(viewport, from - QPoint(0, dy * i / steps));
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from - QPoint(0, dy));
    }

    // The window's size on a screen of this size: the main window's zoom, above the task bar.
    static QSize checkWindowSize(QSize screen)
    {
        // The zoom is worked out for each axis on its own, as screen pixels over the design size
        // in pixels.
        const double zx = screen.width() / (kScreenDesignTwips.width() * PixelsPerTwipX());
        const double zy = screen.height() / (kScreenDesignTwips.height() * PixelsPerTwipY());
        // At 15 twips a pixel the design of 7305 by 7935 twips is 487 by 529 pixels, and the cap
        // leaves 25 pixels free at the bottom: on a screen 768 high the window is at most 743
        // high.
        return {qRound(TwipsToPixelsX(7305) * zx),
                qMin(qRound(TwipsToPixelsY(7935) * zy), screen.height() - TwipsToPixelsY(375))};
    }

    QString writeDeliveryFile(const QStringList &names)
    {
        const QString path = m_fixture.filePath(QStringLiteral("MatOrder.txt"));
        QFile f(path);
        // QVERIFY leaves with a bare return, which a function that returns a path cannot use, so a
        // failure here ends the run instead.
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        QStringList all{QStringLiteral("StoreID,OrderDate,OrderNo,MatName,Qty,Remark")};
        // Every line carries S001, the store number set in init, and the same quantity, so only
        // the names differ. The remark is empty, which is why the line ends in a comma.
        for (const QString &name : names)
            all << QStringLiteral("S001,2024/03/05,x,%1,12.5,").arg(name);
        // The file is written in the legacy code page rather than UTF-8, with CR LF between lines
        // and after the last one.
        f.write(CodePage::toLegacy(all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return path;
    }

    // Every button, box and tab a finger uses in the window, and the cells of tapSheets (each
    // cell there is a choice), that is less than a finger high or wide.
    static QStringList tooSmall(QWidget *window, const QStringList &tapSheets = {})
    {
        QStringList small;
        // Falling short in one direction is enough to be listed. An entry reads like "cmdOK
        // 60x30", so the test output shows both the control and its size.
        const auto check = [&](const QString &what, QSize size) {
            if (size.width() < kFingerPixels || size.height() < kFingerPixels)
                small << QStringLiteral("%1 %2x%3").arg(what).arg(size.width()).arg(size.height());
        };
        // isHidden looks at the button's own state and not at its parents', so a button on a page
        // now out of view is still measured. Buttons sitting on a scroll bar are left out.
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (!b->isHidden() && !qobject_cast<QScrollBar *>(b->parentWidget()))
                check(b->objectName().isEmpty() ? b->text() : b->objectName(), b->size());
        // Tabs are painted by the bar and are not widgets, so each one is measured by its
        // rectangle.
        for (QTabBar *bar : window->findChildren<QTabBar *>())
            for (int i = 0; i < bar->count(); ++i)
                check(bar->tabText(i), bar->tabRect(i).size());
        for (const QString &name : tapSheets) {
            auto *fg = window->findChild<Sheet *>(name);
            if (!fg) {
                // A sheet that cannot be found counts as a fault; otherwise a changed object name
                // would let the check pass with nothing measured.
                small << name + QStringLiteral(" missing");
                continue;
            }
            for (int r = 0; r < fg->model()->rowCount(); ++r)
                for (int c = 0; c < fg->model()->columnCount(); ++c)
                    check(QStringLiteral("%1 cell %2,%3").arg(name).arg(r).arg(c),
                          QSize(fg->columnWidth(c), fg->rowHeight(r)));
        }
        return small;
    }

private slots:
    void initTestCase()
    {
        // The font goes in once, before the first window is built, because text widths and row
        // heights depend on it.
        InstallProgramFont();
    }

    void init()
    {
        m_fixture.startCase();
        // Must match the store number that writeDeliveryFile puts in each line.
        st().StoreID = QStringLiteral("S001");
        st().Ordering = true;
    }

    void cleanupTestCase() { resetProcessState(); }

    // Every control a finger uses is at least a finger high and wide, on both screens.
    void controlsAreFingerSized_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("screen");
        // Eight windows on two screens give sixteen rows. The screen size is applied to the main
        // window, the check window and the preview; the other five are measured at the size they
        // open with.
        for (const char *window : {"main window", "check window", "preview", "keypad", "calendar", "picker", "box",
                                   "message box"}) {
            QTest::addRow("%s, 1280x1024", window) << QString::fromLatin1(window) << QSize(1280, 1024);
            QTest::addRow("%s, 1024x768", window) << QString::fromLatin1(window) << QSize(1024, 768);
        }
    }
    void controlsAreFingerSized()
    {
        QFETCH(QString, window);
        QFETCH(QSize, screen);
        ScriptedUi ui;
        QStringList small;
        bool shown = false;
        // Builds the callback for a ModalDriver. tapSheets is copied into it because the argument
        // may be a temporary that is gone when the callback runs; shown and small are held by
        // reference, so the results reach the checks at the end.
        const auto inspect = [&](const QStringList &tapSheets = {}) {
            return [&, tapSheets](QWidget *modal) {
                shown = true;
                small = tooSmall(modal, tapSheets);
                // Hiding the window ends its modal loop, and the call that opened it returns.
                modal->hide();
            };
        };
        if (window == QLatin1String("main window")) {
            fmZHQ701 w;
            // The window must not be maximized, or the resize to the pretended screen would not
            // hold. The resize can take effect late, hence the waiting comparison.
            w.setWindowState(Qt::WindowNoState);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.resize(screen);
            QTRY_COMPARE(w.size(), screen);
            shown = true;
            small = tooSmall(&w);
        } else if (window == QLatin1String("check window")) {
            fmOrderList w;
            // ShowForm blocks until its window closes, so the driver has to exist first. It sizes
            // the window as the screen would before measuring it.
            ModalDriver driver([&](QWidget *modal) {
                modal->resize(checkWindowSize(screen));
                QTRY_COMPARE(modal->size(), checkWindowSize(screen));
                inspect()(modal);
            });
            w.ShowForm(writeDeliveryFile({QStringLiteral("鮮奶")}));
        } else if (window == QLatin1String("preview")) {
            frmPrint w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.setWindowState(Qt::WindowNoState);
            w.resize(screen);
            QTRY_COMPARE(w.size(), screen);
            shown = true;
            small = tooSmall(&w);
        } else if (window == QLatin1String("keypad")) {
            frmNumKey keypad;
            ModalDriver driver(inspect());
            QString text;
            keypad.ShowInput2(text, QStringLiteral("輸入入庫數量"));
        } else if (window == QLatin1String("calendar")) {
            frmFgDate calendar;
            // Each calendar cell is a day to tap, so the cells are measured along with the
            // buttons; the picker's list below is treated the same way.
            ModalDriver driver(inspect({QStringLiteral("fgCal")}));
            calendar.PickDate();
        } else if (window == QLatin1String("picker")) {
            frmPickF1 picker;
            ModalDriver driver(inspect({QStringLiteral("fgCode")}));
            Recordset rst({"MatType"}, {{"乾貨"}, {"冷藏"}, {"雜貨"}});
            QString item;
            picker.PickItem(rst, item);
        } else if (window == QLatin1String("box")) {
            frmSure box;
            ModalDriver driver(inspect());
            box.SHOWMSG(QStringLiteral("確定要寫入嗎?"), QStringLiteral("確認"), QStringLiteral("Y"));
        } else {
            // The last branch takes any name not matched above, which for the rows listed is the
            // message box.
            QtUiHost host;
            ModalDriver driver(inspect());
            host.messageBox(QStringLiteral("確定要結束嗎?"), MsgIcon::Question, MsgButtons::YesNo);
        }
        // An empty list alone proves nothing if the window did not open, so shown must have been
        // set by the inspection itself.
        QVERIFY(shown);
        QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral("; "))));
    }

    // On a long sheet a drag moves the view and chooses nothing; a tap still chooses its cell,
    // and a tap on a quantity still opens the keypad.
    void dragScrollsSheetAndTapStillChooses_data()
    {
        QTest::addColumn<int>("sheet");
        for (int s = 0; s < 2; ++s)
            QTest::addRow("%s", kSheets[s].sheet) << s;
    }
    void dragScrollsSheetAndTapStillChooses()
    {
        QFETCH(int, sheet);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        // One answer is scripted for the one keypad this case should open, on the quantity tap
        // near the end.
        ui.keypadAnswers = {QStringLiteral("3")};
        seedLongStore();
        fmZHQ701 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Sheet *fg = loadSheet(w, c);
        QCOMPARE(fg->rows(), 2501);
        QCOMPARE(fg->topRow(), 1);
        const int current = fg->row();

        // The drag starts on the lowest visible row, in the quantity column, where a press wrongly
        // taken for a tap would open the keypad and change the current row.
        const QRect low = fg->visualRect(fg->model()->index(fg->rowAt(fg->viewport()->height() - 1), c.quantityCol));
        drag(fg->viewport(), low.center(), fg->viewport()->height() / 2);
        // The view moves over time after the release, so the new top row is waited for.
        QTRY_VERIFY2(fg->topRow() > 3, qPrintable(QString::number(fg->topRow())));
        QCOMPARE(fg->row(), current);
        QVERIFY(ui.keypadHeads.isEmpty());

        // The flick may still run on; the tap comes once it has stopped.
        QScroller::scroller(fg->viewport())->stop();
        QTRY_COMPARE(QScroller::scroller(fg->viewport())->state(), QScroller::Inactive);
        const int top = fg->topRow();
        // Model rows leave out the header, so model row n is sheet row n + 1. With topRow 10,
        // model row 11 is the third row in view and sheet row 12, which is the top + 2 checked
        // below.
        const QRect note = fg->visualRect(fg->model()->index(top + 1, c.noteCol));
        QTest::mouseClick(fg->viewport(), Qt::LeftButton, {}, note.center());
        QCOMPARE(fg->row(), top + 2);
        QCOMPARE(fg->col(), c.noteCol);
        // The next row down, sheet row top + 3, takes the quantity tap. The scripted 3 must land
        // in that cell, and neither tap may scroll the sheet.
        const QRect quantity = fg->visualRect(fg->model()->index(top + 2, c.quantityCol));
        QTest::mouseClick(fg->viewport(), Qt::LeftButton, {}, quantity.center());
        QCOMPARE(ui.keypadHeads.size(), 1);
        QCOMPARE(fg->textMatrix(top + 3, c.quantityCol), QStringLiteral("3"));
        QCOMPARE(fg->topRow(), top);
    }

    // A finger held on 上移 or 下移 keeps moving the sheet a row at a time; a tap moves one row.
    void heldScrollButtonRepeats_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<bool>("down");
        for (int s = 0; s < 2; ++s) {
            QTest::addRow("%s: 上移", kSheets[s].sheet) << s << false;
            QTest::addRow("%s: 下移", kSheets[s].sheet) << s << true;
        }
    }
    void heldScrollButtonRepeats()
    {
        QFETCH(int, sheet);
        QFETCH(bool, down);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        seedLongStore();
        fmZHQ701 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Sheet *fg = loadSheet(w, c);
        // Starts in the middle of the 2,500 rows, so there is room to move both ways without
        // reaching an end.
        fg->setTopRow(1000);
        auto *button = child<QPushButton>(w, down ? c.down : c.up);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(fg->topRow(), down ? 1001 : 999);

        const int before = fg->topRow();
        QTest::mousePress(button, Qt::LeftButton);
        // More than one step while the button stays down shows that it repeats; the plain click
        // above moved exactly one row.
        QTRY_VERIFY(qAbs(fg->topRow() - before) >= 3);
        QTest::mouseRelease(button, Qt::LeftButton);
        const int after = fg->topRow();
        QVERIFY(down ? after > before : after < before);
        // Three repeat intervals are long enough for a timer still running after the release to
        // move the sheet and be caught.
        QTest::qWait(3 * SheetEditor::kRepeatIntervalMs);
        QCOMPARE(fg->topRow(), after);
    }

    // The sheets' scroll bar is a finger wide and clear of 上移/下移, on both screens.
    void scrollBarFingerWideAndClearOfButtons_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QSize>("screen");
        for (int s = 0; s < 2; ++s) {
            QTest::addRow("%s, 1280x1024", kSheets[s].sheet) << s << QSize(1280, 1024);
            QTest::addRow("%s, 1024x768", kSheets[s].sheet) << s << QSize(1024, 768);
        }
    }
    void scrollBarFingerWideAndClearOfButtons()
    {
        QFETCH(int, sheet);
        QFETCH(QSize, screen);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        seedLongStore();
        fmZHQ701 w;
        w.setWindowState(Qt::WindowNoState);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(screen);
        QTRY_COMPARE(w.size(), screen);
        Sheet *fg = loadSheet(w, c);
        QScrollBar *bar = fg->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        QVERIFY2(bar->width() >= 40, qPrintable(QString::number(bar->width())));
        // The bar and the buttons have different parents, so both are mapped into window
        // coordinates before they are compared.
        const QRect barRect(bar->mapTo(&w, QPoint(0, 0)), bar->size());
        // Clear of the buttons, yet running most of the sheet's height between them.
        QVERIFY(barRect.height() > fg->height() / 2);
        for (const char *name : {c.up, c.down}) {
            auto *button = child<QPushButton>(w, name);
            const QRect buttonRect(button->mapTo(&w, QPoint(0, 0)), button->size());
            QVERIFY2(!barRect.intersects(buttonRect),
                     qPrintable(QStringLiteral("%1: bar %2,%3 %4x%5").arg(name).arg(barRect.x()).arg(barRect.y())
                                    .arg(barRect.width()).arg(barRect.height())));
        }
        // The columns stay clear of the bar.
        const int last = fg->cols() - 1;
        // The right edge of the last column must lie inside the viewport, whose width already
        // leaves out the scroll bar.
        QVERIFY(fg->columnViewportPosition(last) + fg->columnWidth(last) <= fg->viewport()->width());
    }

    // The check window zooms as the main window does; with an 18-character name the name gives
    // way and both quantity columns stay whole in view. A drag scrolls its list.
    void checkWindowScalesAndKeepsQuantitiesInView_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280x1024") << QSize(1280, 1024);
        QTest::newRow("1024x768") << QSize(1024, 768);
    }
    void checkWindowScalesAndKeepsQuantitiesInView()
    {
        QFETCH(QSize, screen);
        ScriptedUi ui;
        const QString longName = QStringLiteral("特級進口冷凍無骨去皮雞腿肉塊家庭號裝");
        QCOMPARE(longName.size(), 18);
        QStringList names{longName};
        // Eighty short names after the long one make the list long enough to scroll.
        for (int i = 0; i < 80; ++i)
            names << QStringLiteral("料%1").arg(i);
        fmOrderList w;
        const QSize size = checkWindowSize(screen);
        // Filled in by the driver while the window is open and judged after ShowForm returns. A
        // QVERIFY among the layout checks would leave the callback before modal->hide(), so those
        // faults are collected as text instead. scrolledTo starts at -1, so a drag that was not
        // reached fails too.
        QSize designOK, shownOK;
        int scrolledTo = -1;
        QStringList faults;
        ModalDriver driver([&](QWidget *modal) {
            designOK = child<QPushButton>(w, "cmdOK")->size();
            modal->resize(size);
            QTRY_COMPARE(modal->size(), size);
            shownOK = child<QPushButton>(w, "cmdOK")->size();
            Sheet *fg = child<Sheet>(w, "fgList");
            const QRect view = fg->viewport()->rect();
            if (fg->mapTo(&w, QPoint(fg->width(), fg->height())).x() > w.width())
                faults << QStringLiteral("list past the window's edge");
            // Columns 1 and 2 hold the quantities. Model row 0 and sheet row 1 are the same line,
            // the one with the long name, so the widths are checked where space is tightest.
            for (int col : {1, 2}) {
                const QRect cell = fg->visualRect(fg->model()->index(0, col));
                if (!view.contains(cell))
                    faults << QStringLiteral("column %1 at %2..%3 of %4").arg(col).arg(cell.left()).arg(cell.right()).arg(view.width());
                // A cell can lie wholly in view and still cut its text, so its width is also
                // compared with the width of the text in the sheet's font.
                const int needed = fg->fontMetrics().horizontalAdvance(fg->textMatrix(1, col));
                if (cell.width() < needed)
                    faults << QStringLiteral("column %1 cut").arg(col);
            }
            // A maximum of 0 means the columns fit the viewport and the list cannot slide
            // sideways.
            if (fg->horizontalScrollBar()->maximum() != 0)
                faults << QStringLiteral("sideways scrolling");
            if (fg->verticalScrollBar()->width() < 40)
                faults << QStringLiteral("scroll bar %1 px").arg(fg->verticalScrollBar()->width());
            const QRect low = fg->visualRect(fg->model()->index(fg->rowAt(view.height() - 1), 1));
            drag(fg->viewport(), low.center(), view.height() / 2);
            // The result of the wait is dropped on purpose: the top row is read either way, the
            // window is hidden, and the check on scrolledTo comes at the end.
            [[maybe_unused]] const bool moved = QTest::qWaitFor([&] { return fg->topRow() > 3; });
            scrolledTo = fg->topRow();
            modal->hide();
        });
        w.ShowForm(writeDeliveryFile(names));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        const double zoomY = size.height() / double(TwipsToPixelsY(7935));
        // Makes sure the window is really enlarged, so the size check below cannot pass with an
        // unscaled button.
        QVERIFY(zoomY > 1.3);
        // The button's 645 twips must grow with the window, give or take 2 pixels for rounding. At
        // 15 twips a pixel, a window 743 high has a zoom of about 1.40, which takes the 43-pixel
        // button to about 60.
        QVERIFY2(qAbs(shownOK.height() - TwipsToPixelsY(645) * zoomY) <= 2,
                 qPrintable(QStringLiteral("%1 -> %2").arg(designOK.height()).arg(shownOK.height())));
        QVERIFY2(scrolledTo > 3, qPrintable(QString::number(scrolledTo)));
    }

    // The preview's page is dragged by the finger.
    void dragScrollsPreviewPage()
    {
        frmPrint w;
        w.setReport(QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"));
        PrintDoc *doc = w.document();
        doc->StartDoc();
        // Forty lines fill the page, and the check on the scroll bar's maximum proves that the
        // page is taller than the view, without which there would be nothing to drag.
        for (int i = 0; i < 40; ++i)
            doc->Paragraph(QStringLiteral("第 %1 行").arg(i));
        doc->EndDoc();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *view = child<PrintDocView>(w, "vsp");
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        // A third of the height from the centre keeps the finger inside the viewport for the whole
        // drag.
        drag(view->viewport(), view->viewport()->rect().center(), view->viewport()->height() / 3);
        QTRY_VERIFY(view->verticalScrollBar()->value() > 0);
    }
};

QTEST_MAIN(TestTouch)
#include "tst_touch.moc"
