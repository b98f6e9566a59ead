/*
 * Drives the order page of the main window through its own widgets and compares the sheet, the
 * message boxes and the stored MATORDER rows with written-out expectations. A typical case opens a
 * store, seeds materials and orders, loads the sheet for kDate(), edits cells, then saves, copies
 * or prints. The cases share the process-wide state behind st(), above all its store connection,
 * so a store has to be open before rows are seeded or read back. init() prepares that state ahead
 * of each case and each data row.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include "controls/elastic.h"
#include "controls/indextab.h"
#include "controls/sheet.h"
#include "mainwindow/fmzhq701.h"
#include "mainwindow/movementsheet.h"
#include "mainwindow/ordersheet.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/dialect.h"
#include "platform/recordset.h"
#include "reports/frmprint.h"
#include "station/initglobal.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/drawntext.h"
#include "support/loadedsheet.h"
#include "support/pgserver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"
#include "support/storerows.h"

// The order sheet of the main window: set-up, load, the order-only editing rules, save and its
// CSV copy, on SQLite and PostgreSQL.
class TestOrder : public QObject
{
    Q_OBJECT
private:
    StationFixture m_fixture;
    // Cases call tryOpen() on it before they seed; from then on db() reaches the open store
    // through st().StoreConn.
    StoreDb m_store;

    // The day the cases load unless they say otherwise. The same day appears as '2024/03/05
    // 00:00:00' in OrderDate and as 20240305 in OrderNo, so a change here means changing the
    // literal order numbers in the expectations too.
    static const QString &kDate()
    {
        static const QString d = QStringLiteral("2024/03/05");
        return d;
    }

    // Looks the connection up on each call and dereferences it, so a store must be open. Don't
    // keep the reference: serverRestartBetweenLoadAndSave() replaces StoreConn, which would leave
    // it dangling.
    static DbConnection &db() { return *st().StoreConn; }

    // MatNo, MatName, Qty, MatPrice, Remark, OrderNo (and a store mark other than ZHQ) of the
    // date's rows, by RNo.
    static QStringList storedOrder(const QString &date = kDate())
    {
        // StoreID is selected but not filtered on, so rows of another store mark show up in the
        // result and a save that touched them would be noticed. Sorting by RNo makes the result
        // show the order in which rows were written.
        const Recordset rs = db().query(QStringLiteral("SELECT MatNo, MatName, Qty, MatPrice, Remark, OrderNo, StoreID "
                                                       "FROM MATORDER WHERE OrderDate = '%1 00:00:00' ORDER BY RNo")
                                            .arg(date));
        QStringList out;
        for (const QVariantList &r : rs.rows()) {
            // Going through double gives quantities and prices one spelling on both databases:
            // 9.00 and 9 both read "9", and a null quantity reads "0". Null texts become empty
            // fields.
            QStringList cells{r[0].toString(), r[1].toString(), QString::number(r[2].toDouble()),
                              QString::number(r[3].toDouble()), r[4].toString(), r[5].toString()};
            // Rows marked ZHQ keep six fields; another mark adds a seventh, as in
            // "|高麗菜|9|0||20240305|ZM".
            if (r[6].toString() != QLatin1String("ZHQ"))
                cells << r[6].toString();
            out << cells.join(u'|');
        }
        return out;
    }

    // The date is typed after show(), so it replaces whatever the box held by then. The caller
    // owns the window, and widget pointers taken from it die with it.
    static std::unique_ptr<fmZHQ701> window(const QString &date = kDate())
    {
        auto w = std::make_unique<fmZHQ701>();
        w->show();
        child<QLineEdit>(*w, "txtOPDate")->setText(date);
        return w;
    }

    // Gives direct access to the order sheet's handlers, so a case can load or save without
    // finding and clicking the button.
    static OrderSheet *entry(const fmZHQ701 &w) { return child<OrderSheet>(w, "orderSheet"); }

    // Starts at row 1 because row 0 is the heading; a sheet with nothing but its heading gives an
    // empty list.
    static QStringList sheetRows(Sheet *fg)
    {
        QStringList rows;
        for (int r = 1; r < fg->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < fg->cols(); ++c)
                cells << fg->textMatrix(r, c);
            rows << cells.join(u'|');
        }
        return rows;
    }

    // Sends a real mouse click to the middle of a cell. The cell must be scrolled into view, as
    // the position is taken from its visible rectangle.
    static void clickCell(Sheet *fg, int row, int col)
    {
        // The model does not count the heading row, so sheet row 1 is model row 0; columns need no
        // such shift.
        const QRect r = fg->visualRect(fg->model()->index(row - 1, col));
        QTest::mouseClick(fg->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Materials of several categories (PM and none included), two of one name, and the date's
    // order with a row of an unknown name and one without quantity; another store mark's and
    // another day's rows are not the sheet's.
    static void seedDay()
    {
        // A01 and X01 name no unit, and seededSheet() expects both to show 包.
        material(QStringLiteral("A01"), QStringLiteral("里肌肉"), QStringLiteral("肉類"), QVariant());
        material(QStringLiteral("A02"), QStringLiteral("雞腿"), QStringLiteral("肉類"), QVariant(), QStringLiteral("公斤"));
        material(QStringLiteral("B01"), QStringLiteral("高麗菜"), QStringLiteral("蔬菜"), QVariant(), QStringLiteral("顆"));
        material(QStringLiteral("C01"), QStringLiteral("蛋"), QStringLiteral("雜貨"), QVariant(), QStringLiteral("盒"));
        material(QStringLiteral("C02"), QStringLiteral("蛋"), QStringLiteral("雜貨"), QVariant(), QStringLiteral("箱"));
        material(QStringLiteral("P01"), QStringLiteral("紙杯"), QStringLiteral("PM"), QVariant(), QStringLiteral("條"));
        material(QStringLiteral("X01"), QStringLiteral("雞翅"), QVariant(), QVariant());
        // These orders store no material number, so the load can match them by name only. They are
        // also out of sheet order: 海苔, which the master lacks, comes second here and last on the
        // sheet.
        order(QStringLiteral("里肌肉"), QStringLiteral("12.5"), QStringLiteral("急"));
        order(QStringLiteral("海苔"), QStringLiteral("4"), QStringLiteral("新品"));
        // Two materials are called 蛋. The quantity belongs on the first, C01, and C02 stays blank.
        order(QStringLiteral("蛋"), QStringLiteral("3"));
        order(QStringLiteral("紙杯"), QStringLiteral("2"));
        // The text NULL goes in as an SQL null. The sheet shows that row as 0 with its note and
        // time, unlike a material without an order, whose cells stay blank.
        order(QStringLiteral("雞腿"), QStringLiteral("NULL"), QStringLiteral("x"));
        // 高麗菜 is in the master as B01, so if either this row or the next day's leaked into the
        // load, B01 would show 9 or 8 instead of a blank quantity.
        order(QStringLiteral("高麗菜"), QStringLiteral("9"), QString(), kDate(), QStringLiteral("ZM"));
        order(QStringLiteral("高麗菜"), QStringLiteral("8"), QString(), QStringLiteral("2024/03/06"));
    }

    // What seedDay() must look like once loaded: the master's seven materials by number, then the
    // unlisted 海苔 without number or unit. A material without an order ends in three empty cells,
    // hence the "|||" after its unit.
    static QStringList seededSheet()
    {
        // The change time seeded rows carry when order() is called without one.
        const QString t = QStringLiteral("2024/03/04 18:30:00");
        return {QStringLiteral("A01|里肌肉|包|12.5|急|") + t,
                QStringLiteral("A02|雞腿|公斤|0|x|") + t,
                QStringLiteral("B01|高麗菜|顆|||"),
                QStringLiteral("C01|蛋|盒|3||") + t,
                QStringLiteral("C02|蛋|箱|||"),
                QStringLiteral("P01|紙杯|條|2||") + t,
                QStringLiteral("X01|雞翅|包|||"),
                QStringLiteral("|海苔||4|新品|") + t};
    }

private slots:
    void initTestCase()
    {
        // The CSV copy is written into this folder and read back from there by
        // loadedDateRulesSaveAndCopy().
        QDir().mkpath(m_fixture.dat());
    }

    // QtTest runs this before each data row as well, so no row sees the settings or the log left
    // by the one before.
    void init()
    {
        m_fixture.startCase();
        // saveFailureKeepsTheOrder() searches the whole log for the failed insert, so an entry
        // left by an earlier case would make it pass wrongly.
        QFile::remove(st().ErrFile);
        // Turns ordering on for the cases that click the order button, which otherwise stays
        // hidden.
        st().Ordering = true;
    }

    void cleanupTestCase() { resetProcessState(); }

    // Checks the sheet before any load, so no store is opened: heading row only, three fixed
    // columns and no editing.
    void setUpSheet()
    {
        ScriptedUi ui;
        auto w = window();
        Sheet *fg = child<Sheet>(*w, "fgOrder");
        QCOMPARE(fg->rows(), 1);
        QCOMPARE(fg->cols(), 6);
        QCOMPARE(fg->fixedRows(), 1);
        QCOMPARE(fg->fixedCols(), 3);
        QCOMPARE(sheetRows(fg), QStringList());
        QStringList head;
        for (int c = 0; c < 6; ++c) {
            head << fg->textMatrix(0, c);
            QCOMPARE(fg->cellAlignment(0, c), Sheet::Align::Centre);
        }
        QCOMPARE(head.join(u'|'), QStringLiteral("物料編號|物料名稱|單位|訂貨量|備註|異動日期"));
        // Widths are in twips. The 15 allowed either way is one pixel at 96 dpi (1440 / 96), which
        // absorbs the rounding to whole pixels. The last column's width is left unchecked.
        const int widths[] = {1200, 1800, 950, 1000, 2500};
        for (int c = 0; c < 5; ++c)
            QVERIFY2(qAbs(fg->colWidthTwips(c) - widths[c]) <= 15, qPrintable(QString::number(c)));
        // Tabs split the text into the six cells of a new row 1, needed because body cells align
        // differently from the heading: only the quantity in column 3 is centred.
        fg->addItem(QStringLiteral("A\tB\tC\t1\tD\tE"));
        for (int c = 0; c < 6; ++c)
            QCOMPARE(fg->cellAlignment(1, c), c == 3 ? Sheet::Align::Centre : Sheet::Align::Left);
        QVERIFY(!fg->isEditable());
    }

    // 訂貨作業 shows only where the station's settings turn ordering on.
    void orderButtonFollowsTheStation_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no setting") << QByteArray("[PARAM]\r\nCustName=A\r\n") << false;
        // Section, key and value all differ in case from the N row below, so the setting has to be
        // read without regard to case.
        QTest::newRow("Y, names in other case") << QByteArray("[Zhq701]\r\nORDERING=y\r\n") << true;
        QTest::newRow("N") << QByteArray("[ZHQ701]\r\nOrdering=N\r\n") << false;
    }
    void orderButtonFollowsTheStation()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, shown);
        ScriptedUi ui;
        // The settings file has to exist before InitGlobal() reads it. init() has already set
        // Ordering to true, so the two hidden rows pass only if that value does not last until the
        // window is built.
        QVERIFY(m_fixture.writeIni(ini));
        m_fixture.freshStart();
        InitGlobal();
        auto w = window();
        QCOMPARE(!child<QPushButton>(*w, "cmdOrder")->isHidden(), shown);
        QVERIFY(child<QPushButton>(*w, "cmdSendZHQ")->isHidden());
        QVERIFY(ui.boxes.isEmpty());
        QFile::remove(m_fixture.iniPath());
    }

    // Rows saved at different times each show their own change time, also where a time comes
    // back after another (the load formats a run of equal stored times once).
    void loadShowsEachRowsChangeTime_data() { load_data(); }
    void loadShowsEachRowsChangeTime()
    {
        QFETCH(QString, dialect);
        ScriptedUi ui;
        // When the store for this dialect is not opened, the row ends here without checking
        // anything. Cases that run on SQLite alone wrap the call in QVERIFY instead, so there it
        // counts as a failure.
        if (!m_store.tryOpen(dialect))
            return;
        material(QStringLiteral("A01"), QStringLiteral("里肌肉"), QStringLiteral("肉類"), QVariant(), QStringLiteral("包"));
        material(QStringLiteral("A02"), QStringLiteral("雞腿"), QStringLiteral("肉類"), QVariant(), QStringLiteral("包"));
        material(QStringLiteral("A03"), QStringLiteral("雞翅"), QStringLiteral("肉類"), QVariant(), QStringLiteral("包"));
        material(QStringLiteral("A04"), QStringLiteral("蛋"), QStringLiteral("雜貨"), QVariant(), QStringLiteral("盒"));
        const QString early = QStringLiteral("2024/03/04 18:30:00");
        const QString late = QStringLiteral("2024/03/05 07:15:00");
        // The times run early, late, early down the sheet. A load that kept the last formatted
        // time without comparing it again would show the wrong time on A02 or A03.
        order(QStringLiteral("里肌肉"), QStringLiteral("1"), {}, kDate(), QStringLiteral("ZHQ"), {}, early);
        order(QStringLiteral("雞腿"), QStringLiteral("2"), {}, kDate(), QStringLiteral("ZHQ"), {}, late);
        order(QStringLiteral("雞翅"), QStringLiteral("3"), {}, kDate(), QStringLiteral("ZHQ"), {}, early);
        // Both parts are needed: w owns the window, and fg points to a sheet inside it, so fg is
        // valid only while w lives.
        auto [w, fg] = loadedOrderSheet();
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QCOMPARE(sheetRows(fg), (QStringList{QStringLiteral("A01|里肌肉|包|1||") + early,
                                             QStringLiteral("A02|雞腿|包|2||") + late,
                                             QStringLiteral("A03|雞翅|包|3||") + early,
                                             QStringLiteral("A04|蛋|盒|||")}));
    }

    // Also supplies the rows for loadShowsEachRowsChangeTime() and save(), so a dialect added here
    // runs in all three.
    void load_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::newRow("SQLite") << "sqlite";
        QTest::newRow("PostgreSQL") << "postgresql";
    }
    void load()
    {
        QFETCH(QString, dialect);
        ScriptedUi ui;
        if (!m_store.tryOpen(dialect))
            return;
        seedDay();
        auto w = window();
        Sheet *fg = child<Sheet>(*w, "fgOrder");
        // Starts from the colour of a saved sheet, so the check for the loaded colour below proves
        // that the load itself sets it.
        fg->setBackColor(MovementSheet::savedColor());

        QTest::mouseClick(child<QPushButton>(*w, "cmdOrder"), Qt::LeftButton);

        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QCOMPARE(sheetRows(fg), seededSheet());
        QCOMPARE(child<QLineEdit>(*w, "txtOrderDate")->text(), kDate());
        QCOMPARE(entry(*w)->orderDate(), kDate());
        QVERIFY(fg->isEditable());
        QCOMPARE(fg->backColor(), MovementSheet::loadedColor());
        QVERIFY(child<IndexTab>(*w, "tabPage")->isPageAvailable(fmZHQ701::PageOrder));
        QCOMPARE(child<IndexTab>(*w, "tabPage")->currentPage(), int(fmZHQ701::PageOrder));
        // The load leaves the current cell on the first material's quantity, ready for entry.
        QCOMPARE(fg->row(), 1);
        QCOMPARE(fg->col(), 3);
        QVERIFY(w->isEnabled());
        QVERIFY(!ui.waitCursor);

        // Back on page 0 the order page stays open.
        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup);
        QVERIFY(child<IndexTab>(*w, "tabPage")->isPageAvailable(fmZHQ701::PageOrder));
    }

    // A list far larger than the name index starts with, names repeated, orders out of sheet
    // order and in it (up to the last first row, where the next row repeats a name, and on the
    // list's last row) and an unknown name ordered twice: every order row lands where a search
    // of the name column from row 1 puts it.
    void loadMatchesEveryOrderOfALargeList()
    {
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        // Gives 料0000 to 料2499, one row each, before the repeated names are added.
        materials(2500, 4, QVariant());
        QStringList more, orders;
        // i runs 0, 97, ... 2425, which makes 26 repeated names. With 末料 added, more holds 27
        // rows, so the sheet is expected to have 2500 + 27 + 1 = 2528 rows below the heading.
        for (int i = 0; i < 2500; i += 97)   // second rows of some names, listed after the first
            more << QStringLiteral("('N%1', '料%1', '箱', '雜貨')").arg(i, 4, 10, QChar(u'0'));
        more << QStringLiteral("('Z9999', '末料', '包', '雜貨')");   // the last row, a name of its own
        db().execute(QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType) VALUES ") + more.join(u','));
        QList<std::pair<QString, int>> ordered;   // name, quantity, in RNo order
        // Walks backwards from 2499 to 0, so each order's row lies above the one before it and a
        // search that only moves forward would miss it.
        for (int i = 2499; i >= 0; i -= 3)
            ordered.append({QStringLiteral("料%1").arg(i, 4, 10, QChar(u'0')), i % 50 + 1});
        // Walks forwards and repeats some names of the loop above; the later quantity must win.
        // 料2499 first gets 2499 % 50 + 1 = 50, then 40 + 2499 % 7 = 40, and 40 is expected.
        for (int i = 2490; i < 2500; ++i)
            ordered.append({QStringLiteral("料%1").arg(i, 4, 10, QChar(u'0')), 40 + i % 7});
        ordered.append({QStringLiteral("料0000"), 3});   // the row after 料2499 is N0000's, 料0000 again
        ordered.append({QStringLiteral("末料"), 9});   // the last row filled, then a name not listed
        ordered.append({QStringLiteral("新料"), 5});
        // 97 is not a multiple of 3, so this is the only order for 料0097. It belongs on the name's
        // first row, and the second row of that name stays blank.
        ordered.append({QStringLiteral("料0097"), 61});
        ordered.append({QStringLiteral("新料"), 7});
        // One INSERT in list order, with an empty material number so that the name alone decides
        // the row.
        for (const auto &[name, qty] : ordered)
            orders << QStringLiteral("('ZHQ', '%1 00:00:00', '20240305', '', '%2', %3, 0, '', '2024/03/04 18:30:00')")
                          .arg(kDate(), name)
                          .arg(qty);
        db().execute(QStringLiteral("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatNo, MatName, Qty, MatPrice, "
                                    "Remark, FileDate) VALUES ")
                     + orders.join(u','));
        auto w = window();
        Sheet *fg = child<Sheet>(*w, "fgOrder");

        entry(*w)->cmdOrder_Click();

        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QStringList names, expectedQty;
        for (int r = 1; r < fg->rows(); ++r)
            names << fg->textMatrix(r, 1);
        QCOMPARE(names.size(), 2500 + more.size() + 1);   // the unknown name once, at the bottom
        QCOMPARE(names.last(), QStringLiteral("新料"));
        // The new entries are null strings, which compare equal to empty cells, so rows without an
        // order are checked to be blank as well.
        expectedQty.resize(names.size());
        // A plain search from the top serves as the reference: indexOf() finds the first row of a
        // name, and a later order for the same name overwrites the earlier quantity, as with 新料,
        // where 5 gives way to 7.
        for (const auto &[name, qty] : ordered)
            expectedQty[names.indexOf(name)] = QString::number(qty);
        for (int r = 1; r < fg->rows(); ++r)
            QVERIFY2(fg->textMatrix(r, 3) == expectedQty[r - 1],
                     qPrintable(QStringLiteral("row %1 (%2): %3").arg(r).arg(names[r - 1], fg->textMatrix(r, 3))));
    }

    // Refusals and failures leave the window enabled; a failed read leaves the sheet and the
    // date it holds as they were.
    void loadRefused_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");     // the box, or the location it names
        QTest::addColumn<bool>("sheetKept");
        QTest::newRow("empty date") << "" << "" << "請指定檢查日期" << true;
        // Well formed but not in the calendar, so a check of the pattern alone would let it
        // through.
        QTest::newRow("no such date") << "2024/02/30" << "" << "請指定檢查日期" << true;
        // The one row that does not keep the sheet: the load gets far enough to empty it and to
        // show the new date before it finds no materials.
        QTest::newRow("empty master") << "2024/03/06" << "no materials"
                                      << "沒有設定物料主檔(MATLIST)\r\n無法作業!" << false;
        QTest::newRow("order table missing") << "2024/03/06" << "no order table" << "(fmZM0217_cmdOrder_Click)"
                                             << true;
    }
    void loadRefused()
    {
        QFETCH(QString, date);
        QFETCH(QString, how);
        QFETCH(QString, message);
        QFETCH(bool, sheetKept);
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        // A good load of kDate() comes first, so there are rows and a date to keep or lose when
        // the second load fails.
        auto [w, fg] = loadedOrderSheet();
        // Seven materials, the unlisted 海苔 and the heading.
        QCOMPARE(fg->rows(), 9);
        if (how == QLatin1String("no materials"))
            db().execute(QStringLiteral("DELETE FROM MATLIST"));
        else if (how == QLatin1String("no order table"))
            db().execute(QStringLiteral("DROP TABLE MATORDER"));
        child<QLineEdit>(*w, "txtOPDate")->setText(date);

        entry(*w)->cmdOrder_Click();

        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY2(ui.boxes[0].text == message || ui.boxes[0].text.contains(message), qPrintable(ui.boxes[0].text));
        // The icon is checked for refusals only; the missing table is reported as an error with
        // its location instead.
        if (how.isEmpty() || how == QLatin1String("no materials"))
            QCOMPARE(ui.boxes[0].icon, MsgIcon::Exclamation);
        if (sheetKept) {
            QCOMPARE(sheetRows(fg), seededSheet());
            QCOMPARE(child<QLineEdit>(*w, "txtOrderDate")->text(), kDate());
            QCOMPARE(entry(*w)->orderDate(), kDate());
        } else {
            // Only the heading is left, and the date box has moved on to the refused date.
            QCOMPARE(fg->rows(), 1);
            QCOMPARE(child<QLineEdit>(*w, "txtOrderDate")->text(), date);
        }
        QVERIFY(w->isEnabled());
        QVERIFY(!ui.waitCursor);
    }

    // A click opens the keypad only on the quantity column, with the pointer over it.
    void keypadOnlyOverTheQuantity_data()
    {
        // Columns are 3 for the quantity, 4 for the note and 5 for the change time. The last row
        // separates the current cell from the pointer, so looking at the current column alone is
        // not enough.
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("pointer");
        QTest::addColumn<bool>("opens");
        QTest::newRow("quantity") << 3 << 3 << true;
        QTest::newRow("note") << 4 << 4 << false;
        QTest::newRow("change time") << 5 << 5 << false;
        QTest::newRow("quantity, pointer over the note") << 3 << 4 << false;
    }
    void keypadOnlyOverTheQuantity()
    {
        QFETCH(int, current);
        QFETCH(int, pointer);
        QFETCH(bool, opens);
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        auto [w, fg] = loadedOrderSheet();
        // The pointer was last seen over the column (a drag); the sheet reports a click on the
        // current cell.
        const QPoint at = fg->visualRect(fg->model()->index(2, pointer)).center();
        // A move with the left button held updates the sheet's mouse position without pressing on
        // a cell, which lets the current cell be set to a different column afterwards.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(fg->viewport()->mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fg->viewport(), &move);
        QCOMPARE(fg->mouseCol(), pointer);
        fg->setCurrentCell(3, current);
        ui.keypadAnswers = {QStringLiteral("7")};

        // The signal is emitted by hand because a real click would first make the cell under the
        // pointer current, and the two could no longer differ.
        emit fg->click(fg->mouseRow(), fg->mouseCol());

        QCOMPARE(ui.keypadHeads, opens ? QStringList{QStringLiteral("輸入訂貨數量")} : QStringList());
        // Row 3 is B01, which has no seeded order, so its quantity is empty unless the keypad's 7
        // reached it.
        QCOMPARE(fg->textMatrix(3, 3), opens ? QStringLiteral("7") : QString());
    }

    void save_data() { load_data(); }
    void save()
    {
        QFETCH(QString, dialect);
        ScriptedUi ui;
        if (!m_store.tryOpen(dialect))
            return;
        seedDay();
        auto [w, fg] = loadedOrderSheet();
        // 0 or no quantity is not written, whatever the note; blanks, a sign and a row of a name
        // the master does not hold are.
        fg->setTextMatrix(1, 3, QStringLiteral("0"));
        fg->setTextMatrix(1, 4, QStringLiteral("只有備註"));
        fg->setTextMatrix(2, 3, QString());
        // The blanks must be gone in the store (12), and the quote in the note must survive being
        // put into SQL.
        fg->setTextMatrix(3, 3, QStringLiteral(" 12 "));
        fg->setTextMatrix(3, 4, QStringLiteral("O'Neil 的貨"));
        // Row 7 is X01, which had no order before, so this is a new row as well as a negative one.
        fg->setTextMatrix(7, 3, QStringLiteral("-1.5"));

        QTest::mouseClick(child<QPushButton>(*w, "cmdSaveOrder"), Qt::LeftButton);

        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // The ZM row comes first because the save leaves it alone, while the date's ZHQ rows are
        // deleted and written again after it in sheet order. Saved rows now carry the material
        // number that the seeded ones lacked.
        const QStringList saved{QStringLiteral("|高麗菜|9|0||20240305|ZM"),
                                QStringLiteral("B01|高麗菜|12|0|O'Neil 的貨|20240305"),
                                QStringLiteral("C01|蛋|3|0||20240305"),
                                QStringLiteral("P01|紙杯|2|0||20240305"),
                                QStringLiteral("X01|雞翅|-1.5|0||20240305"),
                                QStringLiteral("|海苔|4|0|新品|20240305")};
        QCOMPARE(storedOrder(), saved);
        QCOMPARE(storedOrder(QStringLiteral("2024/03/06")), QStringList{QStringLiteral("|高麗菜|8|0||20240305")});
        QVERIFY(!fg->isEditable());
        QCOMPARE(fg->backColor(), QColor(0xE0, 0xE0, 0xE0));
        QVERIFY(child<QPushButton>(*w, "cmdSaveOrder")->isEnabled());
        QVERIFY(!ui.waitCursor);

        // Grey, the keypad still works, and a second save leaves one row per material.
        ui.keypadAnswers = {QStringLiteral("5")};
        // A real click is enough although the sheet is no longer editable, because the keypad does
        // not depend on that state.
        clickCell(fg, 1, 3);
        QCOMPARE(fg->textMatrix(1, 3), QStringLiteral("5"));
        entry(*w)->cmdSaveOrder_Click();
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // A01 was left out of the first save for its 0; with 5 it is written, and the note typed
        // earlier comes along. It goes between the untouched ZM row and the others, being first on
        // the sheet.
        QCOMPARE(storedOrder(), QStringList(saved.mid(0, 1)) << QStringLiteral("A01|里肌肉|5|0|只有備註|20240305")
                                                            << saved.mid(1));

        // The reload shows the saved order with its change times.
        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup);
        entry(*w)->cmdOrder_Click();
        QVERIFY(fg->isEditable());
        QCOMPARE(fg->backColor(), MovementSheet::loadedColor());
        const QStringList rows = sheetRows(fg);
        QCOMPARE(rows.size(), 8);
        // Ordered rows are listed without their time, unordered ones in full. A02 has also lost
        // its seeded note x, because its quantity was cleared before the save and the row was not
        // written.
        const QStringList expected{QStringLiteral("A01|里肌肉|包|5|只有備註"), QStringLiteral("A02|雞腿|公斤|||"),
                                   QStringLiteral("B01|高麗菜|顆|12|O'Neil 的貨"), QStringLiteral("C01|蛋|盒|3|"),
                                   QStringLiteral("C02|蛋|箱|||"), QStringLiteral("P01|紙杯|條|2|"),
                                   QStringLiteral("X01|雞翅|包|-1.5|"), QStringLiteral("|海苔||4|新品")};
        // The save stamps rows with the current time, so only the form of the stamp can be
        // checked.
        const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
        for (int i = 0; i < rows.size(); ++i) {
            const QString time = rows[i].section(u'|', 5);
            // Picks out the materials without an order. An ordered row with an empty note, such as
            // "C01|蛋|盒|3|", ends in a single bar and takes the other branch.
            if (expected[i].endsWith(QLatin1String("||"))) {
                QCOMPARE(rows[i], expected[i]);
            } else {
                QCOMPARE(rows[i].section(u'|', 0, 4), expected[i]);
                QVERIFY2(stamp.match(time).hasMatch(), qPrintable(rows[i]));
            }
        }
    }

    // A load and a save without edits leave the date's order as it was: every row keeps its
    // material number, name, quantity and note. Materials share names (with other numbers) and
    // carry outer blanks in the master, which the stored rows do not; rows of names the master
    // does not hold have no number. The named rows are the cases seen in stores; the seeded
    // ones draw masters and orders at random.
    void loadThenUnchangedSaveKeepsTheOrder_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QStringList>("master");   // number|name
        QTest::addColumn<QStringList>("stored");   // number|name|quantity|note, as a save writes them
        // Matching by name alone would put both 洋蔥 orders on B0103's row and lose one of them, so
        // the stored number has to take part.
        const QStringList sameName{u"B0103|洋蔥"_qs, u"B0199|洋蔥"_qs, u"C0001|蛋"_qs};
        const QStringList sameNameOrder{u"B0103|洋蔥|6|"_qs, u"B0199|洋蔥|5|急"_qs};
        const QStringList blanks{u"A01|高麗菜 "_qs, u"A02| 雞腿"_qs, u"A03 |蛋"_qs};
        // Stored names and numbers are trimmed where the master's are padded, so matching must
        // ignore outer blanks. X99 is not in the master but does have a number, which must come
        // back unchanged.
        const QStringList blanksOrder{u"A01|高麗菜|2|"_qs, u"A02|雞腿|3|"_qs, u"A03|蛋|4|"_qs, u"|海苔|1|新品"_qs,
                                        u"X99|停售品|2|"_qs};
        for (const char *dialect : {"sqlite", "postgresql"}) {
            QTest::addRow("%s: one name, two numbers", dialect) << QString::fromLatin1(dialect) << sameName << sameNameOrder;
            QTest::addRow("%s: blanks around master names", dialect) << QString::fromLatin1(dialect) << blanks << blanksOrder;
        }
        const QStringList names{u"洋蔥"_qs, u"高麗菜"_qs, u"蛋"_qs, u"O'Neil 茶"_qs};
        // The empty string is listed twice so that half the draws add no blanks; the notes below
        // do the same.
        const QStringList pads{QString(), QString(), u" "_qs, u"  "_qs};
        const QStringList qtys{u"1"_qs, u"2.5"_qs, u"-3"_qs, u"12"_qs};
        const QStringList notes{QString(), QString(), u"急"_qs, u"O'Neil"_qs};
        // Fixed seeds draw the same data on each run, so a failing row can be repeated by the seed
        // in its name.
        for (quint32 seed = 1; seed <= 30; ++seed) {
            QRandomGenerator rng(seed);
            const auto pick = [&](const QStringList &from) { return from.at(rng.bounded(int(from.size()))); };
            QStringList master, stored;
            QSet<QString> pairs;
            // The upper bound is exclusive: one to eight draws. Numbers run from B01 to B05 and
            // there are four names, so shared names and shared numbers both come up often.
            const int count = rng.bounded(1, 9);
            for (int i = 0; i < count; ++i) {
                const QString number = u"B0"_qs + QString::number(rng.bounded(1, 6));
                const QString name = pick(names);
                // Two materials with the same number and name could not be told apart after a
                // load. The pair is compared before blanks are added, so rows differing only in
                // padding are ruled out too.
                if (pairs.contains(number + u'|' + name))
                    continue;
                pairs.insert(number + u'|' + name);
                master << pick(pads) + number + u'|' + pick(pads) + name + pick(pads);
                // About two in three materials get an order, so blank rows are mixed in and must
                // not be saved.
                if (rng.bounded(3) != 0)
                    stored << number + u'|' + name + u'|' + pick(qtys) + u'|' + pick(notes);
            }
            if (rng.bounded(3) == 0)
                stored << u"|海苔|"_qs + pick(qtys) + u'|' + pick(notes);
            QTest::addRow("sqlite: seed %u", seed) << u"sqlite"_qs << master << stored;
        }
    }
    void loadThenUnchangedSaveKeepsTheOrder()
    {
        QFETCH(QString, dialect);
        QFETCH(QStringList, master);
        QFETCH(QStringList, stored);
        ScriptedUi ui;
        if (!m_store.tryOpen(dialect))
            return;
        // Fields are cut at the bars, so no test value may contain one. Quotes are doubled here
        // because the name ends up inside an SQL text.
        for (const QString &m : std::as_const(master))
            material(m.section(u'|', 0, 0), QString(m.section(u'|', 1, 1)).replace(u'\'', u"''"_qs), u"雜貨"_qs, QVariant());
        // The values go in through a single arg() call, which fills all places in one pass, so a
        // value containing a percent sign and a digit would not be taken for a place.
        for (const QString &o : std::as_const(stored))
            db().execute(QStringLiteral("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatNo, MatName, Qty, MatPrice, "
                                        "Remark, FileDate) VALUES ('ZHQ', '%1 00:00:00', '20240305', '%2', '%3', %4, 0, '%5', "
                                        "'2024/03/04 18:30:00')")
                             .arg(kDate(), o.section(u'|', 0, 0), QString(o.section(u'|', 1, 1)).replace(u'\'', u"''"_qs),
                                  o.section(u'|', 2, 2), QString(o.section(u'|', 3, 3)).replace(u'\'', u"''"_qs)));
        QStringList before = storedOrder();
        // The save writes rows in sheet order, which need not be the order they were stored in, so
        // both lists are sorted and only their contents count.
        before.sort();
        // Takes the window out of the returned pair; without it the window would be destroyed at
        // the end of this statement.
        auto w = loadedOrderSheet().w;
        entry(*w)->cmdSaveOrder_Click();
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QStringList after = storedOrder();
        after.sort();
        QCOMPARE(after, before);
    }

    void saveRefused_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("message");
        QTest::newRow("never loaded") << false << "請輸入本次出訂貨日期";
        QTest::newRow("no rows") << true << "沒有資料..";
    }
    void saveRefused()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, message);
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        // An order without any material: the master is empty, so a load is refused but still
        // leaves a date behind. That is how the "no rows" case gets past the missing-date check.
        order(QStringLiteral("蛋"), QStringLiteral("3"));
        auto w = window();
        if (loaded) {
            entry(*w)->cmdOrder_Click();
            QCOMPARE(ui.boxes.size(), 1);   // the master is empty
            ui.boxes.clear();
        }

        entry(*w)->cmdSaveOrder_Click();

        // These refusals appear in the message panel with two beeps, not in a box.
        QCOMPARE(child<ElasticPanel>(*w, "elaMsg")->caption(), message);
        QCOMPARE(ui.beeps, 2);
        QVERIFY(ui.boxes.isEmpty());
        // The old row is still there, so the refusal comes before the date's rows are deleted.
        QCOMPARE(storedOrder(), QStringList{QStringLiteral("|蛋|3|0||20240305")});
    }

    // The sheet is saved, and copied, under the date it was loaded for: the page-0 date box may
    // have changed since, as the order page stays open.
    void loadedDateRulesSaveAndCopy()
    {
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        auto [w, fg] = loadedOrderSheet();
        fg->setTextMatrix(3, 3, QStringLiteral("6"));
        // Follows the user's path: back to the set-up page, another date, then the order page
        // again without a new load.
        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup);
        child<QLineEdit>(*w, "txtOPDate")->setText(QStringLiteral("2024/03/06"));
        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageOrder);

        QTest::mouseClick(child<QPushButton>(*w, "cmdSaveOrder"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*w, "cmdSaveFGOrder"), Qt::LeftButton);

        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QVERIFY(storedOrder().contains(QStringLiteral("B01|高麗菜|6|0||20240305")));
        // The next day's order must stay as seeded; a save that read the date box would have
        // replaced it.
        QCOMPARE(storedOrder(QStringLiteral("2024/03/06")), QStringList{QStringLiteral("|高麗菜|8|0||20240305")});
        QCOMPARE(child<QLineEdit>(*w, "txtOrderDate")->text(), kDate());
        QCOMPARE(child<ElasticPanel>(*w, "elaMsg")->caption(),
                 QStringLiteral("存入DAT目錄下訂貨記錄_20240305.csv - EXCEL資料檔"));
        QFile csv(m_fixture.filePath(QStringLiteral("DAT/訂貨記錄_20240305.CSV")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The file is in the program's code page, so it is decoded before the Chinese headings can
        // be compared.
        const QStringList lines = CodePage::fromFile(csv.readAll()).split(QStringLiteral("\r\n"));
        csv.close();
        // Deleted before the remaining checks, so a failed one does not leave the copy behind for
        // later runs.
        QFile::remove(csv.fileName());
        QVERIFY(!QFile::exists(m_fixture.filePath(QStringLiteral("DAT/訂貨記錄_20240306.CSV"))));
        // One heading, eight rows and the empty piece after the final line break.
        QCOMPARE(lines.size(), 1 + 8 + 1);
        QCOMPARE(lines[0], QStringLiteral("物料編號,物料名稱,單位,訂貨量,備註,異動日期"));
        QCOMPARE(lines[3].section(u',', 0, 4), QStringLiteral("B01,高麗菜,顆,6,"));
        // The heading row must still be fixed after the copy.
        QCOMPARE(fg->fixedRows(), 1);
    }

    // 列印 reports the date the sheet was loaded for, not the date box's later text.
    void printReportsTheLoadedDate()
    {
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        auto w = loadedOrderSheet().w;
        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup);
        child<QLineEdit>(*w, "txtOPDate")->setText(QStringLiteral("2024/03/06"));
        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageOrder);

        QTest::mouseClick(child<QPushButton>(*w, "cmdPrintOrder"), Qt::LeftButton);

        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // The preview is found as a child of the window, so it must be created with the window as
        // its parent or ancestor.
        const QList<frmPrint *> previews = w->findChildren<frmPrint *>();
        QCOMPARE(previews.size(), 1);
        frmPrint *preview = previews.first();
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->reportTitle(), QStringLiteral("訂貨記錄表"));
        QCOMPARE(preview->reportDate(), kDate());
        DrawnText page;
        QPainter painter(&page);
        // Draws the first page onto a device that records text runs, so the report's contents can
        // be checked without a printer. The painter is ended before the runs are read.
        preview->document()->RenderPage(painter, 1);
        painter.end();
        QStringList texts;
        for (const DrawnText::Run &r : page.runs)
            texts << r.text;
        // 12.5 is the loaded date's; the 8 of the next day's order must not be there.
        QVERIFY2(texts.contains(QStringLiteral("12.5")), qPrintable(texts.join(u'|')));
        // contains() compares whole runs, so the 8 inside a time such as 18:30:00 does not count.
        QVERIFY(!texts.contains(QStringLiteral("8")));
        preview->close();
    }

    // The server restarts between the load and the save: the save goes on over a new session;
    // while the server stays down it fails with the usual boxes and the order stays as it was.
    void serverRestartBetweenLoadAndSave_data()
    {
        QTest::addColumn<bool>("backUp");
        QTest::newRow("restarted") << true;
        QTest::newRow("still down") << false;
    }
    void serverRestartBetweenLoadAndSave()
    {
        QFETCH(bool, backUp);
        ScriptedUi ui;
        if (!m_store.tryOpen(QStringLiteral("postgresql")))
            return;
        PgServer *pg = PgServer::require();
        seedDay();
        const QStringList before = storedOrder();
        auto [w, fg] = loadedOrderSheet();
        fg->setTextMatrix(1, 3, QStringLiteral("1"));
        fg->setTextMatrix(3, 3, QStringLiteral("6"));
        // Stopping the server ends the session the window loaded with; even when it is started
        // again, the save finds its old connection broken.
        QVERIFY2(pg->stop(), qPrintable(pg->error()));
        // A failed check returns from the function at once, so the guard makes sure the server is
        // started again for later cases. On the restarted path it is not dismissed, and start() is
        // called once more on leaving.
        auto restart = qScopeGuard([pg] { pg->start(); });
        if (backUp)
            QVERIFY2(pg->start(), qPrintable(pg->error()));

        QTest::mouseClick(child<QPushButton>(*w, "cmdSaveOrder"), Qt::LeftButton);

        if (backUp) {
            QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
            QVERIFY(!fg->isEditable());
            // A02 is missing because its null quantity was loaded as 0 and rows of 0 are not
            // written.
            QCOMPARE(storedOrder(), (QStringList{QStringLiteral("|高麗菜|9|0||20240305|ZM"),
                                                 QStringLiteral("A01|里肌肉|1|0|急|20240305"),
                                                 QStringLiteral("B01|高麗菜|6|0||20240305"),
                                                 QStringLiteral("C01|蛋|3|0||20240305"),
                                                 QStringLiteral("P01|紙杯|2|0||20240305"),
                                                 QStringLiteral("|海苔|4|0|新品|20240305")}));
            return;
        }
        QCOMPARE(ui.boxes.size(), 2);
        QVERIFY2(ui.boxes[0].text.contains(QStringLiteral("(fmZM0217_SaveMatOrder)")), qPrintable(ui.boxes[0].text));
        QCOMPARE(ui.boxes[1].text, QStringLiteral("無法存檔"));
        QVERIFY(fg->isEditable());
        // Started here rather than by the guard so that a failure is reported and the store can be
        // read below; the guard is then no longer needed.
        QVERIFY2(pg->start(), qPrintable(pg->error()));
        restart.dismiss();
        // The old connection belonged to the stopped server. A new one with the same connection
        // string takes its place, so that storedOrder() reads through a live session.
        auto fresh = std::make_unique<DbConnection>();
        fresh->open(st().StoreConn->connectionString());
        st().StoreConn = std::move(fresh);
        QCOMPARE(storedOrder(), before);
    }

    // However the save fails, the date's stored order is as before, "無法存檔" shows and the
    // sheet stays editable; an insert's failure goes to the error log only.
    void saveFailureKeepsTheOrder_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reported");   // the location of an error box, or empty
        // Names count from 料0000, so 料0549 is the 550th row. It lies far down the list so that the
        // save is well under way when it fails.
        QTest::newRow("SQLite, 550th of 600 rows") << "sqlite" << "trigger" << "";
        QTest::newRow("SQLite, row by row, third row") << "sqlite" << "row by row" << "";
        QTest::newRow("SQLite, delete refused") << "sqlite" << "delete trigger" << "fmZM0217_SaveMatOrder";
        QTest::newRow("PostgreSQL, 550th of 600 rows") << "postgresql" << "check" << "";
    }
    void saveFailureKeepsTheOrder()
    {
        QFETCH(QString, dialect);
        QFETCH(QString, how);
        QFETCH(QString, reported);
        ScriptedUi ui;
        if (!m_store.tryOpen(dialect))
            return;
        materials(600, 4, QVariant());
        order(QStringLiteral("料0001"), QStringLiteral("1"), QStringLiteral("舊"));
        order(QStringLiteral("料0002"), QStringLiteral("2"));
        // Row-by-row inserts mean two rows have already been written when the third fails, so the
        // save has to take back finished statements as well as the failing one.
        if (how == QLatin1String("row by row")) {
            // A dialect that takes one row per INSERT, over this SQLite file.
            st().setDialect(Dialect::forKey(QString()));
            // The substituted dialect still talks to SQLite, so the time function and identity
            // query are set to ones SQLite understands.
            st().DBNowFunc = QStringLiteral("CURRENT_TIMESTAMP");
            st().DBIdentitySQL = QStringLiteral("SELECT last_insert_rowid()");
            QCOMPARE(st().dialect().rowsPerInsert(), 1);
        }
        const QStringList before = storedOrder();
        auto [w, fg] = loadedOrderSheet();
        QCOMPARE(fg->rows(), 601);
        // Gives all 600 materials a quantity, as rows without one are skipped and the failing row
        // would not be reached.
        for (int r = 1; r < fg->rows(); ++r)
            fg->setTextMatrix(r, 3, QStringLiteral("3"));

        // The obstacles are set up after seeding and loading, so the stored 料0002 does not trip
        // the trigger. PostgreSQL checks existing rows when a constraint is added, and 料0549 is
        // not among them.
        const QString failing = how == QLatin1String("row by row") ? QStringLiteral("料0002") : QStringLiteral("料0549");
        // RAISE(ABORT) undoes only the statement that fired the trigger and leaves an open
        // transaction open; earlier changes go away only if the save rolls back.
        if (how == QLatin1String("delete trigger"))
            db().execute(QStringLiteral("CREATE TRIGGER keep_order BEFORE DELETE ON MATORDER "
                                        "BEGIN SELECT RAISE(ABORT, 'order kept'); END"));
        else if (how == QLatin1String("check"))
            db().execute(QStringLiteral("ALTER TABLE MATORDER ADD CONSTRAINT refused CHECK (MatName <> '%1')").arg(failing));
        else
            db().execute(QStringLiteral("CREATE TRIGGER refused BEFORE INSERT ON MATORDER WHEN NEW.MatName = '%1' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .arg(failing));

        QTest::mouseClick(child<QPushButton>(*w, "cmdSaveOrder"), Qt::LeftButton);

        // A failed insert shows just the final box, while a refused delete first shows an error
        // box naming its location.
        QCOMPARE(ui.boxes.size(), reported.isEmpty() ? 1 : 2);
        QCOMPARE(ui.boxes.last().text, QStringLiteral("無法存檔"));
        QCOMPARE(ui.boxes.last().icon, MsgIcon::Critical);
        QFile err(st().ErrFile);
        QVERIFY(err.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(err.readAll());
        // With no box to tell where an insert failed, the log entry is the only trace of it.
        if (reported.isEmpty())
            QVERIFY2(log.contains(QStringLiteral("ADD_MATORDER")), qPrintable(log));
        else
            QVERIFY2(ui.boxes[0].text.contains(u'(' + reported + u')'), qPrintable(ui.boxes[0].text));
        QCOMPARE(storedOrder(), before);
        // The sheet keeps its loaded state and the typed quantities, so the user can try the save
        // again.
        QVERIFY(fg->isEditable());
        QCOMPARE(fg->backColor(), MovementSheet::loadedColor());
        QVERIFY(!ui.waitCursor);
    }
};

QTEST_MAIN(TestOrder)
#include "tst_order.moc"
