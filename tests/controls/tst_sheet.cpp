/*
 * Exercises a spreadsheet-like table view through its own calls, through its Qt model, and through
 * real mouse and key events. The sheet counts its fixed header as row 0, while the model starts
 * below the fixed rows, so with one header row sheet row 5 is model row 4; columns are numbered
 * alike in both. A fixture supplies a small filled sheet on screen for the tests that need
 * geometry or focus. The editing tests connect handlers that answer through a pointer, which is
 * how the owner of a sheet refuses an edit or changes a key.
 */
#include "controls/sheet.h"
#include "platform/codepage.h"
#include "platform/zhqerror.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatString_data();
    void formatString();
    void addItem_data();
    void addItem();
    void findRow_data();
    void findRow();
    void shape();
    void alignmentAndFit();
    void cursorAndTopRow();
    void zoomKeepsTwipsAndScalesPixels();
    void clickSelectsBodyCellsOnly();
    void beforeEditRefuses();
    void validateEditKeepsEditorOpen();
    void enterTurnedIntoTabByOwner();

private:
    QTemporaryDir m_dir;
};

namespace {
// A shown 4-column sheet, header "A|B|C|D", one fixed column, rows of "r<row>c<col>".
struct Fixture
{
    Sheet sheet;
    explicit Fixture(int bodyRows = 3)
    {
        // The header string sets the number of columns, so it has to come before the rows are
        // added: cells beyond the columns are dropped.
        sheet.setFormatString(QStringLiteral("A|B|C|D"));
        sheet.setFixedCols(1);
        for (int r = 1; r <= bodyRows; ++r)
            sheet.addItem(QStringLiteral("r%1c0\tr%1c1\tr%1c2\tr%1c3").arg(r));
        sheet.resize(400, 200);
        // Clicks, focus and scrolling need a laid out window, so the constructor waits until the
        // sheet is on screen.
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    }
    // Turns a sheet row into a model row by taking off the header, then gives the middle of the
    // cell in viewport coordinates, which is what a click on viewport() expects. It holds only
    // while the sheet has one fixed row.
    QPoint cellCentre(int row, int col) const
    {
        return sheet.visualRect(sheet.model()->index(row - 1, col)).center();
    }
};
}

void TestSheet::initTestCase()
{
    QVERIFY(m_dir.isValid());
    CodePage::setLegacy(QStringLiteral("Big5"));
}

void TestSheet::formatString_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("heads");
    // Lists the column numbers that carry "^"; the mark itself must not show up in the header
    // text.
    QTest::addColumn<QList<int>>("centred");

    QTest::newRow("plain") << "物料編號|物料名稱|單位" << QStringList{"物料編號", "物料名稱", "單位"} << QList<int>{};
    QTest::newRow("centred") << "^週日|^週一|週二" << QStringList{"週日", "週一", "週二"} << QList<int>{0, 1};
    QTest::newRow("one column") << "^X" << QStringList{"X"} << QList<int>{0};
    QTest::newRow("empty head") << "A||C" << QStringList{"A", "", "C"} << QList<int>{};
}

void TestSheet::formatString()
{
    QFETCH(QString, format);
    QFETCH(QStringList, heads);
    QFETCH(QList<int>, centred);

    Sheet sheet;
    // Starting from nine columns proves that the header string also reduces the count, down to the
    // number of its parts.
    sheet.setCols(9);
    sheet.setFormatString(format);
    QCOMPARE(sheet.cols(), heads.size());
    for (int c = 0; c < heads.size(); ++c) {
        QCOMPARE(sheet.textMatrix(0, c), heads[c]);
        // The header text can be read as row 0 of the sheet and as the model's header data, and
        // the two must agree.
        QCOMPARE(sheet.model()->headerData(c, Qt::Horizontal).toString(), heads[c]);
        const Sheet::Align want = centred.contains(c) ? Sheet::Align::Centre : Sheet::Align::Left;
        QCOMPARE(sheet.cellAlignment(0, c), want);
    }
    // "^" centres the whole column, data cells too.
    sheet.addItem(QStringLiteral("x"));
    for (int c : centred)
        QCOMPARE(sheet.cellAlignment(1, c), Sheet::Align::Centre);
}

void TestSheet::addItem_data()
{
    QTest::addColumn<QString>("rowText");
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("exact") << "1\t2\t3" << QStringList{"1", "2", "3"};
    // The trailing tab opens an empty fourth cell, which is dropped like other surplus cells and
    // must not add a column.
    QTest::newRow("trailing tab") << "1\t2\t3\t" << QStringList{"1", "2", "3"};
    QTest::newRow("surplus dropped") << "1\t2\t3\t4\t5" << QStringList{"1", "2", "3"};
    QTest::newRow("missing left empty") << "1" << QStringList{"1", "", ""};
    QTest::newRow("empty values kept") << "\t\t麵粉" << QStringList{"", "", "麵粉"};
    QTest::newRow("empty text") << "" << QStringList{"", "", ""};
}

