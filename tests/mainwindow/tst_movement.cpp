/*
 * Drives the movement sheet of a real fmZHQ701 window through Qt Test and checks the grid, the
 * message boxes, the status line and the rows left in MATIO. A typical case opens a store through
 * m_store, seeds materials and movements, loads the sheet, edits cells and presses a button, then
 * reads the table back with storedRows(). ScriptedUi stands between the window and the user: it
 * collects boxes, beeps and keypad headings, and supplies the answers queued in it. The connection
 * belongs to the station that st() returns, so the store must be open before rows are seeded or
 * read. The last two cases use QtUiHost instead, because they need events that are really
 * processed.
 */
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include "controls/dispelamsg.h"
#include "controls/elastic.h"
#include "controls/indextab.h"
#include "controls/printdoc.h"
#include "controls/sheet.h"
#include "database/basadodb.h"
#include "dialogs/frmnumkey.h"
#include "dialogs/qtuihost.h"
#include "mainwindow/fmzhq701.h"
#include "mainwindow/movementsheet.h"
#include "ordering/movementdata.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "reports/frmprint.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/loadedsheet.h"
#include "support/pgserver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"
#include "support/storerows.h"

// The movement sheet of the main window: load, editing and save, on SQLite and PostgreSQL.
class TestMovement : public QObject
{
    Q_OBJECT
private:
    // Prepared again by init() before each test function and each data row. It also resolves the
    // paths under which a case looks for written files, such as the DAT folder.
    StationFixture m_fixture;
    // Cases that run on both databases return at once when tryOpen() gives false, while the
    // SQLite-only ones count that as a failure.
    StoreDb m_store;

    // Default day of the helpers below. The string is a function-local static, built on first use,
    // so the reference returned stays valid for the rest of the run. storedRows() puts it into the
    // SQL text, giving '2024/03/05 00:00:00'.
    static const QString &kDate()
    {
        static const QString d = QStringLiteral("2024/03/05");
        return d;
    }

    // Looks the connection up on each call instead of keeping a reference, because some cases move
    // a new connection into StoreConn and then go on reading with storedRows(). StoreConn must not
    // be null here.
    static DbConnection &db() { return *st().StoreConn; }

    // MatName, quantities and remark of the date's rows, by RNo.
    static QStringList storedRows(const QString &date = kDate())
    {
        // The order by RNo lets an expected list show more than content: rows a save deletes and
        // writes again come after the rows it left alone.
        const Recordset rs = db().query(QStringLiteral("SELECT MatName, InQty, SInQty, SOutQty, ScrapQty, Remark, StoreID, "
                                                       "MatIONo, FileDate, MatType FROM MATIO WHERE OPDate = '%1 00:00:00' ORDER BY RNo")
                                            .arg(date));
        QStringList out;
        for (const QVariantList &r : rs.rows()) {
            QStringList cells;
            // Quantities pass through a double, so NULL reads as 0 and both databases give the
            // same text. The seeded "12.5, NULL, 0, -3" of A01 comes out as 里肌肉|12.5|0|0|-3|到貨.
            for (int i = 0; i < 6; ++i)
                cells << (i >= 1 && i <= 4 ? QString::number(r[i].toDouble()) : r[i].toString());
            // The store mark is added only when it is not ZHQ, the mark a save writes. A foreign
            // row with an empty remark therefore ends in two bars, as in 雞腿|7|0|0|0||ZM.
            if (r[6].toString() != QLatin1String("ZHQ"))
                cells << r[6].toString();
            out << cells.join(u'|');
        }
        return out;
    }

    // Shows the window and fills the two boxes but loads nothing; the caller still has to run
    // cmdEXEC. An empty type asks for all categories that a load lists.
    static std::unique_ptr<fmZHQ701> window(const QString &date = kDate(), const QString &type = QString())
    {
        auto w = std::make_unique<fmZHQ701>();
        w->show();
        child<QLineEdit>(*w, "txtOPDate")->setText(date);
        child<QLineEdit>(*w, "txtMatType")->setText(type);
        return w;
    }

    // Row 0 gives the header captions, and the fixed columns are included, so a full row has nine
    // cells.
    static QStringList sheetRow(Sheet *fg, int row)
    {
        QStringList cells;
        for (int c = 0; c < fg->cols(); ++c)
            cells << fg->textMatrix(row, c);
        return cells;
    }

    // Sheet rows count the header as row 0, while the model holds data rows only, hence row - 1;
    // columns are the same in both. clickCell(fg, 2, 3) clicks model index (1, 3). Row 0 cannot be
    // clicked this way, so header clicks go to horizontalHeader() instead.
    static void clickCell(Sheet *fg, int row, int col)
    {
        const QRect r = fg->visualRect(fg->model()->index(row - 1, col));
        QTest::mouseClick(fg->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Types text into a cell through its editor and presses Enter; the editor, when it stays open.
    static QLineEdit *typeInto(Sheet *fg, int row, int col, const QString &text)
    {
        // The cell has to be current and the sheet focused before F2 is sent, since the key opens
        // the editor of the current cell.
        fg->setCurrentCell(row, col);
        fg->setFocus();
        QTest::keyClick(fg, Qt::Key_F2);
        auto *editor = fg->viewport()->findChild<QLineEdit *>();
        // Null is returned both when no editor opened and when Enter closed it, so callers also
        // check the cell or the stored row afterwards.
        if (!editor || !fg->isEditing())
            return nullptr;
        // The editor opens on the cell's present text; selecting and deleting it makes the new
        // text replace the old one instead of joining it.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        // Key events carry ASCII only; other characters come as an input method would put them.
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
            QTest::keyClicks(editor, text);
        else
            editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // An entry that is refused keeps its editor open, so the pointer returned here is the sign
        // of a refusal.
        return fg->isEditing() ? editor : nullptr;
    }

    // A tap the window system has not delivered yet: it waits in the event queue.
    static void postTap(QWidget *target, const QPoint &at)
    {
        // postEvent() takes ownership of the heap-allocated events and deletes them after
        // delivery. The buttons argument is the state after each event: left still down for the
        // press, nothing down for the release.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(target, new QMouseEvent(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                                                                Qt::LeftButton,
                                                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                Qt::NoModifier));
    }

    // The demo-like day: materials of three categories, PM, one without category, and rows.
    static void seedDay()
    {
        // An unfiltered load lists A01, A02 and B01 of these: A03 has no category and P01 is PM.
        // With the header that makes rows() 4, the number several cases check.
        material(QStringLiteral("A01"), QStringLiteral("里肌肉"), QStringLiteral("肉類"), QStringLiteral("冷藏"));
        material(QStringLiteral("A02"), QStringLiteral("雞腿"), QStringLiteral("肉類"), QStringLiteral("主檔備註"));
        material(QStringLiteral("A03"), QStringLiteral("雞翅"), QVariant());
        material(QStringLiteral("B01"), QStringLiteral("高麗菜"), QStringLiteral("蔬菜"));
        material(QStringLiteral("P01"), QStringLiteral("紙杯"), QStringLiteral("PM"));
        // The quantities go in the order InQty, SInQty, SOutQty, ScrapQty. The NULL in second
        // place is there to be shown and stored as 0.
        movement(QStringLiteral("A01"), QStringLiteral("里肌肉"), QStringLiteral("12.5, NULL, 0, -3"), QStringLiteral("到貨"));
        // Another store mark and another day are not the sheet's.
        movement(QStringLiteral("A02"), QStringLiteral("雞腿"), QStringLiteral("7, 0, 0, 0"), QString(), kDate(), QStringLiteral("ZM"));
        // After seeding, storedRows() gives two rows for the default day, A01 and the ZM row of
        // A02. This row of the next day appears only when that date is asked for.
        movement(QStringLiteral("A02"), QStringLiteral("雞腿"), QStringLiteral("8, 0, 0, 0"), QString(), QStringLiteral("2024/03/06"));
    }

private slots:
    // Qt Test calls this before each test function and again before each of its data rows, so no
    // case sees the station state of the one before.
    void init()
    {
        m_fixture.startCase();
        // The wait between connection attempts is replaced by a function that does nothing, so
        // cases with a stopped server or an ended session do not sit through real pauses.
        SetConnectRetryWaitForTest([](int) {});
    }

