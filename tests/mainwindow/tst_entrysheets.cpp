#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "controls/elastic.h"
#include "controls/sheet.h"
#include "mainwindow/fmzhq701.h"
#include "platform/dbconnection.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"
#include "support/storerows.h"

// The editing rules the movement and the order sheet share, each driven through the main
// window's real sheet after a real load, the keypad answered by the scripted host.
class TestEntrySheets : public QObject
{
    Q_OBJECT
private:
    struct SheetCase
    {
        const char *sheet;
        const char *load;
        int quantityCol;             // the first quantity
        int quantityCount;
        int quantityCols[4];
        const char16_t *prompts[4];
        int noteCol;
        // A column the sheet refuses to edit.
        int blockedCol;
        const char *up;
        const char *down;
        const char *save;
    };
    static constexpr SheetCase kSheets[] = {
        {"fgEdit", "cmdEXEC", 3, 4, {3, 4, 5, 6}, {u"輸入入庫數量", u"輸入轉入數量", u"輸入轉出數量", u"輸入損耗數量"},
         7, 8, "cmdUP", "cmdDown", "cmdSaveFGEdit"},
        {"fgOrder", "cmdOrder", 3, 1, {3}, {u"輸入訂貨數量"}, 4, 5, "cmdUP2", "cmdDown2", "cmdSaveFGOrder"},
    };

    StationFixture m_fixture;
    StoreDb m_store;

    // A store of 60 materials, more than either sheet shows at once.
    void seedSixtyMaterials()
    {
        m_store.open(QStringLiteral("sqlite"));
        materials(60, 3, QVariant());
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

    // Types text into a cell through its editor and presses Enter; the editor, when it stays open.
    static QLineEdit *typeInto(Sheet *fg, int row, int col, const QString &text)
    {
        fg->setCurrentCell(row, col);
        fg->setFocus();
        QTest::keyClick(fg, Qt::Key_F2);
        auto *editor = fg->viewport()->findChild<QLineEdit *>();
        if (!editor || !fg->isEditing())
            return nullptr;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        // Key events carry ASCII only; other characters come as an input method would put them.
        if (std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x80; }))
            QTest::keyClicks(editor, text);
        else
            editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        return fg->isEditing() ? editor : nullptr;
    }

    // The window the test drives, its sheet loaded with sixty materials; the first row holds
    // 12.5 in its first quantity, 0 in the others and a change time, as a saved row shows.
    struct Loaded
    {
        std::unique_ptr<fmZHQ701> w;
        Sheet *fg = nullptr;
        ElasticPanel *message = nullptr;
    };
    Loaded loaded(const SheetCase &c)
    {
        seedSixtyMaterials();
        Loaded l{std::make_unique<fmZHQ701>()};
        l.w->show();
        l.fg = loadSheet(*l.w, c);
        l.message = child<ElasticPanel>(*l.w, "elaMsg");
        if (l.fg->rows() != 61)
            qFatal("%s: %d rows loaded", c.sheet, l.fg->rows());
        for (int q = 0; q < c.quantityCount; ++q)
            l.fg->setTextMatrix(1, c.quantityCols[q], q == 0 ? QStringLiteral("12.5") : QStringLiteral("0"));
        l.fg->setTextMatrix(1, c.blockedCol, QStringLiteral("2024/03/05 10:07"));
        return l;
    }

    // One row per sheet: the sheet's index.
    static void overSheets()
    {
        QTest::addColumn<int>("sheet");
        for (int s = 0; s < 2; ++s)
            QTest::addRow("%s", kSheets[s].sheet) << s;
    }