void TestSheet::addItem()
{
    QFETCH(QString, rowText);
    QFETCH(QStringList, cells);

    Sheet sheet;
    sheet.setFormatString(QStringLiteral("A|B|C"));
    sheet.addItem(rowText);
    // The count is 2 because the header is included; the added row is row 1.
    QCOMPARE(sheet.rows(), 2);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(sheet.textMatrix(1, c), cells[c]);
}

void TestSheet::findRow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("expected");

    QTest::newRow("first of two") << "糖" << 1 << 1 << 2;
    // The start row is part of the search. From row 3 the search passes "糖漿", which only begins
    // with the text, and stops at row 4.
    QTest::newRow("from after the first") << "糖" << 3 << 1 << 4;
    QTest::newRow("absent") << "鹽" << 1 << 1 << -1;
    QTest::newRow("whole cell only") << "糖漿" << 1 << 1 << 3;
    QTest::newRow("case counts") << "abc" << 1 << 1 << -1;
    QTest::newRow("other column") << "糖" << 1 << 0 << -1;
    QTest::newRow("column out of range") << "糖" << 1 << 7 << -1;
}

void TestSheet::findRow()
{
    QFETCH(QString, text);
    QFETCH(int, startRow);
    QFETCH(int, col);
    QFETCH(int, expected);

    Sheet sheet;
    sheet.setFormatString(QStringLiteral("no|name"));
    sheet.addItem(QStringLiteral("1\tABC"));
    sheet.addItem(QStringLiteral("2\t糖"));
    sheet.addItem(QStringLiteral("3\t糖漿"));
    sheet.addItem(QStringLiteral("4\t糖"));
    QCOMPARE(sheet.findRow(text, startRow, col), expected);
}

void TestSheet::shape()
{
    Sheet sheet;
    sheet.setCols(9);
    sheet.setRows(1);
    sheet.setFixedRows(1);
    sheet.setFixedCols(3);
    sheet.setFormatString(QStringLiteral("a|b|c|d|e|f|g|h|i"));
    // Five values are given for nine columns, so the last four cells of each row stay empty.
    for (int i = 0; i < 5; ++i)
        sheet.addItem(QStringLiteral("x\ty\tz\t1\t2"));
    // The block is given as row and column of one corner, then of the other: rows 1 to 5 of column
    // 3.
    sheet.setCellBackColor(1, 3, 5, 3, Qt::red);

    // Back to the fixed rows: the body is empty, the header stays.
    sheet.setRows(sheet.fixedRows());
    QCOMPARE(sheet.rows(), 1);
    QCOMPARE(sheet.model()->rowCount(), 0);
    QCOMPARE(sheet.textMatrix(0, 8), QStringLiteral("i"));
    // New rows come back empty and without the colours of the rows that went.
    sheet.setRows(3);
    QCOMPARE(sheet.textMatrix(1, 3), QString());
    QVERIFY(sheet.cellBackColor(1, 3) != QColor(Qt::red));

    // Sheet-wide colour paints body cells, not fixed ones.
    sheet.setBackColor(QColor(255, 255, 128));
    QCOMPARE(sheet.cellBackColor(2, 4), QColor(255, 255, 128));
    QVERIFY(sheet.cellBackColor(2, 1) != QColor(255, 255, 128));
    // Model row 1 is sheet row 2. Column 1 is among the three fixed columns, so its cells must not
    // offer editing.
    QVERIFY(!(sheet.model()->flags(sheet.model()->index(1, 1)) & Qt::ItemIsEditable));

    // Header made an ordinary row and fixed again, as the CSV copy does.
    sheet.setFixedRows(0);
    QCOMPARE(sheet.model()->rowCount(), 3);
    QCOMPARE(sheet.textMatrix(0, 0), QStringLiteral("a"));
    sheet.setFixedRows(1);
    QCOMPARE(sheet.model()->rowCount(), 2);

    // No rows at all takes the fixed rows with it.
    sheet.setRows(0);
    QCOMPARE(sheet.fixedRows(), 0);
    // The three fixed columns cannot outnumber the columns there are, so they are cut to two.
    sheet.setCols(2);
    QCOMPARE(sheet.fixedCols(), 2);

    sheet.setTag(QStringLiteral("2004/05"));
    QCOMPARE(sheet.tag().toString(), QStringLiteral("2004/05"));
    sheet.setColWidthTwips(0, 1440);
    // The width is kept on screen in whole pixels, and at 96 dpi a pixel is 15 twips, so that much
    // rounding is allowed.
    QVERIFY(qAbs(sheet.colWidthTwips(0) - 1440) <= 15);
}

