/*
 * Runs the same checks on both sheets from one table, kSheets, whose index the data functions pass
 * on with a rule or a flag. A test opens the store, shows the window, loads the sheet with
 * loadSheet() and then works it with simulated clicks and keys. Sheet's own row numbers count the
 * header as row 0, so 60 materials give 61 rows and the first is row 1; Qt's model and view rows
 * start at 0 with that first material. The store has to be open before a load button is pressed.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "childnamed.h"
#include "dbconnection.h"
#include "elastic.h"
#include "fmzhq701.h"
#include "processinfo.h"
#include "processstate.h"
#include "scriptedui.h"
#include "sheet.h"
#include "station.h"
#include "storedb.h"

// The editing rules the movement and the order sheet share, each driven through the main
// window's real sheet after a real load, the keypad answered by the scripted host.
class TestEntrySheets : public QObject
{
    Q_OBJECT
private:
    // What differs between the two sheets: the object names of the widgets, looked up with
    // child(), and the column numbers, which count from 0.
    struct SheetCase
    {
        const char *sheet;
        const char *load;
        int quantityCol;
        // UTF-16 text, turned into a QString where it is compared; a QString member would not fit
        // a constexpr table.
        const char16_t *prompt;
        int noteCol;
        // A column the sheet refuses to edit.
        int blockedCol;
        const char *up;
        const char *down;
        const char *save;
    };
    // Index 0 is the movement sheet and 1 the order sheet. The data functions loop to a fixed 2,
    // so a new entry here also needs those loops changed.
    static constexpr SheetCase kSheets[] = {
        {"fgEdit", "cmdEXEC", 3, u"輸入入庫數量", 7, 8, "cmdUP", "cmdDown", "cmdSaveFGEdit"},
        {"fgOrder", "cmdOrder", 3, u"輸入訂貨數量", 4, 5, "cmdUP2", "cmdDown2", "cmdSaveFGOrder"},
    };

    QTemporaryDir m_dir;
    StoreDb m_store;

    // A store of 60 materials, more than either sheet shows at once.
    void seedSixtyMaterials()
    {
        // The 61 rows the tests expect hold only if open() hands over a store without materials of
        // its own.
        m_store.open(QStringLiteral("sqlite"));
        QStringList values;
        // The number is padded to three digits and fills both places: 7 gives ('M007', '料007',
        // '包', '雜貨').
        for (int i = 0; i < 60; ++i)
            values << QStringLiteral("('M%1', '料%1', '包', '雜貨')").arg(i, 3, 10, QChar(u'0'));
        st().StoreConn->execute(QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType) VALUES ")
                                + values.join(u','));
    }

    // The sheet of c loaded for 2024/03/05 by its button.
    static Sheet *loadSheet(fmZHQ701 &w, const SheetCase &c)
    {
        // The returned sheet belongs to w and must not be used after it. A failed load is not
        // noticed here; callers check the row count and the boxes.
        child<QLineEdit>(w, "txtOPDate")->setText(QStringLiteral("2024/03/05"));
        QTest::mouseClick(child<QPushButton>(w, c.load), Qt::LeftButton);
        return child<Sheet>(w, c.sheet);
    }

    static void clickCell(Sheet *fg, int row, int col)
    {
        // Sheet row 2 is model row 1, hence the subtraction. visualRect() is in viewport
        // coordinates, so the click goes to the viewport, and the cell must be scrolled into view
        // for its centre to be hit.
        const QRect r = fg->visualRect(fg->model()->index(row - 1, col));
        QTest::mouseClick(fg->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Types text into a cell and presses Enter; true when the entry was taken.
    static bool typeInto(Sheet *fg, int row, int col, const QString &text)
    {
        fg->setCurrentCell(row, col);
        fg->setFocus();
        QTest::keyClick(fg, Qt::Key_F2);
        auto *editor = fg->viewport()->findChild<QLineEdit *>();
        // An editor that was closed may still be waiting for deletion and be found as a child, so
        // isEditing() is asked as well.
        if (!editor || !fg->isEditing())
            return false;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        // Puts the text in at once without key events, so that Chinese text can be entered too.
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // False can mean two things: the cell never opened, or the entry was refused and the
        // editor stayed open. Callers tell them apart with isEditing().
        return !fg->isEditing();
    }

private slots:
    void initTestCase()
    {
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("run"));
        QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("run")).toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        root.mkpath(QStringLiteral("PROG"));
    }

    void init()
    {
        resetProcessState();
        ProcessInfo::setProgramFolderForTest(m_dir.filePath(QStringLiteral("PROG")));
        ProcessInfo::setExeNameForTest(QStringLiteral("ZHQ701"));
        st().Calendar = QStringLiteral("YYYY/MM/DD");
        st().DateSep = QStringLiteral("/");
        // Turned on for every test, since each data set also works the order sheet.
        st().Ordering = true;
    }

    void cleanupTestCase() { resetProcessState(); }

    void sharedRule_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("rule");
        // These texts must match the comparisons in sharedRule() exactly; the last has no
        // comparison of its own, so an unknown rule would run the scroll button checks.
        const char *rules[] = {"keypad on a quantity", "letters refused", "blocked column", "note takes text",
                               "Enter moves on", "scroll buttons"};
        for (int s = 0; s < 2; ++s)
            for (const char *rule : rules)
                QTest::addRow("%s: %s", kSheets[s].sheet, rule) << s << QString::fromLatin1(rule);
    }
    void sharedRule()
    {
        QFETCH(int, sheet);
        QFETCH(QString, rule);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        seedSixtyMaterials();
        fmZHQ701 w;
        w.show();
        Sheet *fg = loadSheet(w, c);
        QCOMPARE(fg->rows(), 61);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        ElasticPanel *message = child<ElasticPanel>(w, "elaMsg");

        if (rule == QLatin1String("keypad on a quantity")) {
            // One answer for each click: the first is stored without its trailing zero, as 2.5,
            // and the second, no answer, must leave that value alone.
            ui.keypadAnswers = {QStringLiteral("2.50"), std::nullopt};
            clickCell(fg, 2, c.quantityCol);
            QCOMPARE(ui.keypadHeads, QStringList{QString::fromUtf16(c.prompt)});
            QCOMPARE(fg->textMatrix(2, c.quantityCol), QStringLiteral("2.5"));
            clickCell(fg, 2, c.quantityCol);   // left without an answer
            QCOMPARE(fg->textMatrix(2, c.quantityCol), QStringLiteral("2.5"));
        } else if (rule == QLatin1String("letters refused")) {
            QVERIFY(!typeInto(fg, 1, c.quantityCol, QStringLiteral("abc")));
            // The refused text stays in the open editor for correction, and the cell behind it
            // stays empty.
            QVERIFY(fg->isEditing());
            QCOMPARE(message->caption(), QStringLiteral("請輸入正確數字.."));
            QCOMPARE(ui.beeps, 2);
            QCOMPARE(fg->textMatrix(1, c.quantityCol), QString());
        } else if (rule == QLatin1String("blocked column")) {
            // F2 opens no editor here, so typeInto() gives up before it types the x.
            QVERIFY(!typeInto(fg, 1, c.blockedCol, QStringLiteral("x")));
            QVERIFY(!fg->isEditing());
            QCOMPARE(message->caption(), QStringLiteral("無法修改本欄位"));
            QCOMPARE(fg->textMatrix(1, c.blockedCol), QString());
        } else if (rule == QLatin1String("note takes text")) {
            QVERIFY(typeInto(fg, 1, c.noteCol, QStringLiteral("半箱, abc")));
            QCOMPARE(fg->textMatrix(1, c.noteCol), QStringLiteral("半箱, abc"));
            QCOMPARE(ui.beeps, 0);
        } else if (rule == QLatin1String("Enter moves on")) {
            // Enter is pressed with no editor open, so it moves one column to the right, from 3 to
            // 4, in the same row.
            fg->setCurrentCell(1, c.quantityCol);
            fg->setFocus();
            QTest::keyClick(fg, Qt::Key_Return);
            QCOMPARE(fg->row(), 1);
            QCOMPARE(fg->col(), c.quantityCol + 1);
        } else {
            // Row 1 is the highest top row, so "up" changes nothing at first; two clicks down give
            // 3 and one up gives 2. The current cell stays in row 1 although that row has scrolled
            // out of view.
            QCOMPARE(fg->topRow(), 1);
            QTest::mouseClick(child<QPushButton>(w, c.up), Qt::LeftButton);
            QCOMPARE(fg->topRow(), 1);
            QTest::mouseClick(child<QPushButton>(w, c.down), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(w, c.down), Qt::LeftButton);
            QCOMPARE(fg->topRow(), 3);
            QTest::mouseClick(child<QPushButton>(w, c.up), Qt::LeftButton);
            QCOMPARE(fg->topRow(), 2);
            QCOMPARE(fg->row(), 1);
        }
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
    }

    // A load refused for its date hands the keyboard to the date box, wherever it was.
    void dateBoxTakesTheKeyboardAfterARefusedDate_data()
    {
        QTest::addColumn<int>("sheet");
        for (int s = 0; s < 2; ++s)
            QTest::addRow("%s", kSheets[s].sheet) << s;
    }
    void dateBoxTakesTheKeyboardAfterARefusedDate()
    {
        QFETCH(int, sheet);
        ScriptedUi ui;
        m_store.open(QStringLiteral("sqlite"));
        fmZHQ701 w;
        w.show();
        w.activateWindow();
        // Qt gives a widget the keyboard focus only in the active window, so without this wait the
        // focus checks could not hold.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *date = child<QLineEdit>(w, "txtOPDate");
        // Well formed but not a day: February 2024 ends on the 29th.
        date->setText(QStringLiteral("2024/02/30"));
        // The focus is first put elsewhere, so the date box cannot pass by having had it all
        // along.
        child<QLineEdit>(w, "txtMatType")->setFocus();
        QTRY_VERIFY(child<QLineEdit>(w, "txtMatType")->hasFocus());

        QTest::mouseClick(child<QPushButton>(w, kSheets[sheet].load), Qt::LeftButton);

        QCOMPARE(ui.shownTexts(), QStringList{QStringLiteral("請指定檢查日期")});
        QTRY_COMPARE(QApplication::focusWidget(), date);
        // The whole date is selected, so typing replaces it.
        QCOMPARE(date->selectedText(), date->text());
    }

    // "存文字檔" leaves the clerk where they were: the current cell, the view, and the next
    // arrow key going on from there.
    void savingTheTextFileKeepsThePlace_data()
    {
        QTest::addColumn<int>("sheet");
        for (int s = 0; s < 2; ++s)
            QTest::addRow("%s", kSheets[s].sheet) << s;
    }
    void savingTheTextFileKeepsThePlace()
    {
        QFETCH(int, sheet);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        seedSixtyMaterials();
        // initTestCase() makes only PROG; the text file goes to the DAT folder beside it.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("DAT")));
        fmZHQ701 w;
        w.show();
        Sheet *fg = loadSheet(w, c);
        QCOMPARE(fg->rows(), 61);
        fg->setCurrentCell(40, c.quantityCol);
        // Comes after setCurrentCell(), which may scroll the view itself. The position is then
        // read back instead of taking 30 for granted.
        fg->setTopRow(30);
        fg->setFocus();
        const int top = fg->topRow(), left = fg->leftCol();

        QTest::mouseClick(child<QPushButton>(w, c.save), Qt::LeftButton);

        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QVERIFY(!QDir(m_dir.filePath(QStringLiteral("DAT"))).entryList({QStringLiteral("*.CSV")}).isEmpty());
        QCOMPARE(fg->row(), 40);
        QCOMPARE(fg->col(), c.quantityCol);
        // The view's own current index must survive too, because the arrow key below starts from
        // it.
        QVERIFY(fg->currentIndex().isValid());
        QCOMPARE(fg->topRow(), top);
        QCOMPARE(fg->leftCol(), left);
        QCOMPARE(fg->fixedRows(), 1);
        QTest::keyClick(fg, Qt::Key_Down);
        QCOMPARE(fg->row(), 41);
        QCOMPARE(fg->col(), c.quantityCol);
    }

    // Scrolled to the bottom, by the last cell or the scroll bar, the top row still shows
    // whole below the header and the last row whole above the bottom.
    void bottomShowsWholeRows_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<bool>("byKey");
        for (int s = 0; s < 2; ++s) {
            QTest::addRow("%s: Ctrl+End", kSheets[s].sheet) << s << true;
            QTest::addRow("%s: scroll bar", kSheets[s].sheet) << s << false;
        }
    }
    void bottomShowsWholeRows()
    {
        QFETCH(int, sheet);
        QFETCH(bool, byKey);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        seedSixtyMaterials();
        fmZHQ701 w;
        w.show();
        // The row positions checked below depend on the window's real size, so it has to be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Sheet *fg = loadSheet(w, c);
        QCOMPARE(fg->rows(), 61);
        if (byKey) {
            fg->setFocus();
            fg->setCurrentCell(1, c.quantityCol);
            QTest::keyClick(fg, Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(fg->row(), 60);
        } else {
            fg->verticalScrollBar()->setValue(fg->verticalScrollBar()->maximum());
        }
        // If all rows fitted, value and maximum would both be 0 and the next check would pass
        // without any scrolling.
        QVERIFY(fg->verticalScrollBar()->maximum() > 0);
        QCOMPARE(fg->verticalScrollBar()->value(), fg->verticalScrollBar()->maximum());
        const int first = fg->rowAt(0);
        QCOMPARE(fg->rowViewportPosition(first), 0);
        // The bar counts whole rows, not pixels, so its value is the number of the top row.
        QCOMPARE(first, fg->verticalScrollBar()->value());
        // 59 is the last of 60 materials in the view's numbering, the same row that row() calls
        // 60. Its lower edge must not pass the viewport's.
        QVERIFY(fg->rowViewportPosition(59) + fg->rowHeight(59) <= fg->viewport()->height());
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestEntrySheets)
#include "tst_entrysheets.moc"
