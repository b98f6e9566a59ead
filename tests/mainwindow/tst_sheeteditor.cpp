/*
 * Drives a SheetEditor through simulated mouse clicks, key strokes and button presses, then checks
 * the sheet's cells, the status line and the first visible row. Qt Test calls init() before each
 * test function and each data row, so every case starts from a new window with thirty filled rows,
 * and cleanup() destroys that window afterwards. The clickCell() and typeInto() helpers turn a row
 * and column into real widget events. A ScriptedUi in each test supplies keypad answers and
 * records the prompts that were asked.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "controls/elastic.h"
#include "controls/sheet.h"
#include "mainwindow/sheeteditor.h"
#include "station/station.h"
#include "support/scriptedui.h"

// The editing rules set up for a sheet other than the movement sheet: its own quantity
// columns (not side by side), prompts, note column and blocked column.
class TestSheetEditor : public QObject
{
    Q_OBJECT
private:
    // Numbered from 0, so ColOrder is 2, ColGift is 5 and ColCount is 6. The tab-separated row
    // text built in init() must follow this order.
    enum Col { ColNo, ColName, ColOrder, ColNote, ColStock, ColGift, ColCount };

    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    // These raw pointers belong to the current window and are assigned again by init(); do not use
    // them after cleanup().
    Sheet *m_sheet = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    ElasticPanel *m_message = nullptr;
    SheetEditor *m_editor = nullptr;

    static SheetEditorSettings settings()
    {
        SheetEditorSettings s;
        // Each entry pairs a quantity column with the prompt its keypad must show, which the click
        // test compares word for word.
        s.quantities = {{ColOrder, QStringLiteral("輸入訂貨數量")}, {ColGift, QStringLiteral("輸入贈品數量")}};
        s.noteCol = ColNote;
        s.noteMaxLength = 20;
        s.blockedCol = ColStock;
        s.clickLocation = QStringLiteral("order_Click");
        s.beforeEditLocation = QStringLiteral("order_BeforeEdit");
        s.validateLocation = QStringLiteral("order_ValidateEdit");
        s.upLocation = QStringLiteral("order_UP");
        s.downLocation = QStringLiteral("order_Down");
        return s;
    }

    void clickCell(int row, int col)
    {
        // Rows here count the fixed heading row as 0 but the model does not, hence the minus one:
        // row 2 is model row 1. Columns are passed unchanged.
        const QRect r = m_sheet->visualRect(m_sheet->model()->index(row - 1, col));
        QTest::mouseClick(m_sheet->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Types text into a cell and presses Enter; true when the entry was taken.
    bool typeInto(int row, int col, const QString &text)
    {
        m_sheet->setCurrentCell(row, col);
        m_sheet->setFocus();
        QTest::keyClick(m_sheet, Qt::Key_F2);
        auto *editor = m_sheet->viewport()->findChild<QLineEdit *>();
        // No editor opens for a blocked column, so this is one of two ways to get false; the other
        // is an entry refused on Enter, which leaves the editor open.
        if (!editor || !m_sheet->isEditing())
            return false;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        return !m_sheet->isEditing();
    }

private slots:
    void init()
    {
        resetStation();
        st().ErrFile = m_dir.filePath(QStringLiteral("ZHQ701.ERR"));
        // Replaces the window for this case; the widgets below are created as its children, so the
        // window frees them.
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 400);
        m_sheet = new Sheet(m_window.get());
        m_sheet->setGeometry(0, 0, 800, 300);
        m_up = new QPushButton(m_window.get());
        m_down = new QPushButton(m_window.get());
        m_message = new ElasticPanel(m_window.get());
        m_editor = new SheetEditor({m_sheet, m_up, m_down, m_message}, settings(), m_window.get());
        m_sheet->setCols(ColCount);
        m_sheet->setFixedRows(1);
        m_sheet->setFixedCols(2);
        m_editor->applyColumnLimits();
        // Order, note and gift start empty and stock holds 5, values the tests below rely on.
        // Thirty rows also leave the sheet room to scroll.
        for (int i = 1; i <= 30; ++i)
            m_sheet->addItem(QStringLiteral("M%1\t品名%1\t\t\t5\t").arg(i));
        m_sheet->setEditable(true);
        m_window->show();
        // Mouse positions come from the laid-out cells, so the window must be on screen before a
        // test clicks.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    // A click on a quantity cell asks the keypad with that column's prompt and writes the
    // number as plain text; other cells open no keypad.
    void clickOpensTheKeypadOfItsColumn_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("prompt");
        // The int casts match the declared column type, which Qt Test checks for each value.
        QTest::newRow("order") << int(ColOrder) << QStringLiteral("輸入訂貨數量");
        QTest::newRow("gift, not beside it") << int(ColGift) << QStringLiteral("輸入贈品數量");
        QTest::newRow("note") << int(ColNote) << QString();
        QTest::newRow("blocked") << int(ColStock) << QString();
        QTest::newRow("fixed") << int(ColName) << QString();
    }
    void clickOpensTheKeypadOfItsColumn()
    {
        QFETCH(int, col);
        QFETCH(QString, prompt);
        ScriptedUi ui;
        // The answer is queued even for rows that expect no keypad. The leading zeros and trailing
        // zero show that 007.50 is stored as 7.5.
        ui.keypadAnswers = {QStringLiteral("007.50")};
        const QString before = m_sheet->textMatrix(2, col);
        clickCell(2, col);
        if (prompt.isEmpty()) {
            QVERIFY(ui.keypadHeads.isEmpty());
            QCOMPARE(m_sheet->textMatrix(2, col), before);
        } else {
            QCOMPARE(ui.keypadHeads, QStringList{prompt});
            QCOMPARE(m_sheet->textMatrix(2, col), QStringLiteral("7.5"));
        }
    }

    // Typed entries: numbers in the quantity columns only, the note held to its length, the
    // blocked column refusing its editor.
    void typedEntries_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");    // the cell afterwards
        QTest::addColumn<QString>("message");   // the status line afterwards
        QTest::newRow("order number") << int(ColOrder) << QStringLiteral("12.5") << QStringLiteral("12.5") << QString();
        QTest::newRow("gift not a number") << int(ColGift) << QStringLiteral("1x") << QString()
                                           << QStringLiteral("請輸入正確數字..");
        // Fifteen integer digits, one over the limit of 14, so the cell stays empty.
        QTest::newRow("order too long") << int(ColOrder) << QStringLiteral("123456789012345") << QString()
                                        << QStringLiteral("數字太大: 最多14位整數, 共15位數字..");
        QTest::newRow("note takes text") << int(ColNote) << QStringLiteral("1x") << QStringLiteral("1x") << QString();
        // Of 26 letters the first 20 are kept, and the entry is still taken without a message.
        QTest::newRow("note held to 20") << int(ColNote) << QStringLiteral("abcdefghijklmnopqrstuvwxyz")
                                         << QStringLiteral("abcdefghijklmnopqrst") << QString();
    }
    void typedEntries()
    {
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        ScriptedUi ui;
        const bool taken = typeInto(3, col, typed);
        // An expected message means the entry must be refused, so an empty one means it must be
        // taken.
        QCOMPARE(taken, message.isEmpty());
        QCOMPARE(m_sheet->textMatrix(3, col), stored);
        QCOMPARE(m_message->caption(), message);
    }

    void blockedColumnRefusesItsEditor()
    {
        ScriptedUi ui;
        QVERIFY(!typeInto(4, ColStock, QStringLiteral("9")));
        // Tells a column whose editor never opened from one whose entry was merely refused, since
        // typeInto() returns false for both.
        QVERIFY(!m_sheet->isEditing());
        QCOMPARE(m_sheet->textMatrix(4, ColStock), QStringLiteral("5"));
        QCOMPARE(m_message->caption(), QStringLiteral("無法修改本欄位"));
    }

    void scrollButtonsMoveTheViewARow()
    {
        ScriptedUi ui;
        QCOMPARE(m_sheet->topRow(), 1);
        // Already at the first data row, so the view must stay at 1. Two steps down then give 3,
        // and one up gives 2.
        m_up->click();
        QCOMPARE(m_sheet->topRow(), 1);
        m_down->click();
        m_down->click();
        QCOMPARE(m_sheet->topRow(), 3);
        m_up->click();
        QCOMPARE(m_sheet->topRow(), 2);
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file
// rather than a header.
QTEST_MAIN(TestSheetEditor)
#include "tst_sheeteditor.moc"