void TestSheet::alignmentAndFit()
{
    Fixture f;
    Sheet &s = f.sheet;
    // A column's data cells and its header cell are aligned apart.
    s.setColAlignment(2, Sheet::Align::Right);
    QCOMPARE(s.cellAlignment(1, 2), Sheet::Align::Right);
    QCOMPARE(s.cellAlignment(0, 2), Sheet::Align::Left);
    s.setFixedAlignment(2, Sheet::Align::Centre);
    QCOMPARE(s.cellAlignment(0, 2), Sheet::Align::Centre);
    QCOMPARE(s.cellAlignment(3, 2), Sheet::Align::Right);

    // A block given in either order overrides its cells only.
    s.setCellAlignment(2, 3, 1, 1, Sheet::Align::Centre);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c)
            QCOMPARE(s.cellAlignment(r, c), Sheet::Align::Centre);
    QCOMPARE(s.cellAlignment(3, 2), Sheet::Align::Right);
    QCOMPARE(s.cellAlignment(3, 1), Sheet::Align::Left);
    // What the view draws: always vertically centred.
    const auto drawn = s.model()->data(s.model()->index(2, 2), Qt::TextAlignmentRole).value<Qt::Alignment>();
    QCOMPARE(drawn, Qt::AlignRight | Qt::AlignVCenter);

    // Fitting widens a column to its longest text and leaves the others alone.
    s.setColWidthTwips(1, 720);
    s.setColWidthTwips(2, 720);
    s.setTextMatrix(2, 1, QStringLiteral("一段相當長的物料名稱文字"));
    s.autoSize(1, 1);
    QVERIFY(s.columnWidth(1) >= s.fontMetrics().horizontalAdvance(s.textMatrix(2, 1)));
    QVERIFY(qAbs(s.colWidthTwips(2) - 720) <= 15);
}

void TestSheet::cursorAndTopRow()
{
    // Forty rows cannot fit in a window 200 pixels high, which makes scrolling possible.
    Fixture f(40);
    f.sheet.setCurrentCell(5, 2);
    QCOMPARE(f.sheet.row(), 5);
    QCOMPARE(f.sheet.col(), 2);
    QCOMPARE(f.sheet.text(), QStringLiteral("r5c2"));
    QVERIFY(f.sheet.selectionModel()->isSelected(f.sheet.model()->index(4, 2)));
    f.sheet.setText(QStringLiteral("新"));
    QCOMPARE(f.sheet.textMatrix(5, 2), QStringLiteral("新"));

    QCOMPARE(f.sheet.topRow(), 1);
    f.sheet.setTopRow(10);
    QCOMPARE(f.sheet.topRow(), 10);
    // The view stays within the sheet at its edges, and the cursor does not move.
    f.sheet.setTopRow(0);
    QCOMPARE(f.sheet.topRow(), 1);
    f.sheet.setTopRow(1000);
    // The highest row number is 40, since the header is one of the 41 rows. The exact top row
    // depends on how many rows fit in the view, so only a range is checked.
    QVERIFY(f.sheet.topRow() < 41 && f.sheet.topRow() > 10);
    QCOMPARE(f.sheet.row(), 5);
}