    // Runs once, after the last test function, and puts back the process-wide state the cases
    // changed.
    void cleanupTestCase() { resetProcessState(); }

    // No store is opened: the columns, captions and widths must be there before any load. One row
    // means the header alone.
    void setUpSheet()
    {
        ScriptedUi ui;
        auto w = window();
        Sheet *fg = child<Sheet>(*w, "fgEdit");
        QCOMPARE(fg->rows(), 1);
        QCOMPARE(fg->cols(), 9);
        QCOMPARE(fg->fixedCols(), 3);
        QCOMPARE(fg->fixedRows(), 1);
        QCOMPARE(sheetRow(fg, 0).join(u'|'), QStringLiteral("物料編號|物料名稱|單位|入庫量|轉入|轉出|損耗|備註|異動日期"));
        for (int c = 0; c < 9; ++c)
            QCOMPARE(fg->cellAlignment(0, c), Sheet::Align::Centre);
        // Widths go through whole pixels.
        QVERIFY(qAbs(fg->colWidthTwips(1) - 1500) <= 15);
        // At 96 dpi a pixel is 1440 / 96 = 15 twips, which is the tolerance. A width of 850 twips
        // lies between 56 pixels (840) and 57 pixels (855), and both pass.
        QVERIFY(qAbs(fg->colWidthTwips(3) - 850) <= 15);
        QVERIFY(qAbs(fg->colWidthTwips(6) - 850) <= 15);
        QVERIFY(qAbs(fg->colWidthTwips(7) - 1000) <= 15);
        // Typing is refused until a load has filled the sheet; a load turns editing on and a save
        // turns it off again.
        QVERIFY(!fg->isEditable());
    }