private slots:
    void init()
    {
        m_fixture.startCase();
        st().Ordering = true;
    }

    void cleanupTestCase() { resetProcessState(); }

    // A tap on a quantity cell opens the keypad with its column's prompt; the answer is written
    // as a plain number, a cancel leaves the cell as it was.
    void quantityTapOpensTheKeypad_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("quantity");   // which of the sheet's quantity columns
        QTest::addColumn<QString>("answer");  // "<cancel>" leaves the keypad
        QTest::addColumn<QString>("cell");
        struct Case
        {
            const char *name;
            int row;
            int quantity;
            const char *answer;
            const char *cell;
        };
        // Row 2 is another row than the current one.
        const Case cases[] = {{"first", 1, 0, "12", "12"},          {"another row, normalised", 2, 0, "2.50", "2.5"},
                              {"second, no digits", 1, 1, "", "0"}, {"third, normalised", 1, 2, "1.50", "1.5"},
                              {"fourth, negative", 1, 3, "-3", "-3"}, {"cancelled", 1, 0, "<cancel>", "12.5"}};
        for (int s = 0; s < 2; ++s)
            for (const Case &k : cases)
                if (k.quantity < kSheets[s].quantityCount)
                    QTest::addRow("%s: %s", kSheets[s].sheet, k.name)
                        << s << k.row << k.quantity << QString::fromUtf8(k.answer) << QString::fromUtf8(k.cell);
    }
    void quantityTapOpensTheKeypad()
    {
        QFETCH(int, sheet);
        QFETCH(int, row);
        QFETCH(int, quantity);
        QFETCH(QString, answer);
        QFETCH(QString, cell);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        auto [w, fg, message] = loaded(c);
        const int col = c.quantityCols[quantity];
        fg->setTextMatrix(2, col, QStringLiteral("12.5"));

        ui.keypadAnswers = {answer == QLatin1String("<cancel>") ? std::nullopt : std::optional<QString>(answer)};
        clickCell(fg, row, col);

        QCOMPARE(ui.keypadHeads, QStringList{QString::fromUtf16(c.prompts[quantity])});
        QCOMPARE(fg->textMatrix(row, col), cell);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
    }

    // A typed quantity must be a number the store keeps as entered, blanks only around it; the
    // note takes any text. A refused entry stays open on its cell with the reason, Escape gives
    // it up and the cell keeps what it held.
    void typedEntries_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("quantity");    // which quantity column; -1: the note
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("refusal");
        const QString notNumber = QStringLiteral("請輸入正確數字..");
        const QString tooLong = QStringLiteral("數字太大: 最多14位整數, 共15位數字..");
        struct Case
        {
            const char *name;
            int quantity;
            QString typed;
            bool accepted;
            QString refusal;
        };
        const Case cases[] = {
            {"number", 0, QStringLiteral("7.25"), true, {}},
            {"blanks around a number stay", 1, QStringLiteral(" 12 "), true, {}},
            {"signed", 3, QStringLiteral("-2"), true, {}},
            {"emptied", 2, QString(), true, {}},
            {"letters", 0, QStringLiteral("abc"), false, notNumber},
            {"number then letters", 0, QStringLiteral("12kg"), false, notNumber},
            {"grouping comma", 0, QStringLiteral("1,000"), false, notNumber},
            // A space the save does not skip would turn the entry into 0.
            {"ideographic space before", 0, QStringLiteral("\u300012"), false, notNumber},
            {"no-break space before", 0, QStringLiteral("\u00a012"), false, notNumber},
            {"note takes any text", -1, QStringLiteral("abc, 1/2 box"), true, {}},
            {"note takes Chinese text", -1, QStringLiteral("半箱, abc"), true, {}},
            // What NUMERIC(18,4) and a double keep: 14 digits before the point, 15 in all.
            {"14 digits", 1, QStringLiteral("-99999999999999"), true, {}},
            {"15 digits", 0, QStringLiteral("100000000000000"), false, tooLong},
            {"16 significant digits", 2, QStringLiteral("1234567890123.456"), false, tooLong},
            {"23 digits", 0, QStringLiteral("12345678901234567890123"), false, tooLong},
        };
        for (int s = 0; s < 2; ++s)
            for (const Case &k : cases)
                QTest::addRow("%s: %s", kSheets[s].sheet, k.name)
                    << s << std::min(k.quantity, kSheets[s].quantityCount - 1) << k.typed << k.accepted << k.refusal;
    }
    void typedEntries()
    {
        QFETCH(int, sheet);
        QFETCH(int, quantity);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, refusal);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        auto [w, fg, message] = loaded(c);
        const int col = quantity < 0 ? c.noteCol : c.quantityCols[quantity];
        const QString before = fg->textMatrix(1, col);
        message->setCaption(QStringLiteral("舊訊息"));

        QLineEdit *open = typeInto(fg, 1, col, typed);

        if (accepted) {
            QVERIFY(!open);
            QCOMPARE(fg->textMatrix(1, col), typed);
            QCOMPARE(message->caption(), QString());
            QCOMPARE(ui.beeps, 0);
            return;
        }
        QVERIFY(open);
        QCOMPARE(message->caption(), refusal);
        QCOMPARE(ui.beeps, 2);
        QCOMPARE(fg->textMatrix(1, col), before);
        // The cursor stays on the refused entry.
        QCOMPARE(fg->row(), 1);
        QCOMPARE(fg->col(), col);
        // Escape gives up the entry.
        QTest::keyClick(open, Qt::Key_Escape);
        QVERIFY(!fg->isEditing());
        QCOMPARE(fg->textMatrix(1, col), before);
    }

    // The change time refuses its editor, with the reason and without a beep.
    void blockedColumnRefusesItsEditor_data() { overSheets(); }
    void blockedColumnRefusesItsEditor()
    {
        QFETCH(int, sheet);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        auto [w, fg, message] = loaded(c);
        QVERIFY(!typeInto(fg, 1, c.blockedCol, QStringLiteral("x")));
        QVERIFY(!fg->isEditing());
        QCOMPARE(fg->textMatrix(1, c.blockedCol), QStringLiteral("2024/03/05 10:07"));
        QCOMPARE(message->caption(), QStringLiteral("無法修改本欄位"));
        QCOMPARE(ui.beeps, 0);
    }

    // Enter moves to the next cell of the row, as Tab does, after a typed entry too.
    void enterMovesOn_data() { overSheets(); }
    void enterMovesOn()
    {
        QFETCH(int, sheet);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        auto [w, fg, message] = loaded(c);
        fg->setCurrentCell(1, c.quantityCol);
        fg->setFocus();
        QTest::keyClick(fg, Qt::Key_Return);
        QCOMPARE(fg->row(), 1);
        QCOMPARE(fg->col(), c.quantityCol + 1);
        QVERIFY(!typeInto(fg, 2, c.quantityCol, QStringLiteral("5")));
        QCOMPARE(fg->row(), 2);
        QCOMPARE(fg->col(), c.quantityCol + 1);
    }

    // A corrected entry is written by one Enter, which then moves one cell: the refused Enter
    // before it moved nothing, and nothing ran twice.
    void enterAfterRefusedEntry_data() { overSheets(); }
    void enterAfterRefusedEntry()
    {
        QFETCH(int, sheet);
        const SheetCase &c = kSheets[sheet];
        QTest::failOnWarning(QRegularExpression(QStringLiteral("commitData called with an editor")));
        ScriptedUi ui;
        auto [w, fg, message] = loaded(c);
        int checks = 0;
        connect(fg, &Sheet::validateEdit, this, [&checks] { ++checks; });

        QLineEdit *editor = typeInto(fg, 1, c.quantityCol, QStringLiteral("abc"));
        QVERIFY(editor);
        QCoreApplication::processEvents();  // whatever the view queued for later
        QCOMPARE(checks, 1);
        QCOMPARE(ui.beeps, 2);
        QCOMPARE(fg->col(), c.quantityCol);

        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("5"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!fg->isEditing());
        QCOMPARE(fg->textMatrix(1, c.quantityCol), QStringLiteral("5"));
        QCOMPARE(fg->row(), 1);
        QCOMPARE(fg->col(), c.quantityCol + 1);
        QCOMPARE(checks, 2);
        QCOMPARE(ui.beeps, 2);
    }

    // The keypad takes no more digits than the store keeps; an answer that does not fit all the
    // same (a default, another caller) is refused instead of stored as another number or 0.
    void keypadAnswerThatDoesNotFit_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("answer");
        for (int s = 0; s < 2; ++s) {
            QTest::addRow("%s: 23 digits", kSheets[s].sheet) << s << QStringLiteral("12345678901234567890123");
            QTest::addRow("%s: 400 digits", kSheets[s].sheet) << s << QString(400, u'9');
        }
    }
    void keypadAnswerThatDoesNotFit()
    {
        QFETCH(int, sheet);
        QFETCH(QString, answer);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        auto [w, fg, message] = loaded(c);
        const int col = c.quantityCols[c.quantityCount - 1];
        fg->setTextMatrix(1, col, QStringLiteral("0"));
        ui.keypadAnswers = {answer};
        clickCell(fg, 1, col);
        QCOMPARE(fg->textMatrix(1, col), QStringLiteral("0"));
        QCOMPARE(message->caption(), QStringLiteral("數字太大: 最多14位整數, 共15位數字.."));
    }

    // The up and down buttons move the view a row and leave the cursor; at an edge the view
    // stays.
    void scrollButtonsMoveTheView_data() { overSheets(); }
    void scrollButtonsMoveTheView()
    {
        QFETCH(int, sheet);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        auto [w, fg, message] = loaded(c);
        fg->setCurrentCell(1, c.quantityCol);
        QCOMPARE(fg->topRow(), 1);
        QTest::mouseClick(child<QPushButton>(*w, c.up), Qt::LeftButton);
        QCOMPARE(fg->topRow(), 1);
        QTest::mouseClick(child<QPushButton>(*w, c.down), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*w, c.down), Qt::LeftButton);
        QCOMPARE(fg->topRow(), 3);
        QTest::mouseClick(child<QPushButton>(*w, c.up), Qt::LeftButton);
        QCOMPARE(fg->topRow(), 2);
        QCOMPARE(fg->row(), 1);
        fg->setTopRow(fg->rows() - 1);
        const int bottom = fg->topRow();
        QTest::mouseClick(child<QPushButton>(*w, c.down), Qt::LeftButton);
        QCOMPARE(fg->topRow(), bottom);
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
        QVERIFY(QDir(m_fixture.path()).mkpath(QStringLiteral("DAT")));
        fmZHQ701 w;
        w.show();
        Sheet *fg = loadSheet(w, c);
        QCOMPARE(fg->rows(), 61);
        fg->setCurrentCell(40, c.quantityCol);
        fg->setTopRow(30);
        fg->setFocus();
        const int top = fg->topRow(), left = fg->leftCol();

        QTest::mouseClick(child<QPushButton>(w, c.save), Qt::LeftButton);

        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QVERIFY(!QDir(m_fixture.filePath(QStringLiteral("DAT"))).entryList({QStringLiteral("*.CSV")}).isEmpty());
        QCOMPARE(fg->row(), 40);
        QCOMPARE(fg->col(), c.quantityCol);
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