void TestSheet::zoomKeepsTwipsAndScalesPixels()
{
    Fixture f(4);
    // Pixels per twip on this screen: at 96 dpi it is 1/15, so 1800 twips are 120 pixels before
    // zooming.
    const double ppt = f.sheet.logicalDpiX() / 1440.0;
    const double pptY = f.sheet.logicalDpiY() / 1440.0;
    f.sheet.setColWidthTwips(1, 1800);
    f.sheet.setRowHeightTwips(2, 600);
    f.sheet.setColumnWidth(2, 50);   // as the user drags it

    for (const double zoom : {1.76, 2.5, 1.0}) {
        // The two axes get different factors so that mixing them up would show. The loop ends at
        // 1.0 to prove that nothing has drifted on the way back.
        f.sheet.setScale(zoom, zoom * 1.1);
        // The twips must be remembered, not worked out from pixels. At 96 dpi and zoom 1.76 the
        // column is 211.2, drawn as 211 pixels, and turning that back would give about 1798.
        QCOMPARE(f.sheet.colWidthTwips(1), 1800);
        QCOMPARE(f.sheet.columnWidth(1), qRound(1800 * ppt * zoom));
        QVERIFY(qAbs(f.sheet.columnWidth(2) - 50 * zoom) <= 1.0);
        QCOMPARE(f.sheet.rowHeightTwips(2), 600);
        // rowHeight() takes the model row, so 1 is the sheet's row 2, whose height was set above.
        QCOMPARE(f.sheet.rowHeight(1), qRound(600 * pptY * zoom * 1.1));
        // Other rows take the default height, tall enough for the font.
        const int rowPx = f.sheet.rowHeight(2);
        QVERIFY(rowPx >= qRound(Sheet::defaultRowTwips * pptY * zoom * 1.1));
        QVERIFY(rowPx > f.sheet.fontMetrics().height());
        QVERIFY(qAbs(f.sheet.widthTwips() - f.sheet.width() / (ppt * zoom)) <= 1);
    }
    // Rows added later take the zoomed default too.
    f.sheet.setScale(2.0, 2.0);
    f.sheet.addItem(QStringLiteral("x"));
    // The new row is model row 4; the row before it has the default height, so the two must be
    // equal.
    QCOMPARE(f.sheet.rowHeight(4), f.sheet.rowHeight(3));
    // A width set while zoomed reads back as set.
    f.sheet.setColWidthTwips(3, 777);
    // At 96 dpi and zoom 2 this is 103.6 pixels, drawn as 104, which would read back as 780 if the
    // given value were not kept.
    QCOMPARE(f.sheet.colWidthTwips(3), 777);
    f.sheet.setScale(0, 1);   // refused: nothing changes
    QCOMPARE(f.sheet.scaleX(), 2.0);
}

void TestSheet::clickSelectsBodyCellsOnly()
{
    Fixture f;
    QSignalSpy clicks(&f.sheet, &Sheet::click);
    // Puts the cursor in a known cell that none of the clicks below aim at.
    f.sheet.setCurrentCell(1, 1);

    QTest::mouseClick(f.sheet.viewport(), Qt::LeftButton, {}, f.cellCentre(2, 3));
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.last(), (QList<QVariant>{2, 3}));
    QCOMPARE(f.sheet.row(), 2);
    QCOMPARE(f.sheet.col(), 3);

    // A fixed column reports where the pointer was but keeps the cursor.
    QTest::mouseClick(f.sheet.viewport(), Qt::LeftButton, {}, f.cellCentre(3, 0));
    QCOMPARE(clicks.last(), (QList<QVariant>{3, 0}));
    QCOMPARE(f.sheet.mouseCol(), 0);
    QCOMPARE(f.sheet.row(), 2);
    QCOMPARE(f.sheet.col(), 3);

    // Below the last row there is no row under the pointer.
    QTest::mouseClick(f.sheet.viewport(), Qt::LeftButton, {}, QPoint(f.cellCentre(3, 2).x(), f.sheet.viewport()->height() - 3));
    QCOMPARE(clicks.last(), (QList<QVariant>{-1, -1}));
    QCOMPARE(f.sheet.mouseRow(), -1);
    QCOMPARE(f.sheet.row(), 2);
}

void TestSheet::beforeEditRefuses()
{
    Fixture f;
    f.sheet.setEditable(true);
    QList<QList<int>> asked;
    // The handler runs before the editor opens. It notes the cell it was asked about and refuses
    // column 3 through the pointer.
    connect(&f.sheet, &Sheet::beforeEdit, this, [&](int row, int col, bool *cancel) {
        asked.append({row, col});
        *cancel = col == 3;
    });

    f.sheet.setCurrentCell(1, 3);
    f.sheet.setFocus();
    // Typing on a cell normally opens its editor, so this shows that a refusal also throws the
    // typed key away.
    QTest::keyClicks(&f.sheet, QStringLiteral("7"));
    QVERIFY(!f.sheet.isEditing());
    QCOMPARE(f.sheet.textMatrix(1, 3), QStringLiteral("r1c3"));
    QCOMPARE(asked.last(), (QList<int>{1, 3}));

    f.sheet.setCurrentCell(1, 2);
    QTest::keyClick(&f.sheet, Qt::Key_F2);
    QVERIFY(f.sheet.isEditing());
    QCOMPARE(asked.last(), (QList<int>{1, 2}));
    // The open editor holds the keyboard focus, which is how the test gets hold of it.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    editor->insert(QStringLiteral("備註"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Closing may take a turn of the event loop, so the test waits instead of checking at once.
    QTRY_VERIFY(!f.sheet.isEditing());
    QCOMPARE(f.sheet.textMatrix(1, 2), QStringLiteral("備註"));

    // Not editable: no edit starts and nobody is asked.
    f.sheet.setEditable(false);
    const int before = int(asked.size());
    f.sheet.setCurrentCell(2, 2);
    QTest::keyClicks(&f.sheet, QStringLiteral("x"));
    QVERIFY(!f.sheet.isEditing());
    QCOMPARE(asked.size(), before);
}