    // Other data functions call this one to run on both databases, so a row added here runs in
    // those cases as well.
    void load_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::newRow("SQLite") << "sqlite";
        QTest::newRow("PostgreSQL") << "postgresql";
    }
    // Checks the whole loaded sheet at once: a material with a movement of the day shows that row,
    // and one without shows blank quantities and the remark from the material master.
    void load()
    {
        QFETCH(QString, dialect);
        ScriptedUi ui;
        if (!m_store.tryOpen(dialect))
            return;
        seedDay();
        // Two materials of one name share the name's first row (the lower RNo).
        material(QStringLiteral("C01"), QStringLiteral("蛋"), QStringLiteral("雜貨"), QStringLiteral("主檔一"));
        material(QStringLiteral("C02"), QStringLiteral("蛋"), QStringLiteral("雜貨"), QStringLiteral("主檔二"));
        movement(QStringLiteral("C01"), QStringLiteral("蛋"), QStringLiteral("1, 0, 0, 0"), QStringLiteral("先"));
        movement(QStringLiteral("C02"), QStringLiteral("蛋"), QStringLiteral("2, 0, 0, 0"), QStringLiteral("後"));
        // A name with outer blanks is looked up trimmed; a note may hold a tab.
        material(QStringLiteral("C03"), QStringLiteral(" 鹽 "), QStringLiteral("雜貨"));
        movement(QStringLiteral("C03"), QStringLiteral("鹽"), QStringLiteral("3, 0, 0, 0"), QStringLiteral("袋\t裝"));

        auto w = window();
        // Starting from the saved colour makes the later check meaningful: the yellow can then
        // only come from the load itself.
        child<Sheet>(*w, "fgEdit")->setBackColor(MovementSheet::savedColor());
        QTest::mouseClick(child<QPushButton>(*w, "cmdEXEC"), Qt::LeftButton);

        Sheet *fg = child<Sheet>(*w, "fgEdit");
        QCOMPARE(ui.boxes.size(), 0);
        QStringList rows;
        for (int r = 1; r < fg->rows(); ++r)
            rows << sheetRow(fg, r).join(u'|');
        // A01 takes its remark from the day's row, 到貨, and not 冷藏 from the master. A02 is blank
        // although two rows carry its name, one under store mark ZM and one on the next day, and
        // it falls back to 主檔備註. C02 shows C01's quantity because rows are found by name, not by
        // number.
        QCOMPARE(rows, (QStringList{
                           QStringLiteral("A01|里肌肉|包|12.5|0|0|-3|到貨|2024/03/05 10:07"),
                           QStringLiteral("A02|雞腿|包|||||主檔備註|"),
                           QStringLiteral("B01|高麗菜|包||||||"),
                           QStringLiteral("C01|蛋|包|1|0|0|0|先|2024/03/05 10:07"),
                           QStringLiteral("C02|蛋|包|1|0|0|0|先|2024/03/05 10:07"),
                           QStringLiteral("C03| 鹽 |包|3|0|0|0|袋\t裝|2024/03/05 10:07"),
                       }));
        QVERIFY(fg->isEditable());
        QCOMPARE(fg->backColor(), MovementSheet::loadedColor());
        // The literal pins the colour itself; comparing with loadedColor() alone would pass
        // whatever value that function returned.
        QCOMPARE(fg->backColor(), QColor(255, 255, 128));
        QVERIFY(child<IndexTab>(*w, "tabPage")->isPageAvailable(fmZHQ701::PageMovement));
        QCOMPARE(child<IndexTab>(*w, "tabPage")->currentPage(), int(fmZHQ701::PageMovement));
        // The load hides its button and sets the wait cursor while it runs, so both must be back
        // to normal at the end.
        QVERIFY(!child<QPushButton>(*w, "cmdEXEC")->isHidden());
        QVERIFY(!ui.waitCursor);
    }

    // Which row of the day each material shows, as the database compares names: the first of
    // several, NULL quantities as 0; a row under another letter case or with a trailing blank,
    // or of no material, is no material's; the category keeps its own materials only.
    void loadShowsFirstRowOfName_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("shown");
        // 糖 has two rows. The first holds only NULLs and still wins, so the sheet shows zeros and
        // an empty remark, neither the later 5 with 後 nor the master's 主檔.
        const QString sugar = QStringLiteral("D01|糖|包|0|0|0|0||2024/03/05 10:07");
        // The stored row is named "milk" and the material "Milk". The names differ in case, so the
        // quantity of 4 is not shown and the cells stay blank.
        const QString milk = QStringLiteral("D02|Milk|包||||||");
        // The stored name has a trailing blank, "醋 ", and does not match. The material counts as
        // having no row, which brings up the master's remark.
        const QString vinegar = QStringLiteral("D03|醋|包|||||主檔|");
        // Unit, remark and change time each differ from the row before's.
        const QString salt = QStringLiteral("D04|鹽|瓶|3|0|0|0|鹽註|2024/03/05 10:09");
        // Pepper shares unit and remark with salt but not the change time. A time carried over
        // from the row above would read 10:09 here.
        const QString pepper = QStringLiteral("D05|胡椒|瓶|2|0|0|0|鹽註|2024/03/05 10:07");
        for (const char *dialect : {"sqlite", "postgresql"}) {
            // Each row name contains the dialect, which keeps the names distinct over the two
            // passes of the loop.
            QTest::addRow("%s, every category", dialect) << QString::fromLatin1(dialect) << QString()
                                                         << QStringList{sugar, milk, vinegar, salt, pepper};
            QTest::addRow("%s, one category", dialect) << QString::fromLatin1(dialect) << QStringLiteral("雜貨")
                                                       << QStringList{sugar, vinegar, salt, pepper};
            QTest::addRow("%s, a category of one", dialect) << QString::fromLatin1(dialect) << QStringLiteral("乳品")
                                                            << QStringList{milk};
        }
    }
    void loadShowsFirstRowOfName()
    {
        QFETCH(QString, dialect);
        QFETCH(QString, category);
        ScriptedUi ui;
        if (!m_store.tryOpen(dialect))
            return;
        material(QStringLiteral("D01"), QStringLiteral("糖"), QStringLiteral("雜貨"), QStringLiteral("主檔"));
        material(QStringLiteral("D02"), QStringLiteral("Milk"), QStringLiteral("乳品"));
        material(QStringLiteral("D03"), QStringLiteral("醋"), QStringLiteral("雜貨"), QStringLiteral("主檔"));
        // Stored first and so with the lowest RNo, yet no material has this name, so it must not
        // turn up in any of the expected lists.
        movement(QStringLiteral("X01"), QStringLiteral("無此料"), QStringLiteral("9, 0, 0, 0"));
        movement(QStringLiteral("D01"), QStringLiteral("糖"), QStringLiteral("NULL, NULL, NULL, NULL"));
        movement(QStringLiteral("D01"), QStringLiteral("糖"), QStringLiteral("5, 0, 0, 0"), QStringLiteral("後"));
        movement(QStringLiteral("D02"), QStringLiteral("milk"), QStringLiteral("4, 0, 0, 0"));
        movement(QStringLiteral("D03"), QStringLiteral("醋 "), QStringLiteral("6, 0, 0, 0"));
        material(QStringLiteral("D04"), QStringLiteral("鹽"), QStringLiteral("雜貨"), QString(), QStringLiteral("瓶"));
        material(QStringLiteral("D05"), QStringLiteral("胡椒"), QStringLiteral("雜貨"), QString(), QStringLiteral("瓶"));
        movement(QStringLiteral("D04"), QStringLiteral("鹽"), QStringLiteral("3, 0, 0, 0"), QStringLiteral("鹽註"), kDate(),
                 QStringLiteral("ZHQ"), QStringLiteral("2024/03/05 10:09:00"));
        movement(QStringLiteral("D05"), QStringLiteral("胡椒"), QStringLiteral("2, 0, 0, 0"), QStringLiteral("鹽註"));

        auto w = window(kDate(), category);
        QTest::mouseClick(child<QPushButton>(*w, "cmdEXEC"), Qt::LeftButton);
        QCOMPARE(ui.boxes.size(), 0);
        Sheet *fg = child<Sheet>(*w, "fgEdit");
        QStringList shown;
        for (int r = 1; r < fg->rows(); ++r)
            shown << sheetRow(fg, r).join(u'|');
        // QTEST compares the local list with the "shown" column of the current data row.
        QTEST(shown, "shown");
    }

    void loadRefused_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        const QString noMaterial = QStringLiteral("沒有設定物料主檔(MATLIST)\r\n無法作業!");
        // Qt Test stores a plain literal as a QString decoded from UTF-8, which is why these fit
        // the QString columns.
        QTest::newRow("empty date") << "" << "" << "請指定檢查日期";
        // The text has the right shape but is no calendar day, as February 2024 ended on the 29th.
        // It must be refused like an empty box.
        QTest::newRow("no such date") << "2024/02/30" << "" << "請指定檢查日期";
        QTest::newRow("unknown category") << "2024/03/05" << "海鮮" << noMaterial;
        // seedDay() does create a PM material, so this refusal comes from PM being left out of the
        // sheet and not from an empty table.
        QTest::newRow("only PM") << "2024/03/05" << "PM" << noMaterial;
    }
    void loadRefused()
    {
        QFETCH(QString, date);
        QFETCH(QString, type);
        QFETCH(QString, message);
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        auto w = window(date, type);
        Sheet *fg = child<Sheet>(*w, "fgEdit");
        // The tab splits the item into two cells. The row is a marker: a refused load must leave
        // it where it is.
        fg->addItem(QStringLiteral("X\tY"));

        // Calls the handler directly instead of clicking, so the case does not depend on the
        // button receiving the mouse.
        child<MovementSheet>(*w, "movementSheet")->cmdEXEC_Click();

        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text, message);
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Exclamation);
        // The sheet keeps what it had and page 1 stays closed.
        QCOMPARE(fg->rows(), 2);
        QCOMPARE(fg->textMatrix(1, 0), QStringLiteral("X"));
        QVERIFY(!child<IndexTab>(*w, "tabPage")->isPageAvailable(fmZHQ701::PageMovement));
        QVERIFY(!child<QPushButton>(*w, "cmdEXEC")->isHidden());
        QVERIFY(!ui.waitCursor);
    }

    void loadDatabaseFailure()
    {
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        // Dropped after seeding, so the date and the materials are valid and the load fails in the
        // database, not in its own checks.
        db().execute(QStringLiteral("DROP TABLE MATIO"));
        auto w = window();
        bool hiddenDuringLoad = false;
        // The hook runs each time the load lets the window repaint and keeps the last answer. If
        // the load never repainted, the flag would stay false and the check below would fail.
        ui.onProcessEvents = [&] { hiddenDuringLoad = child<QPushButton>(*w, "cmdEXEC")->isHidden() && ui.waitCursor; };

        child<MovementSheet>(*w, "movementSheet")->cmdEXEC_Click();

        QVERIFY(hiddenDuringLoad);
        QCOMPARE(ui.boxes.size(), 1);
        // Only the name of the failing routine is compared, as the rest of the text carries the
        // database's own message.
        QVERIFY2(ui.boxes[0].text.contains(QStringLiteral("fmZM0215_cmdEXEC_Click")), qPrintable(ui.boxes[0].text));
        QVERIFY(!child<IndexTab>(*w, "tabPage")->isPageAvailable(fmZHQ701::PageMovement));
        QVERIFY(!child<QPushButton>(*w, "cmdEXEC")->isHidden());
        QVERIFY(!ui.waitCursor);
    }

    // A list failing after its first rows: neither those rows nor the former list stay on the
    // sheet, so no save can write another date's quantities or half a day under this date.
    void loadFailingMidList()
    {
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        auto w = window();
        Sheet *fg = child<Sheet>(*w, "fgEdit");
        MovementSheet *sheet = child<MovementSheet>(*w, "movementSheet");
        sheet->cmdEXEC_Click();
        // The first load succeeds, so there is an older list on the sheet that the failing one
        // could leave behind.
        QCOMPARE(fg->rows(), 4);
        // The last material's note cannot be computed.
        db().execute(QStringLiteral("ALTER TABLE MATLIST RENAME TO MATLIST0"));
        // The view takes the table's name and yields good rows until B01, where json('{') raises
        // an error because the text is not valid JSON. B01 is the last material listed, so A01 and
        // A02 have been read by then.
        db().execute(QStringLiteral("CREATE VIEW MATLIST AS SELECT RNo, MatNo, MatName, MatUnit, MatType, CASE WHEN "
                                    "MatNo = 'B01' THEN json('{') ELSE Remark END AS Remark FROM MATLIST0"));
        const QString before = storedRows().join(u'\n');

        sheet->cmdEXEC_Click();

        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY2(ui.boxes[0].text.contains(QStringLiteral("fmZM0215_cmdEXEC_Click")), qPrintable(ui.boxes[0].text));
        // Only the header is left: both the earlier list and the rows read before the error are
        // gone.
        QCOMPARE(fg->rows(), 1);
        // If painting stayed switched off after the error, the sheet would look frozen from then
        // on.
        QVERIFY(fg->updatesEnabled());
        // Saving the emptied sheet must stop at the status line. The box count stays at 1 and the
        // stored rows are unchanged, so the day was not deleted either.
        sheet->cmdAddNew_Click();
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(child<ElasticPanel>(*w, "elaMsg")->caption(), QStringLiteral("沒有資料.."));
        QCOMPARE(storedRows().join(u'\n'), before);
    }

    void choosers()
    {
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        auto w = window(kDate(), QStringLiteral("蔬菜"));

        // Answers are used in order, and std::nullopt stands for a cancelled chooser. Cancelling
        // the date keeps the former one, unlike the category below.
        ui.dateAnswers = {QStringLiteral("2024/04/01"), std::nullopt};
        QTest::mouseDClick(child<QLineEdit>(*w, "txtOPDate"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(*w, "txtOPDate")->text(), QStringLiteral("2024/04/01"));
        QTest::mouseDClick(child<QLineEdit>(*w, "txtOPDate"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(*w, "txtOPDate")->text(), QStringLiteral("2024/04/01"));

        ui.pickAnswers = {QStringLiteral("肉類"), std::nullopt};
        QTest::mouseDClick(child<QLineEdit>(*w, "txtMatType"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(*w, "txtMatType")->text(), QStringLiteral("肉類"));
        // Cancelling empties the box, so the next load lists every category but PM.
        QTest::mouseDClick(child<QLineEdit>(*w, "txtMatType"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(*w, "txtMatType")->text(), QString());
        child<QLineEdit>(*w, "txtOPDate")->setText(kDate());
        child<MovementSheet>(*w, "movementSheet")->cmdEXEC_Click();
        QCOMPARE(child<Sheet>(*w, "fgEdit")->rows(), 4);

        // A failed category query leaves the box as it was.
        child<QLineEdit>(*w, "txtMatType")->setText(QStringLiteral("蔬菜"));
        db().execute(QStringLiteral("DROP TABLE MATLIST"));
        // An answer is queued although the query must fail. Were the chooser still opened, the box
        // would change to 肉類 and the comparison would catch it.
        ui.pickAnswers = {QStringLiteral("肉類")};
        child<MovementSheet>(*w, "movementSheet")->txtMatType_DblClick();
        QCOMPARE(child<QLineEdit>(*w, "txtMatType")->text(), QStringLiteral("蔬菜"));
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.contains(QStringLiteral("fmZM0217_txtMatType_DblClick")));
    }

    void clicksThatOpenNothing()
    {
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        auto w = window();
        Sheet *fg = child<Sheet>(*w, "fgEdit");
        // No data rows yet.
        child<IndexTab>(*w, "tabPage")->setPageAvailable(fmZHQ701::PageMovement, true);
        // No load has opened this page yet, so it is made available and selected by hand to get a
        // header that can be clicked with no rows beneath it.
        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageMovement);
        QTest::mouseClick(fg->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(fg->horizontalHeader()->sectionViewportPosition(3) + 5, 5));
        child<MovementSheet>(*w, "movementSheet")->cmdEXEC_Click();
        clickCell(fg, 1, 3);
        // Exactly one heading proves two things: the quantity cell opened the keypad, and the
        // earlier click on the header of the empty sheet did not.
        QCOMPARE(ui.keypadHeads.size(), 1);
        ui.keypadHeads.clear();

        // The header of a quantity column, a fixed column, the note and the change time.
        QTest::mouseClick(fg->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(fg->horizontalHeader()->sectionViewportPosition(4) + 5, 5));
        // Column 1 is one of the three fixed columns. Row 2 is used for these clicks because it is
        // a data row whose quantity cells would open the keypad.
        clickCell(fg, 2, 1);
        clickCell(fg, 2, 7);
        clickCell(fg, 2, 8);
        QCOMPARE(ui.keypadHeads, QStringList());
    }

    void save_data()
    {
        load_data();
    }
    // Follows one day through a save, a keypad entry on the grey sheet, a second save and a
    // reload, comparing the table after each save.
    void save()
    {
        QFETCH(QString, dialect);
        ScriptedUi ui;
        if (!m_store.tryOpen(dialect))
            return;
        seedDay();
        // A PM row of the date goes too when the whole day is saved.
        movement(QStringLiteral("P01"), QStringLiteral("紙杯"), QStringLiteral("4, 0, 0, 0"));
        // The helper returns the window together with its sheet. w owns the window, so fg is valid
        // only as long as w lives.
        auto [w, fg] = loadedMovementSheet();
        QCOMPARE(fg->rows(), 4);
        // A01: 0 in three columns and a value in one; A02: all zero with a note; B01: blanks and a sign.
        for (int c = 3; c <= 6; ++c)
            fg->setTextMatrix(1, c, QStringLiteral("0"));
        // One quantity other than zero is enough for a row to be stored, so A01 is written as
        // 0|0|2.5|0. A02 has a note but no quantity and is left out.
        fg->setTextMatrix(1, 5, QStringLiteral("2.5"));
        // The apostrophe would end an SQL string early if it were put into the statement
        // unescaped.
        fg->setTextMatrix(1, 7, QStringLiteral("O'Neil 的貨"));
        fg->setTextMatrix(2, 3, QStringLiteral("0"));
        fg->setTextMatrix(2, 7, QStringLiteral("只有備註"));
        // The outer blanks are dropped and the two empty cells between count as 0, so B01 is
        // stored as 12|0|0|-1.25.
        fg->setTextMatrix(3, 3, QStringLiteral(" 12 "));
        fg->setTextMatrix(3, 6, QStringLiteral("-1.25"));
        // The button is off while the save runs, so a second press cannot start another.
        int repaintsWhileOff = 0;
        // Adds 1 for each repaint that finds the button disabled; the check after the click needs
        // at least one.
        ui.onProcessEvents = [&] { repaintsWhileOff += !child<QPushButton>(*w, "cmdAddNew")->isEnabled(); };

        QTest::mouseClick(child<QPushButton>(*w, "cmdAddNew"), Qt::LeftButton);

        ui.onProcessEvents = nullptr;
        QVERIFY(repaintsWhileOff > 0);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // The ZM row stands first because it was never touched. The seeded A01 row and the PM row
        // were deleted, and the two rows with quantities were written anew in sheet order.
        QCOMPARE(storedRows(), (QStringList{QStringLiteral("雞腿|7|0|0|0||ZM"),
                                            QStringLiteral("里肌肉|0|0|2.5|0|O'Neil 的貨"),
                                            QStringLiteral("高麗菜|12|0|0|-1.25|")}));
        QCOMPARE(storedRows(QStringLiteral("2024/03/06")).size(), 1);
        const Recordset rs = db().query(QStringLiteral("SELECT MatIONo, MatNo, FileDate, MatType FROM MATIO "
                                                       "WHERE StoreID = 'ZHQ' AND OPDate = '2024/03/05 00:00:00' ORDER BY RNo"));
        QCOMPARE(rs.recordCount(), 2);
        for (const QVariantList &r : rs.rows()) {
            // MatIONo is the date without its slashes, 2024/03/05 giving 20240305. The save fills
            // FileDate and leaves MatType NULL.
            QCOMPARE(r[0].toString(), QStringLiteral("20240305"));
            QVERIFY(!r[2].isNull());
            QVERIFY(r[3].isNull());
        }
        // A finished save is visible on the sheet: typing is off and the background turns grey
        // until the next load.
        QVERIFY(!fg->isEditable());
        QCOMPARE(fg->backColor(), QColor(0xE0, 0xE0, 0xE0));
        QVERIFY(child<QPushButton>(*w, "cmdAddNew")->isEnabled());

        // Grey refuses typing, the keypad still works, and a second save leaves one row each.
        fg->setCurrentCell(2, 4);
        fg->setFocus();
        QTest::keyClick(fg, Qt::Key_5);
        QVERIFY(!fg->isEditing());
        QCOMPARE(fg->textMatrix(2, 4), QString());
        // The keypad writes the cell itself and so works where typing is refused. The 3 goes into
        // the second quantity of A02.
        ui.keypadAnswers = {QStringLiteral("3")};
        clickCell(fg, 2, 4);
        QCOMPARE(fg->textMatrix(2, 4), QStringLiteral("3"));
        child<MovementSheet>(*w, "movementSheet")->cmdAddNew_Click();
        // A02 now has a quantity, so it is written with its note, between A01 and B01 as on the
        // sheet. A01 and B01 still appear once each, which shows that the second save replaced the
        // rows of the first.
        QCOMPARE(storedRows(), (QStringList{QStringLiteral("雞腿|7|0|0|0||ZM"),
                                            QStringLiteral("里肌肉|0|0|2.5|0|O'Neil 的貨"),
                                            QStringLiteral("雞腿|0|3|0|0|只有備註"),
                                            QStringLiteral("高麗菜|12|0|0|-1.25|")}));

        // Reloading shows what was stored, yellow and editable again.
        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup);
        child<MovementSheet>(*w, "movementSheet")->cmdEXEC_Click();
        QVERIFY(fg->isEditable());
        QCOMPARE(fg->backColor(), MovementSheet::loadedColor());
        // The first eight cells are compared. The ninth is the change time, which comes from the
        // save and is not known in advance; below it is only checked for not being empty.
        QCOMPARE(sheetRow(fg, 1).mid(0, 8).join(u'|'), QStringLiteral("A01|里肌肉|包|0|0|2.5|0|O'Neil 的貨"));
        QCOMPARE(sheetRow(fg, 3).mid(3, 4).join(u'|'), QStringLiteral("12|0|0|-1.25"));
        QVERIFY(!fg->textMatrix(3, 8).isEmpty());
    }

    void saveCategory_data()
    {
        load_data();
    }
    // A save of one category may replace only that category's rows of the day; rows of other
    // categories must keep their place in the table.
    void saveCategory()
    {
        QFETCH(QString, dialect);
        ScriptedUi ui;
        if (!m_store.tryOpen(dialect))
            return;
        seedDay();
        movement(QStringLiteral("A02"), QStringLiteral("雞腿"), QStringLiteral("5, 0, 0, 0"));
        movement(QStringLiteral("B01"), QStringLiteral("高麗菜"), QStringLiteral("6, 0, 0, 0"));
        // Name of a meat, number of none: no material of the category has both, so it stays.
        movement(QStringLiteral("Z99"), QStringLiteral("里肌肉"), QStringLiteral("9, 0, 0, 0"));
        // The category is given with outer blanks and still finds A01 and A02, which with the
        // header makes three rows.
        auto [w, fg] = loadedMovementSheet(kDate(), QStringLiteral(" 肉類 "));
        QCOMPARE(fg->rows(), 3);
        fg->setTextMatrix(1, 3, QStringLiteral("20"));
        // Clearing the 5 leaves A02 without a quantity, so its stored row is deleted and no new
        // one is written.
        fg->setTextMatrix(2, 3, QString());

        child<MovementSheet>(*w, "movementSheet")->cmdAddNew_Click();

        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // The first three rows were not touched and keep their order. A01 comes last because it
        // was deleted and inserted again, with the new 20 and with the -3 and the note it was
        // loaded with.
        QCOMPARE(storedRows(), (QStringList{QStringLiteral("雞腿|7|0|0|0||ZM"),
                                            QStringLiteral("高麗菜|6|0|0|0|"),
                                            QStringLiteral("里肌肉|9|0|0|0|"),
                                            QStringLiteral("里肌肉|20|0|0|-3|到貨")}));
    }

    // Names and numbers with outer blanks in the material master are written trimmed; a
    // second category save must still replace the first one's rows.
    void saveCategoryTwice_data()
    {
        load_data();
    }
    void saveCategoryTwice()
    {
        QFETCH(QString, dialect);
        ScriptedUi ui;
        if (!m_store.tryOpen(dialect))
            return;
        material(QStringLiteral(" C01 "), QStringLiteral(" 鹽 "), QStringLiteral("雜貨"));
        auto [w, fg] = loadedMovementSheet(kDate(), QStringLiteral("雜貨"));
        QCOMPARE(fg->rows(), 2);
        fg->setTextMatrix(1, 3, QStringLiteral("3"));
        child<MovementSheet>(*w, "movementSheet")->cmdAddNew_Click();
        // The sheet is grey after the first save, but setTextMatrix() changes the cell all the
        // same, as it is not user input.
        fg->setTextMatrix(1, 3, QStringLiteral("5"));
        child<MovementSheet>(*w, "movementSheet")->cmdAddNew_Click();

        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // The row is stored as 鹽 without blanks. A delete looking for the master's untrimmed " 鹽 "
        // would miss it and leave the 3 beside the 5.
        QCOMPARE(storedRows(), QStringList{QStringLiteral("鹽|5|0|0|0|")});
        child<MovementSheet>(*w, "movementSheet")->cmdEXEC_Click();
        QCOMPARE(fg->textMatrix(1, 3), QStringLiteral("5"));
    }

    // The buttons take no focus from a click, so an entry still in its editor is finished
    // by the save itself: a number is saved, anything else stops the save.
    void saveFinishesOpenEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("number") << "7" << true;
        QTest::newRow("letters") << "x" << false;
    }
    void saveFinishesOpenEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, saved);
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        auto [w, fg] = loadedMovementSheet();
        const QStringList before = storedRows();
        // The editor is opened by hand and not through typeInto(), because that helper presses
        // Enter and here the entry has to remain open.
        fg->setCurrentCell(1, 3);
        fg->setFocus();
        QTest::keyClick(fg, Qt::Key_F2);
        auto *editor = fg->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor && fg->isEditing());
        editor->selectAll();
        QTest::keyClicks(editor, typed);

        QTest::mouseClick(child<QPushButton>(*w, "cmdAddNew"), Qt::LeftButton);

        if (saved) {
            QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
            QCOMPARE(fg->textMatrix(1, 3), typed);
            // Index 1 is A01, since the untouched ZM row comes first. value() gives an empty
            // string for a short list, so a missing row fails the comparison without ending the
            // run.
            QCOMPARE(storedRows().value(1), QStringLiteral("里肌肉|7|0|0|-3|到貨"));
            QVERIFY(!fg->isEditable());
        } else {
            // A refused entry stays in its editor to be corrected, and neither the table nor the
            // state of the sheet changes.
            QVERIFY(fg->isEditing());
            QCOMPARE(child<ElasticPanel>(*w, "elaMsg")->caption(), QStringLiteral("請輸入正確數字.."));
            QCOMPARE(storedRows(), before);
            QVERIFY(fg->isEditable());
            QCOMPARE(fg->backColor(), MovementSheet::loadedColor());
        }
        QVERIFY(child<QPushButton>(*w, "cmdAddNew")->isEnabled());
    }

    // Nothing loaded (a load that found no materials included) means no date to save under.
    void saveRefused_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("emptied");
        QTest::addColumn<QString>("message");
        // No material has this category, so the load inside the helper fails with a box, which is
        // cleared before the save is tried.
        QTest::newRow("never loaded") << "無此類" << false << "請輸入本次出入庫日期";
        QTest::newRow("no rows") << "" << true << "沒有資料..";
    }
    void saveRefused()
    {
        QFETCH(QString, category);
        QFETCH(bool, emptied);
        QFETCH(QString, message);
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        auto w = loadedMovementSheet(kDate(), category).w;
        ui.boxes.clear();
        // Takes away the data rows after a good load: the sheet has a date to save under but
        // nothing to save.
        if (emptied)
            child<Sheet>(*w, "fgEdit")->setRows(1);

        child<MovementSheet>(*w, "movementSheet")->cmdAddNew_Click();

        QCOMPARE(child<ElasticPanel>(*w, "elaMsg")->caption(), message);
        // The refusal shows up as two beeps and a status line text, with no message box.
        QCOMPARE(ui.beeps, 2);
        QVERIFY(ui.boxes.isEmpty());
        // Both rows seeded for the day are still there; deleting the old rows before noticing that
        // the sheet is empty would lose A01.
        QCOMPARE(storedRows().size(), 2);
        QVERIFY(child<QPushButton>(*w, "cmdAddNew")->isEnabled());
    }

    // A clerk's road: the sheet of one day and category, page 0 shown by way of another
    // page and the boxes changed there. Page 1 stays closed, and the save, its copy and its
    // report still belong to the day and category the sheet was loaded for.
    void savedUnderTheLoadedDay()
    {
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        // A stored vegetable row of the same day. It must survive the save of the meat sheet and
        // must not show up in the report.
        movement(QStringLiteral("B01"), QStringLiteral("高麗菜"), QStringLiteral("6, 0, 0, 0"));
        st().HQExchange = true;
        auto w = window(kDate(), QStringLiteral("肉類"));
        IndexTab *tabs = child<IndexTab>(*w, "tabPage");
        QTest::mouseClick(child<QPushButton>(*w, "cmdEXEC"), Qt::LeftButton);
        Sheet *fg = child<Sheet>(*w, "fgEdit");
        QCOMPARE(fg->textMatrix(1, 1), QStringLiteral("里肌肉"));
        // Null means that Enter closed the editor. That the 99 reached the cell is proved by the
        // stored row further down.
        QVERIFY(!typeInto(fg, 1, 3, QStringLiteral("99")));
        const QStringList nextDay = storedRows(QStringLiteral("2024/03/06"));

        QVERIFY(tabs->setCurrentPage(fmZHQ701::PageDelivery));
        QVERIFY(tabs->setCurrentPage(fmZHQ701::PageSetup));
        // From here the boxes name another day and no category. A button reading them instead of
        // the loaded values would write, export or print the wrong rows.
        child<QLineEdit>(*w, "txtOPDate")->setText(QStringLiteral("2024/03/06"));
        child<QLineEdit>(*w, "txtMatType")->clear();

        // Should the page be reached all the same, its buttons keep to the loaded sheet.
        QVERIFY(QDir().mkpath(m_fixture.filePath(QStringLiteral("DAT"))));
        // Qt Test delivers the clicks straight to the buttons, so they take effect although their
        // page is not the current one.
        QTest::mouseClick(child<QPushButton>(*w, "cmdAddNew"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*w, "cmdSaveFGEdit"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*w, "cmdPrint"), Qt::LeftButton);

        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // Compared with the list taken before the boxes were changed, so a save under the day now
        // in the box would be noticed.
        QCOMPARE(storedRows(QStringLiteral("2024/03/06")), nextDay);
        QCOMPARE(storedRows(), (QStringList{QStringLiteral("雞腿|7|0|0|0||ZM"), QStringLiteral("高麗菜|6|0|0|0|"),
                                            QStringLiteral("里肌肉|99|0|0|-3|到貨")}));
        const QString dat = m_fixture.filePath(QStringLiteral("DAT/"));
        // The file name carries the loaded day, 20240305; a file for the day now in the box must
        // not exist.
        QVERIFY(QFile::exists(dat + QStringLiteral("出入庫記錄_20240305.CSV")));
        QVERIFY(!QFile::exists(dat + QStringLiteral("出入庫記錄_20240306.CSV")));
        QFile::remove(dat + QStringLiteral("出入庫記錄_20240305.CSV"));
        // The report is looked up as a child of the main window, so it is found only if the print
        // button really created one.
        frmPrint *report = w->findChild<frmPrint *>();
        QVERIFY(report);
        QCOMPARE(report->reportDate(), kDate());
        const QStringList texts = report->document()->PageTexts(1);
        QVERIFY2(texts.contains(QStringLiteral("里肌肉")), qPrintable(texts.join(u'|')));
        QVERIFY2(!texts.contains(QStringLiteral("高麗菜")), "row of another category printed");
        report->close();
        QVERIFY(!tabs->isPageAvailable(fmZHQ701::PageMovement));
        // The closed page refuses selection by returning false as well, so it cannot be reached
        // through the tabs either.
        QVERIFY(!tabs->setCurrentPage(fmZHQ701::PageMovement));
    }

    void saveFailureKeepsRows_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("location");
        QTest::newRow("SQLite trigger") << "sqlite" << "trigger" << "ADD_MATIO";
        QTest::newRow("SQLite delete refused") << "sqlite" << "delete trigger" << "SaveMATIO";
        QTest::newRow("PostgreSQL check") << "postgresql" << "check" << "ADD_MATIO";
        // An empty location skips the check of the routine named in the box.
        QTest::newRow("PostgreSQL backend ended") << "postgresql" << "terminate" << "";
    }
    void saveFailureKeepsRows()
    {
        QFETCH(QString, dialect);
        QFETCH(QString, how);
        QFETCH(QString, location);
        ScriptedUi ui;
        if (!m_store.tryOpen(dialect))
            return;
        seedDay();
        auto [w, fg] = loadedMovementSheet();
        const QStringList before = storedRows();
        // All three materials get a quantity, so 高麗菜 is among the rows to insert and the rules
        // that refuse it take effect.
        fg->setTextMatrix(1, 3, QStringLiteral("1"));
        fg->setTextMatrix(2, 3, QStringLiteral("2"));
        fg->setTextMatrix(3, 3, QStringLiteral("3"));

        std::unique_ptr<DbConnection> other;
        // Outlives the branch below: the hook that counts with it runs in the save.
        int calls = 0;
        if (how == QLatin1String("trigger")) {
            // Refuses only the insert of the sheet's last material. The day's old rows have to
            // come back when the save fails.
            db().execute(QStringLiteral("CREATE TRIGGER no_cabbage BEFORE INSERT ON MATIO WHEN NEW.MatName = '高麗菜' "
                                        "BEGIN SELECT RAISE(ABORT, 'cabbage refused'); END"));
        } else if (how == QLatin1String("delete trigger")) {
            // Here the removal of the old rows already fails, which is why the box is expected to
            // name SaveMATIO and not ADD_MATIO.
            db().execute(QStringLiteral("CREATE TRIGGER keep_day BEFORE DELETE ON MATIO "
                                        "BEGIN SELECT RAISE(ABORT, 'day kept'); END"));
        } else if (how == QLatin1String("check")) {
            // PostgreSQL checks existing rows when a constraint is added. This works because
            // seedDay() stores no movement named 高麗菜.
            db().execute(QStringLiteral("ALTER TABLE MATIO ADD CONSTRAINT no_cabbage CHECK (MatName <> '高麗菜')"));
        } else {
            // The server loses the session after the inserts, before the commit.
            other = std::make_unique<DbConnection>();
            // A second session is needed to end the first one, and it is also the one left to read
            // the table with afterwards.
            other->open(st().StoreConn->connectionString());
            const int pid = db().query(QStringLiteral("SELECT pg_backend_pid()")).rows()[0][0].toInt();
            // The process number is captured by value because it is local to this branch, while
            // calls and other are declared outside it and may be captured by reference.
            ui.onProcessEvents = [&, pid] {
                // The second repaint is the moment after the inserts. The second argument lets the
                // server wait up to 10000 ms for the session to end, so it is gone before the save
                // continues.
                if (++calls == 2)
                    other->query(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
            };
        }

        child<MovementSheet>(*w, "movementSheet")->cmdAddNew_Click();

        QVERIFY(ui.boxes.size() >= 2);
        // The last box is the general refusal; the one before it carries the database error and,
        // in parentheses, the routine it arose in.
        QCOMPARE(ui.boxes.last().text, QStringLiteral("無法存檔"));
        QCOMPARE(ui.boxes.last().icon, MsgIcon::Critical);
        if (!location.isEmpty())
            QVERIFY2(ui.boxes[ui.boxes.size() - 2].text.contains(u'(' + location + u')'),
                     qPrintable(ui.boxes[ui.boxes.size() - 2].text));
        QVERIFY(fg->isEditable());
        QCOMPARE(fg->backColor(), MovementSheet::loadedColor());
        QVERIFY(child<QPushButton>(*w, "cmdAddNew")->isEnabled());
        if (how == QLatin1String("terminate")) {
            // The hook uses other, which the next line leaves empty, so it is removed first. The
            // store's own session was ended, and the surviving connection takes its place for the
            // final comparison.
            ui.onProcessEvents = nullptr;
            st().StoreConn = std::move(other);
        }
        QCOMPARE(storedRows(), before);
    }

    // The store's SQLite file is removed, or another file put in its place, while the page is
    // open: the save is refused with the database's message, and nothing lands in the file
    // now at the path nor in one that is gone.
    void storeFileGoneOrReplaced_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("message");
        QTest::newRow("removed") << false << QStringLiteral("已不存在");
        QTest::newRow("replaced") << true << QStringLiteral("已被其他檔案取代");
    }
    void storeFileGoneOrReplaced()
    {
        QFETCH(bool, replaced);
        QFETCH(QString, message);
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        const QStringList before = storedRows();
        const QString path = db().property(QStringLiteral("Data Source"));
        const QString copy = path + QStringLiteral(".copy");
        // The copy is made before the sheet is edited, so it holds just the rows recorded in
        // before.
        QVERIFY(QFile::copy(path, copy));
        auto [w, fg] = loadedMovementSheet();
        fg->setTextMatrix(1, 3, QStringLiteral("1"));
        // The connection is still open at this point, and the path no longer leads to the file it
        // opened.
        QVERIFY(QFile::remove(path));
        if (replaced)
            QVERIFY(QFile::rename(copy, path));

        child<MovementSheet>(*w, "movementSheet")->cmdAddNew_Click();

        QCOMPARE(ui.boxes.size(), 2);
        QVERIFY2(ui.boxes[0].text.contains(QStringLiteral("(SaveMATIO)")) && ui.boxes[0].text.contains(message),
                 qPrintable(ui.boxes[0].text));
        QCOMPARE(ui.boxes[1].text, QStringLiteral("無法存檔"));
        QVERIFY(fg->isEditable());
        // A second try is refused the same way.
        child<MovementSheet>(*w, "movementSheet")->cmdAddNew_Click();
        QCOMPARE(ui.boxes.size(), 4);
        // In the removed case the path must still be empty: a refused save may not create a new
        // database there.
        QCOMPARE(QFileInfo::exists(path), replaced);
        if (replaced) {
            // The store's connection belongs to the former file, so a new one is opened on the
            // path to show that the file put there still has its old rows.
            auto other = std::make_unique<DbConnection>();
            other->open(db().connectionString());
            st().StoreConn = std::move(other);
            QCOMPARE(storedRows(), before);
        }
    }

    // The server restarts between the load and the save: the save goes on over a new session;
    // while the server stays down it fails with the usual boxes and the day keeps its rows.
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
        auto [w, fg] = loadedMovementSheet();
        const QStringList before = storedRows();
        fg->setTextMatrix(1, 3, QStringLiteral("1"));
        fg->setTextMatrix(3, 3, QStringLiteral("3"));
        QVERIFY2(pg->stop(), qPrintable(pg->error()));
        // Brings the server back if a failed check leaves the function early; otherwise the cases
        // after this one would find it stopped.
        auto restart = qScopeGuard([pg] { pg->start(); });
        if (backUp)
            QVERIFY2(pg->start(), qPrintable(pg->error()));

        child<MovementSheet>(*w, "movementSheet")->cmdAddNew_Click();

        if (backUp) {
            QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
            QVERIFY(!fg->isEditable());
            // A01 keeps its loaded -3 and note beside the new 1, and B01 gets its first row. A02
            // has no quantity and is not written.
            QCOMPARE(storedRows(), (QStringList{QStringLiteral("雞腿|7|0|0|0||ZM"), QStringLiteral("里肌肉|1|0|0|-3|到貨"),
                                                QStringLiteral("高麗菜|3|0|0|0|")}));
            return;
        }
        QCOMPARE(ui.boxes.size(), 2);
        QVERIFY2(ui.boxes[0].text.contains(QStringLiteral("(SaveMATIO)")), qPrintable(ui.boxes[0].text));
        QCOMPARE(ui.boxes[1].text, QStringLiteral("無法存檔"));
        QVERIFY(fg->isEditable());
        QVERIFY2(pg->start(), qPrintable(pg->error()));
        // The server was started again just above, so the guard has nothing left to do.
        restart.dismiss();
        // The old session ended with the server, so the rows are read over a new connection made
        // from the same connection string.
        auto fresh = std::make_unique<DbConnection>();
        fresh->open(st().StoreConn->connectionString());
        st().StoreConn = std::move(fresh);
        QCOMPARE(storedRows(), before);
    }

    // Without a window manager the main window may not be the active one when the user taps it,
    // so an open entry gets no focus-out: the tap itself finishes it, and the keypad opens for
    // the cell tapped, never the one beside it.
    void tapOnAnotherRowWithEntryOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("entry written") << "7" << true;
        QTest::newRow("entry refused") << "x" << false;
    }
    void tapOnAnotherRowWithEntryOpen()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        auto [w, fg] = loadedMovementSheet();
        // A second active window puts the main window in the background, which is the state this
        // case is about.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!w->isActiveWindow());
        fg->setCurrentCell(1, 3);
        // Typing on the current cell opens its editor, and the text stays there because no Enter
        // follows.
        QTest::keyClicks(fg, typed);
        QVERIFY(fg->isEditing());

        ui.keypadAnswers = {QStringLiteral("4")};
        clickCell(fg, 2, 3);

        if (accepted) {
            QCOMPARE(ui.keypadHeads, QStringList{QStringLiteral("輸入入庫數量")});
            // The 7 is kept in row 1 and the keypad's 4 lands in row 2 of the same column. The
            // empty cell to its right shows that the keypad did not move on by one.
            QCOMPARE(fg->textMatrix(1, 3), typed);
            QCOMPARE(fg->textMatrix(2, 3), QStringLiteral("4"));
            QCOMPARE(fg->textMatrix(2, 4), QString());
            QCOMPARE(fg->row(), 2);
            QCOMPARE(fg->col(), 3);
        } else {
            // The refused entry holds the cursor in its cell and the tap opens nothing, so the
            // queued 4 is not used and row 2 stays empty.
            QCOMPARE(ui.keypadHeads, QStringList());
            QVERIFY(fg->isEditing());
            QCOMPARE(fg->row(), 1);
            QCOMPARE(fg->col(), 3);
            QCOMPARE(fg->textMatrix(2, 3), QString());
            QCOMPARE(child<ElasticPanel>(*w, "elaMsg")->caption(), QStringLiteral("請輸入正確數字.."));
        }
    }

    // MATIO.Remark holds 100 characters: the note's editor takes no more.
    void noteKeptToColumnLength_data()
    {
        load_data();
    }
    void noteKeptToColumnLength()
    {
        QFETCH(QString, dialect);
        ScriptedUi ui;
        if (!m_store.tryOpen(dialect))
            return;
        seedDay();
        auto [w, fg] = loadedMovementSheet();
        // 120 characters are typed and 100 stay. The editor still closes on Enter, so the surplus
        // is cut without a refusal.
        QVERIFY(!typeInto(fg, 1, 7, QString(120, u'x')));
        QCOMPARE(fg->textMatrix(1, 7), QString(100, u'x'));
        child<MovementSheet>(*w, "movementSheet")->cmdAddNew_Click();
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // Counting the parts between the bars from 0, the name is 0, the quantities are 1 to 4 and
        // the remark is 5.
        QCOMPARE(storedRows().value(1).section(u'|', 5, 5), QString(100, u'x'));
    }

    // A load starts at the top-left corner with the first quantity cell current and the sheet
    // taking the keys, whatever the view showed before.
    void loadStartsTopLeft()
    {
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        // Enough materials to make the sheet scroll, so that row 50 can become the top row.
        materials(80);
        auto [w, fg] = loadedMovementSheet();
        // A note column dragged wide: the sheet now scrolls sideways.
        fg->setColWidthTwips(7, 9000);
        fg->setCurrentCell(60, 8);
        fg->setTopRow(50);
        fg->setLeftCol(5);
        // Makes sure that the view really is scrolled sideways; otherwise finding column 0 after
        // the load would prove nothing.
        QVERIFY(fg->leftCol() > 0);
        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup);

        child<MovementSheet>(*w, "movementSheet")->cmdEXEC_Click();

        // The top row is 1 and not 0 because the header counts as row 0.
        QCOMPARE(fg->topRow(), 1);
        QCOMPARE(fg->leftCol(), 0);
        QCOMPARE(fg->row(), 1);
        QCOMPARE(fg->col(), 3);
        QCOMPARE(w->focusWidget(), fg);
        // The key is sent without selecting a cell first, so the 5 reaches row 1, column 3 only if
        // the load placed the cursor there.
        QTest::keyClicks(fg, QStringLiteral("5"));
        QVERIFY(fg->isEditing());
        QTest::keyClick(fg->viewport()->findChild<QLineEdit *>(), Qt::Key_Return);
        QCOMPARE(fg->textMatrix(1, 3), QStringLiteral("5"));
    }

    // The save leaves the cursor and the view where the user had them.
    void saveKeepsTheView()
    {
        ScriptedUi ui;
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        materials(80);
        auto [w, fg] = loadedMovementSheet();
        // A row without a quantity is not stored, so each one gets a 1 and the count of 80 shows
        // that the whole sheet was written.
        for (int r = 1; r < fg->rows(); ++r)
            fg->setTextMatrix(r, 3, QStringLiteral("1"));
        fg->setCurrentCell(5, 4);
        fg->setTopRow(3);

        QTest::mouseClick(child<QPushButton>(*w, "cmdAddNew"), Qt::LeftButton);

        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QCOMPARE(storedRows().size(), 80);
        QCOMPARE(fg->row(), 5);
        QCOMPARE(fg->col(), 4);
        QCOMPARE(fg->topRow(), 3);
    }

    // While a save or a load runs the window repaints but takes no input: a tap on 結束 or the
    // window manager's close waiting in the queue neither asks "確定要離開嗎?" in the middle of
    // it nor afterwards, and the whole sheet is written.
    void noInputDuringLongSteps_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::newRow("save") << true;
        QTest::newRow("load") << false;
    }
    void noInputDuringLongSteps()
    {
        QFETCH(bool, saving);
        QtUiHost host;
        // The real host replaces the scripted one here, so queued events can truly arrive while
        // the step runs.
        setUiHost(&host);
        // Declared after host and so destroyed before it: the pointer is taken back while the
        // object still exists, even when a check fails.
        const auto restore = qScopeGuard([] { setUiHost(nullptr); });
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        // More than one INSERT's worth, so the save repaints in the middle of its transaction.
        materials(1200);
        auto [w, fg] = loadedMovementSheet();
        QCOMPARE(fg->rows(), 1201);
        if (saving) {
            for (int r = 1; r < fg->rows(); ++r)
                fg->setTextMatrix(r, 3, QStringLiteral("1"));
        } else {
            child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup);
        }
        QStringList opened;
        QTimer answer;
        // Runs in whatever event loop is active, a dialog's own included. It notes a visible modal
        // window and then closes it, with No where there is such a button, so an unwanted question
        // fails the case instead of blocking it.
        connect(&answer, &QTimer::timeout, this, [&opened] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            const auto *box = qobject_cast<QMessageBox *>(modal);
            opened << (box ? box->text() : modal->objectName());
            if (box && box->button(QMessageBox::No))
                box->button(QMessageBox::No)->click();
            else
                modal->close();
        });
        answer.start(1);
        // The tap and the close request are queued before the step starts, and they wait there
        // until something processes events.
        postTap(child<QPushButton>(*w, "cmdExit"), child<QPushButton>(*w, "cmdExit")->rect().center());
        QCoreApplication::postEvent(w.get(), new QCloseEvent);

        QTest::mouseClick(saving ? child<QPushButton>(*w, "cmdAddNew") : child<QPushButton>(*w, "cmdEXEC"), Qt::LeftButton);
        // Delivers what is still queued after the step, so a question that was merely put off
        // until the end would open now and be recorded.
        QCoreApplication::processEvents();

        QCOMPARE(opened, QStringList());
        QCOMPARE(child<IndexTab>(*w, "tabPage")->currentPage(), int(fmZHQ701::PageMovement));
        if (saving)
            QCOMPARE(storedRows().size(), 1200);
        // A null pointer means that each override cursor set during the step was taken off again.
        QVERIFY(!QApplication::overrideCursor());
    }

    // The status line floods only while its message is shown: a tap waiting meanwhile does not
    // open the keypad in the middle of it, which would leave the line flooded while it is open.
    void noKeypadWhileStatusLineFloods()
    {
        QtUiHost host;
        setUiHost(&host);
        const auto restore = qScopeGuard([] { setUiHost(nullptr); });
        QVERIFY(m_store.tryOpen(QStringLiteral("sqlite")));
        seedDay();
        auto [w, fg] = loadedMovementSheet();
        // Stays at -1 if the keypad never opens, which the last check accepts.
        int floodWithKeypad = -1;
        QTimer answer;
        // When the keypad comes up, its timing is recorded as the flood of the status line at that
        // moment. Rejecting it ends its modal loop, so the case can finish.
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto *keypad = qobject_cast<frmNumKey *>(QApplication::activeModalWidget())) {
                floodWithKeypad = child<ElasticPanel>(*w, "elaMsg")->floodPercent();
                keypad->reject();
            }
        });
        answer.start(1);
        // Model index (1, 3) is the first quantity of the second data row, A02, a cell whose tap
        // opens the keypad.
        postTap(fg->viewport(), fg->visualRect(fg->model()->index(1, 3)).center());

        DispElaMsg(*child<ElasticPanel>(*w, "elaMsg"), QStringLiteral("請輸入正確數字.."));

        QCOMPARE(child<ElasticPanel>(*w, "elaMsg")->floodPercent(), 0);
        // Zero is allowed as well, because a keypad that opens while the line is not flooded does
        // no harm.
        QVERIFY2(floodWithKeypad <= 0, qPrintable(QString::number(floodWithKeypad)));
    }
};

// Creates the application object and runs the private slots as tests. The .moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMovement)
#include "tst_movement.moc"