void TestSheet::validateEditKeepsEditorOpen()
{
    Fixture f;
    f.sheet.setEditable(true);
    QStringList checked;
    QList<QList<int>> after;
    // The handler reads the text while the editor is still open, so the cell holds its old value
    // at that time. An empty text or a number is accepted and anything else is refused.
    connect(&f.sheet, &Sheet::validateEdit, this, [&](int, int, bool *cancel) {
        const QString t = f.sheet.editText().trimmed();
        checked.append(t);
        bool ok = false;
        t.toDouble(&ok);
        *cancel = !t.isEmpty() && !ok;
    });
    connect(&f.sheet, &Sheet::afterEdit, this, [&](int row, int col) { after.append({row, col}); });

    f.sheet.setCurrentCell(2, 3);
    f.sheet.setFocus();
    // The first key both opens the editor and becomes its first letter, so with "bc" typed after
    // it the text is "abc".
    QTest::keyClicks(&f.sheet, QStringLiteral("a"));
    QVERIFY(f.sheet.isEditing());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("bc"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(checked.size(), 1);
    QCOMPARE(checked.last(), QStringLiteral("abc"));
    // Refused: the editor stays open with the text, the cell keeps its value.
    QVERIFY(f.sheet.isEditing());
    QCOMPARE(f.sheet.editText(), QStringLiteral("abc"));
    QCOMPARE(f.sheet.textMatrix(2, 3), QStringLiteral("r2c3"));
    QVERIFY(after.isEmpty());

    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral(" 12 "));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!f.sheet.isEditing());
    // The blanks are trimmed only for the check; the cell takes the text as typed.
    QCOMPARE(f.sheet.textMatrix(2, 3), QStringLiteral(" 12 "));
    QCOMPARE(after, (QList<QList<int>>{{2, 3}}));

    // Esc leaves the cell as it was without a check.
    f.sheet.setCurrentCell(3, 3);
    QTest::keyClicks(&f.sheet, QStringLiteral("9"));
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!f.sheet.isEditing());
    QCOMPARE(f.sheet.textMatrix(3, 3), QStringLiteral("r3c3"));
    // The two checks are those for "abc" and "12"; Esc must not add a third.
    QCOMPARE(checked.size(), 2);
}

void TestSheet::enterTurnedIntoTabByOwner()
{
    Fixture f;
    f.sheet.setEditable(true);
    // The handler may rewrite the key through the pointer. Turning 13, the carriage return, into
    // 9, the tab, makes Enter move the cursor to the next cell.
    connect(&f.sheet, &Sheet::keyPress, this, [](int *keyAscii) {
        if (*keyAscii == 13)
            *keyAscii = 9;
    });
    f.sheet.setFocus();
    f.sheet.setCurrentCell(1, 2);
    QTest::keyClick(&f.sheet, Qt::Key_Return);
    QCOMPARE(f.sheet.col(), 3);
    // At the end of a row the cursor goes to the first body column of the next row.
    QTest::keyClick(&f.sheet, Qt::Key_Enter);
    QCOMPARE(f.sheet.row(), 2);
    // Column 0 is fixed, so the next row is entered at column 1.
    QCOMPARE(f.sheet.col(), 1);
    // Tab itself does the same.
    QTest::keyClick(&f.sheet, Qt::Key_Tab);
    QCOMPARE(f.sheet.col(), 2);
    // Enter that ends a typed entry also moves on.
    QTest::keyClicks(&f.sheet, QStringLiteral("5"));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // One key press does two things here: it stores "5" in row 2, column 2, and then moves the
    // cursor to column 3. The move may follow later, so the test waits for it.
    QTRY_COMPARE(f.sheet.col(), 3);
    QCOMPARE(f.sheet.textMatrix(2, 2), QStringLiteral("5"));
    // The last cell stays where it is.
    f.sheet.setCurrentCell(3, 3);
    QTest::keyClick(&f.sheet, Qt::Key_Return);
    QCOMPARE(f.sheet.row(), 3);
    QCOMPARE(f.sheet.col(), 3);
}

QTEST_MAIN(TestSheet)
#include "tst_sheet.moc"
