/*
 * Lays out small documents with the print class and checks the result at three depths: the list of
 * placed items, the pixels of a rendered page, and the text read back from a PDF by an outside
 * tool. Positions and sizes are in twips, 1440 to the inch, until a page is rendered. Most tests
 * follow one order: start the document, add paragraphs or tables, end it, then look at its pages,
 * which count from 1. Tables are described by strings in which "#" parts the cells and ";" ends a
 * row. A shared helper builds the long report that the page break, overlay, preview, dialog and
 * PDF tests need.
 */
#include <QAbstractPrintDialog>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "controls/fonts.h"
#include "controls/printdoc.h"
#include "platform/zhqerror.h"
#include "support/drawntext.h"

namespace {
// Seven column widths in twips, 9200 in all. The mark before a width sets the alignment of its
// column: "<" is left and ">" is right.
const QString kFormat = QStringLiteral("<1500#<2400#>800#>800#>800#>800#<2100;");
const QString kHeading = QStringLiteral("編號#  品 名#入庫#轉入#轉出#損耗#  備註說明;");
// Colours are handed over with red in the lowest byte, so 0x0000FFFF is full red and full green,
// which is yellow. The placed items hold the usual order, where the same colour reads 0xFFFF00.
constexpr int kYellow = 0x0000FFFF;

// Drops shading and other non-text items and keeps the order of placement. The pointers lead into
// the vector passed in, so the list is good only while that vector lives and does not change.
QList<const PrintDocItem *> texts(const std::vector<PrintDocItem> &items)
{
    QList<const PrintDocItem *> out;
    for (const PrintDocItem &item : items)
        if (item.kind == PrintDocItem::Text)
            out.append(&item);
    return out;
}

QString pdfText(const QString &pdf, int page)
{
    QProcess p;
    // Giving the same number for the first and last page limits the output to one page; "-layout"
    // keeps the columns side by side, and the final "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    // A failure comes back as a marker text instead of an error. Tests use it to show that a page
    // does not exist, after reading the pages before it, because a tool that will not start gives
    // the same marker.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The movement-list pattern: heading printed as a yellow body row, rows appended one by one.
void buildReport(PrintDoc &doc, int rows)
{
    doc.StartDoc();
    // Moving the print position 200 twips down leaves a gap of one 10 point line height above the
    // date.
    doc.setCurrentY(doc.CurrentY() + 200);
    doc.Paragraph(QStringLiteral("  異動日期: 2024/03/05"));
    doc.setTextAlign(PrintDoc::AlignCenter);
    doc.AddTable(kFormat, QString(), kHeading, PrintDoc::NoShade, kYellow);
    // Each row is a call of its own with the append flag set. The heading travels with the row so
    // that it can be printed again if the row opens a new page; it does not appear between rows.
    // For i = 3 the row reads "M3#牛肉麵3#3#0#0#1.5#備註;", since arg() fills all the "%1" places. With
    // rows = 0 only the yellow heading row is printed.
    for (int i = 1; i <= rows; ++i)
        doc.AddTable(kFormat, kHeading, QStringLiteral("M%1#牛肉麵%1#%1#0#0#1.5#備註;").arg(i), kYellow,
                     PrintDoc::NoShade, true);
    doc.EndDoc();
}
}

class TstPrintDoc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tableCells_data();
    void tableCells();
    void cellsKeepAllTheirText_data();
    void cellsKeepAllTheirText();
    void cellWrapsOnlyWhenMeasuredWider_data();
    void cellWrapsOnlyWhenMeasuredWider();
    void wideCharactersStayWithinTheirEm();
    void badInput_data();
    void badInput();
    void continuedTableRepeatsHeading_data();
    void continuedTableRepeatsHeading();
    void paragraphs();
    void overlaysLandOnTheirPage();
    void pageCountAndPageShown();
    void renderUsesDeviceDpi();
    void pdfReadsBackChinese();
    void pdfToUnwritablePathFails();
    void printerDialogOffersRangeAndPageShown();
    void chosenPagesArePrinted_data();
    void chosenPagesArePrinted();

private:
    // Holds the PDFs the tests write; the folder and its contents go when the test object is
    // destroyed.
    QTemporaryDir m_tmp;
};

void TstPrintDoc::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // The substitutes have to be in place before the first layout, because wrapping and shrinking
    // depend on the measured width of the face in use.
    InstallFontSubstitutes();
}

void TstPrintDoc::tableCells_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("body");
    // Each expected cell: text|column|row|L, R or C.
    QTest::addColumn<QStringList>("cells");

    // Rows are counted with the heading as row 0 when there is one. Here "3.5|1|2|R" is the second
    // column of the second body row, right aligned. In the cases with an empty heading the first
    // body row is row 0.
    QTest::newRow("marks, heading and body") << "<1500#>800;" << "編號#數量;" << "A1#12;B2#3.5;"
        << QStringList{"編號|0|0|L", "數量|1|0|R", "A1|0|1|L", "12|1|1|R", "B2|0|2|L", "3.5|1|2|R"};
    QTest::newRow("no mark is left, centre mark") << "2000#^700;" << "" << "x#y;"
        << QStringList{"x|0|0|L", "y|1|0|C"};
    QTest::newRow("leading blanks kept") << "<2400;" << "  品 名;" << "  牛 肉;"
        << QStringList{"  品 名|0|0|L", "  牛 肉|0|1|L"};
    // The blank cell yields no item at all, but still takes up its column: "c" has to appear in
    // column 2, not in column 1.
    QTest::newRow("empty cell prints nothing") << "<1000#<1000#>1000;" << "" << "a##c;"
        << QStringList{"a|0|0|L", "c|2|0|R"};
    QTest::newRow("short row, missing cells blank") << "<1000#<1000#<1000;" << "" << "a;"
        << QStringList{"a|0|0|L"};
    QTest::newRow("cells beyond the columns dropped") << "<1000#<1000;" << "" << "a#b#c;"
        << QStringList{"a|0|0|L", "b|1|0|L"};
    QTest::newRow("last row without row end") << "<1000#>1000;" << "" << "a#1;b#2"
        << QStringList{"a|0|0|L", "1|1|0|R", "b|0|1|L", "2|1|1|R"};
}

void TstPrintDoc::tableCells()
{
    QFETCH(QString, format);
    QFETCH(QString, heading);
    QFETCH(QString, body);
    QFETCH(QStringList, cells);

    PrintDoc doc;
    doc.StartDoc();
    doc.AddTable(format, heading, body);
    doc.EndDoc();

    QList<int> widths;
    // The closing ";" is cut off first, and a leading mark is skipped if the entry does not start
    // with a digit: "<1500#>800;" gives 1500 and 800.
    for (const QString &entry : format.chopped(format.endsWith(';') ? 1 : 0).split('#'))
        widths.append(entry.mid(entry.front().isDigit() ? 0 : 1).toInt());
    const auto items = texts(doc.PageItems(1));
    // Items are matched to the expected cells by position, so this also fixes the order of
    // placement: row by row, and from left to right within a row.
    QCOMPARE(items.size(), cells.size());
    QList<qreal> rowTops;
    for (int i = 0; i < cells.size(); ++i) {
        const QStringList want = cells[i].split('|');
        const PrintDocItem &item = *items[i];
        QCOMPARE(item.text, want[0]);
        const int col = want[1].toInt();
        qreal colLeft = doc.MarginLeft();
        // A column starts at the left margin plus the widths before it. With widths 1500 and 800,
        // a text of column 1 must lie between 1500 and 2300 twips from the margin.
        for (int c = 0; c < col; ++c)
            colLeft += widths[c];
        QVERIFY2(item.rect.left() >= colLeft && item.rect.right() <= colLeft + widths[col],
                 qPrintable(QStringLiteral("%1 lies outside its column").arg(item.text)));
        const int align = item.flags & Qt::AlignHorizontal_Mask;
        QCOMPARE(align, want[3] == "R" ? int(Qt::AlignRight) : want[3] == "C" ? int(Qt::AlignHCenter) : int(Qt::AlignLeft));
        const int row = want[2].toInt();
        // The first cell met in a new row sets the top for that row, and the other cells of the
        // row must match it exactly. This works because the expected cells are listed in row
        // order.
        if (row == rowTops.size())
            rowTops.append(item.rect.top());
        QCOMPARE(item.rect.top(), rowTops[row]);
    }
    for (int r = 1; r < rowTops.size(); ++r)
        QVERIFY(rowTops[r] > rowTops[r - 1]);
}

void TstPrintDoc::cellsKeepAllTheirText_data()
{
    QTest::addColumn<int>("column");   // of "<1500#<2400#>800#<2100;"
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");    // drawn lines; 0: more than one
    QTest::addColumn<bool>("smaller"); // drawn in a smaller font
    QTest::newRow("quantity of seven digits") << 2 << "1234567.5" << 1 << true;
    QTest::newRow("quantity of five digits") << 2 << "12345.25" << 1 << true;
    QTest::newRow("negative quantity") << 2 << "-1234567.25" << 1 << true;
    QTest::newRow("quantity that fits") << 2 << "1200" << 1 << false;
    QTest::newRow("fifteen digits: smallest, then wrapped") << 2 << "12345678901234.5" << 0 << true;
    // Letters mixed into a number make it plain text, so it wraps at full size. The next case has
    // as many characters in the same column, but all digits, and is shrunk to stay on one line.
    QTest::newRow("material number of 20 characters") << 0 << "ABCDEFGHIJKLMNOPQRST" << 0 << false;
    QTest::newRow("material number of 20 digits") << 0 << "12345678901234567890" << 1 << true;
    QTest::newRow("long Chinese name") << 1 << "特級澳洲穀飼沙朗牛排切片冷凍真空包裝特大號" << 0 << false;
    QTest::newRow("long English note") << 3 << "Keep frozen below minus eighteen degrees, thaw overnight" << 0
                                       << false;
    QTest::newRow("note of two lines") << 3 << "第一行\n第二行" << 2 << false;
}

// What a cell holds is drawn, all of it, inside the cell: over as many lines as it needs, a
// number rather smaller than broken. Measured on the drawing, at two printer resolutions.
void TstPrintDoc::cellsKeepAllTheirText()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(bool, smaller);

    QStringList cells{"A1", "短", "1", "x"};
    // Only one cell of the first row is replaced. Row A2 is kept short and serves as the lower
    // bound when the lines of the tested cell are collected. For column 2 and "1200" the body
    // becomes "A1#短#1200#x;A2#短#1#x;".
    cells[column] = text;
    PrintDoc doc;
    doc.StartDoc();
    doc.AddTable("<1500#<2400#>800#<2100;", "編號#品名#入庫#備註;", cells.join('#') + ";A2#短#1#x;");
    doc.EndDoc();

    // At 1440 dpi one twip is one pixel. At 1200 dpi it is 5/6 of a pixel, so a text that just
    // fits in the layout could grow past its cell through rounding.
    for (int dpi : {1440, 1200}) {
        const QStringList misfits = TextsOutsideTheirCells(doc, 1, dpi);
        QVERIFY2(misfits.isEmpty(), qPrintable(QStringLiteral("%1 dpi: ").arg(dpi) + misfits.join("; ")));
    }

    const qreal widths[] = {1500, 2400, 800, 2100};
    qreal left = doc.MarginLeft();
    for (int c = 0; c < column; ++c)
        left += widths[c];
    qreal headingTop = -1, a2Top = -1;
    for (const PrintDocItem *item : texts(doc.PageItems(1))) {
        if (item->text == "編號")
            headingTop = item->rect.top();
        if (item->text == "A2")
            a2Top = item->rect.top();
    }
    QVERIFY(headingTop >= 0 && a2Top > headingTop);
    // Row A1's cell, line by line: between the heading row and row A2, inside its column.
    QList<const PrintDocItem *> drawn;
    // An item belongs to the cell if it lies within the column and between the two rows. The
    // heading of the same column is kept out by its top, which equals headingTop. For column 2 the
    // range runs from 3900 to 4700 twips from the margin.
    for (const PrintDocItem *item : texts(doc.PageItems(1)))
        if (item->rect.left() >= left && item->rect.right() <= left + widths[column] && item->rect.top() > headingTop
            && item->rect.bottom() <= a2Top)
            drawn.append(item);
    QString joined;
    for (const PrintDocItem *item : drawn)
        joined += item->text;
    // Each drawn line is an item of its own. Blanks are ignored on both sides because a wrap may
    // drop the one it breaks at, and the line feed in the text turns into a new item.
    QCOMPARE(joined.remove(' '), QString(text).remove(' ').remove('\n'));
    if (lines > 0)
        QCOMPARE(drawn.size(), qsizetype(lines));
    else
        QVERIFY2(drawn.size() > 1, qPrintable(QString::number(drawn.size())));
    const int bodyPixels = 200;   // 10 points in twips
    QCOMPARE(doc.ItemFont(drawn.front()->font).pixelSize() < bodyPixels, smaller);
    QVERIFY(doc.ItemFont(drawn.front()->font).pixelSize() >= 120);   // never below 6 points
    // A word break is used where there is one: no English word is cut.
    if (text.startsWith("Keep"))
        for (const PrintDocItem *item : drawn)
            QVERIFY2(text.split(' ').contains(item->text.split(' ').last()), qPrintable(item->text));
}

void TstPrintDoc::cellWrapsOnlyWhenMeasuredWider_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("text");
    // Nine texts with three faces give 27 cases. They mix scripts whose characters differ in
    // width, marks that combine with the character before them, and a character that takes two
    // UTF-16 units, so a width guessed from the number of units would be wrong.
    const QList<std::pair<const char *, QString>> texts{
        {"Latin capitals", "WWWWWWMMMM"},
        {"material number", "A00001"},
        {"quantity", "12345.25"},
        {"Chinese", "特級澳洲穀飼沙朗"},
        {"Chinese with digits", "牛肉麵12號"},
        {"full-width forms", "ＡＢＣ１２３、。"},
        {"tone marks", "好〮好〯好〮"},
        {"symbols outside CJK", "①②③€—…"},
        {"character beyond the BMP", "𠀀好"},
    };
    // The Chinese faces, and a Latin face whose Chinese comes from the face behind it.
    for (const char *face : {"標楷體", "細明體", "Arial"})
        for (const auto &[what, text] : texts)
            QTest::addRow("%s, %s", face, what) << QString::fromUtf8(face) << text;
}

// At the edge of its cell a text is decided by its measured width alone: a column exactly
// as wide keeps it on one line in the body font, a twip narrower wraps it (a number shrinks).
void TstPrintDoc::cellWrapsOnlyWhenMeasuredWider()
{
    QFETCH(QString, face);
    QFETCH(QString, text);
    // Lays out one cell in a column of the given width, which is written with six decimals because
    // measured widths are seldom whole twips. The document is returned on the heap because a
    // QObject cannot be copied, and the caller must keep it while it uses pointers to its items.
    const auto layout = [&](qreal columnWidth) {
        auto doc = std::make_unique<PrintDoc>();
        doc->setFontName(face);
        doc->StartDoc();
        doc->AddTable(QStringLiteral("<%1;").arg(QString::number(columnWidth, 'f', 6)), QString(), text + ';');
        doc->EndDoc();
        return doc;
    };
    // At 20000 twips none of the texts has a reason to wrap or shrink, so the item carries the
    // true body font, with which the natural width is then measured.
    const auto probe = layout(20000);
    const auto probeTexts = texts(probe->PageItems(1));
    QCOMPARE(probeTexts.size(), 1);
    const QFont body = probe->ItemFont(probeTexts.front()->font);
    // The cell's padding and slack: what a column gives up around its text.
    const qreal around = 2 * 60 + 10;
    const qreal natural = QFontMetricsF(body).horizontalAdvance(text);

    const auto fits = layout(natural + around);
    const auto fitsTexts = texts(fits->PageItems(1));
    QCOMPARE(fitsTexts.size(), 1);
    QCOMPARE(fitsTexts.front()->text, text);
    QCOMPARE(fits->ItemFont(fitsTexts.front()->font), body);

    // Wrapped, or a number printed smaller.
    const auto narrower = layout(natural + around - 1);
    const auto narrowerTexts = texts(narrower->PageItems(1));
    QVERIFY(!narrowerTexts.isEmpty());
    QVERIFY2(narrowerTexts.size() > 1 || narrower->ItemFont(narrowerTexts.front()->font).pixelSize() < body.pixelSize(),
             qPrintable(QString::number(narrowerTexts.size())));
}

// A cell of ideographs, CJK punctuation or full-width forms is taken to fit without being
// measured while an em and a sixteenth per character fits: no such character of the report
// faces, nor of the faces standing in for what they lack, is wider.
void TstPrintDoc::wideCharactersStayWithinTheirEm()
{
    // The range from 0x302A to 0x302F is left out because it holds tone marks, which combine with
    // another character and are not wide characters in their own right.
    const QList<std::pair<char16_t, char16_t>> ranges{
        {0x3000, 0x3029}, {0x3030, 0x303F}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0xFF01, 0xFF60}};
    for (const char *face : {"標楷體", "細明體", "Arial"}) {
        QFont font(QString::fromUtf8(face));
        font.setPixelSize(200);
        const QFontMetricsF metrics(font);
        qreal widest = 0;
        char16_t widestAt = 0;
        for (const auto &[from, to] : ranges)
            for (char32_t u = from; u <= to; ++u)
                if (const qreal w = metrics.horizontalAdvance(QString(QChar(char16_t(u)))); w > widest) {
                    widest = w;
                    widestAt = char16_t(u);
                }
        // With an em of 200 the limit is 212.5. On failure the message names the widest character
        // by its code and its width, which shows the face that breaks the assumption.
        QVERIFY2(widest <= 200 * 17.0 / 16, qPrintable(QStringLiteral("%1: U+%2 is %3 wide")
                                                            .arg(QString::fromUtf8(face))
                                                            .arg(int(widestAt), 4, 16, QChar(u'0'))
                                                            .arg(widest)));
    }
}

void TstPrintDoc::badInput_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("wantInMessage");
    // A format that cannot be read must be quoted in the message. The other two cases look for the
    // Chinese words for "format" and "not yet started".
    QTest::newRow("width not a number") << true << "<abc#>800;" << "<abc#>800;";
    QTest::newRow("empty format") << true << "" << "格式";
    QTest::newRow("no document") << false << "<800;" << "尚未開始";
}

void TstPrintDoc::badInput()
{
    QFETCH(bool, started);
    QFETCH(QString, format);
    QFETCH(QString, wantInMessage);

    PrintDoc doc;
    if (started) {
        doc.StartDoc();
        // Something is printed before the error so that the test can tell whether the failed call
        // disturbs it.
        doc.AddTable("<800;", "", "keep;");
    }
    try {
        doc.AddTable(format, "", "x;");
        QFAIL("no error raised");
    } catch (const ZhqError &e) {
        QVERIFY2(e.description().contains(wantInMessage), qPrintable(e.description()));
    }
    if (started) {
        // What was printed stays, and the document goes on.
        doc.AddTable("<800;", "", "after;");
        // The list must hold just these two texts, so the failed call has to raise its error
        // before it places the "x".
        QCOMPARE(doc.PageTexts(1), (QStringList{"keep", "after"}));
    }
}

void TstPrintDoc::continuedTableRepeatsHeading_data()
{
    QTest::addColumn<bool>("appendPattern");
    QTest::newRow("heading and body in one call") << false;
    QTest::newRow("heading row then appended rows") << true;
}

void TstPrintDoc::continuedTableRepeatsHeading()
{
    QFETCH(bool, appendPattern);
    const int rows = 120;
    PrintDoc doc;
    if (appendPattern) {
        buildReport(doc, rows);
    } else {
        QString body;
        for (int i = 1; i <= rows; ++i)
            body += QStringLiteral("M%1#牛肉麵%1#%1#0#0#1.5#備註;").arg(i);
        doc.StartDoc();
        doc.AddTable(kFormat, kHeading, body, kYellow);
        doc.EndDoc();
    }
    // Three pages or more guarantee a middle page, one that is both continued from the page before
    // and carried on to the next.
    QVERIFY(doc.PageCount() >= 3);

    const QStringList headingCells = kHeading.chopped(1).split('#');
    int next = 1;
    for (int page = 1; page <= doc.PageCount(); ++page) {
        QStringList t = doc.PageTexts(page);
        if (appendPattern && page == 1)
            t.removeFirst();  // the date line
        // Each page has to open with the seven heading cells, whether the heading was given as a
        // heading or printed as the first body row.
        QCOMPARE(t.mid(0, headingCells.size()), headingCells);
        // The heading row is shaded yellow on every page.
        bool yellow = false;
        for (const PrintDocItem &item : doc.PageItems(page))
            yellow = yellow || (item.kind == PrintDocItem::Fill && item.rgb == 0xFFFF00);
        QVERIFY(yellow);
        // The cells of a data row are all filled and short, so a row takes up seven items, and its
        // number stands at index 7, 14, 21 and so on. "next" runs on across the pages.
        for (int i = headingCells.size(); i < t.size(); i += 7)
            QCOMPARE(t[i], QStringLiteral("M%1").arg(next++));
        for (const PrintDocItem &item : doc.PageItems(page))
            QVERIFY2(item.rect.bottom() <= doc.PageHeight() - doc.MarginBottom(), "printed into the bottom margin");
    }
    // Ending at 121 proves that no row was lost or printed twice at a page break.
    QCOMPARE(next, rows + 1);
}

void TstPrintDoc::paragraphs()
{
    PrintDoc doc;
    doc.StartDoc();
    const qreal top = doc.CurrentY();
    doc.setTextAlign(PrintDoc::AlignRight);
    doc.Paragraph(QStringLiteral("右邊"));
    // A copy is taken, not a reference, because later paragraphs add to the same page and may move
    // its items in memory.
    const PrintDocItem first = doc.PageItems(1).back();
    QCOMPARE(first.flags & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    QCOMPARE(first.rect.right(), qreal(doc.PageWidth() - doc.MarginRight()));
    // A paragraph moves the print position down by its own height and puts it back at the left
    // margin, ready for the next one.
    QCOMPARE(doc.CurrentY(), top + first.rect.height());
    QCOMPARE(doc.CurrentX(), qreal(doc.MarginLeft()));

    // A long text wraps inside the margins; "\r\n" breaks a line.
    doc.setTextAlign(PrintDoc::AlignLeft);
    doc.Paragraph(QString(120, QChar(0x5165)));  // about two and a half lines
    const PrintDocItem wrapped = doc.PageItems(1).back();
    // Unlike a table cell, a wrapped paragraph stays a single item, so its lines can only be
    // judged by the height: more than twice one line means at least three.
    QVERIFY(wrapped.rect.height() > 2 * first.rect.height());
    QCOMPARE(wrapped.rect.width(), qreal(doc.PageWidth() - doc.MarginLeft() - doc.MarginRight()));

    // Text that no longer fits goes to a new page, at its top margin.
    doc.setCurrentY(doc.PageHeight() - doc.MarginBottom() - 10);
    doc.Paragraph(QStringLiteral("第二頁\r\n第二行"));
    QCOMPARE(doc.PageCount(), 2);
    QCOMPARE(doc.PageItems(2).front().rect.top(), qreal(doc.MarginTop()));
    QCOMPARE(doc.PageItems(2).front().text, QStringLiteral("第二頁\n第二行"));
    doc.EndDoc();

    PrintDoc idle;
    QVERIFY_THROWS_EXCEPTION(ZhqError, idle.Paragraph(QStringLiteral("x")));
}

void TstPrintDoc::overlaysLandOnTheirPage()
{
    PrintDoc doc;
    QSignalSpy ended(&doc, &PrintDoc::endDoc);
    // The signal comes when the body is finished, so PageCount() is final and "頁次:1/3" can name
    // the total. Each overlay is closed before the next one is opened.
    connect(&doc, &PrintDoc::endDoc, &doc, [&doc] {
        for (int page = 1; page <= doc.PageCount(); ++page) {
            doc.StartOverlay(page);
            doc.setCurrentY(doc.PageHeight() - 600);  // below the bottom margin: no page break
            doc.Paragraph(QStringLiteral("頁次:%1/%2").arg(page).arg(doc.PageCount()));
            doc.EndOverlay();
        }
    });
    buildReport(doc, 120);
    // Printing overlays inside the handler must not set off the signal again, or the handler would
    // run in a circle.
    QCOMPARE(ended.size(), 1);
    const int n = doc.PageCount();
    QVERIFY(n >= 3);
    for (int page = 1; page <= n; ++page) {
        QCOMPARE(texts(doc.OverlayItems(page)).size(), 1);
        QCOMPARE(texts(doc.OverlayItems(page)).front()->text, QStringLiteral("頁次:%1/%2").arg(page).arg(n));
        // All texts of the page but the last are searched, so the page number line may come only
        // at the end of a page's texts and not among the body.
        QVERIFY(!doc.PageTexts(page).mid(0, doc.PageTexts(page).size() - 1).join("").contains("頁次"));
    }
    // The lines were printed below the bottom margin, yet no page was added: an overlay does not
    // break pages.
    QCOMPARE(doc.PageCount(), n);

    // Overlays keep the print position of the document.
    doc.setCurrentY(1234);
    doc.StartOverlay(2);
    doc.Paragraph(QStringLiteral("x"));
    doc.EndOverlay();
    QCOMPARE(doc.CurrentY(), 1234.0);
    // Overlays take pages 1 to n; both neighbours of that range raise an error.
    QVERIFY_THROWS_EXCEPTION(ZhqError, doc.StartOverlay(0));
    QVERIFY_THROWS_EXCEPTION(ZhqError, doc.StartOverlay(n + 1));
}

void TstPrintDoc::pageCountAndPageShown()
{
    PrintDoc doc;
    QCOMPARE(doc.PageCount(), 0);
    QCOMPARE(doc.PreviewPage(), 1);
    buildReport(doc, 0);
    QCOMPARE(doc.PageCount(), 1);
    // The same object is used again. Starting a document drops the earlier one, which the last
    // lines of this test rely on when the count falls back to one page.
    buildReport(doc, 120);
    const int n = doc.PageCount();
    QSignalSpy shown(&doc, &PrintDoc::previewPageChanged);
    doc.setPreviewPage(2);
    QCOMPARE(doc.PreviewPage(), 2);
    doc.setPreviewPage(n + 5);
    QCOMPARE(doc.PreviewPage(), n);
    doc.setPreviewPage(0);
    QCOMPARE(doc.PreviewPage(), 1);
    // Three changes were reported: to 2, to n and to 1. Requests outside the document are brought
    // to the nearest page, so n + 5 becomes n and 0 becomes 1. The next call asks for the page
    // already shown and adds nothing.
    QCOMPARE(shown.size(), 3);
    doc.setPreviewPage(1);
    QCOMPARE(shown.size(), 3);
    // A shorter document keeps the page shown within its pages.
    doc.setPreviewPage(n);
    buildReport(doc, 0);
    QCOMPARE(doc.PreviewPage(), 1);
}

void TstPrintDoc::renderUsesDeviceDpi()
{
    PrintDoc doc;
    doc.StartDoc();
    doc.AddTable("<2880;", "", "x;", PrintDoc::NoShade, 0x000000FF);  // red, BGR
    QImage logo(10, 10, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    // The two corners span the square from 1 to 2 inches on both axes, although the lower right
    // one is given first.
    doc.DrawPicture(logo, 2880, 2880, 1440, 1440);  // corners in either order
    doc.EndDoc();
    const QRectF red = doc.PageItems(1)[1].rect;
    QCOMPARE(doc.PageItems(1)[1].kind, PrintDocItem::Fill);

    for (int dpi : {72, 150}) {
        // The image has the size of the whole page at this resolution, for example 2880 twips
        // become 144 pixels at 72 dpi. The dots per metre must be set before painting starts,
        // since RenderPage() has only the painter's device to learn the scale from.
        QImage page(doc.PageWidth() * dpi / 1440, doc.PageHeight() * dpi / 1440, QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        page.fill(Qt::white);
        QPainter p(&page);
        doc.RenderPage(p, 1);
        p.end();
        // The sample lies at four fifths of the width, away from the "x" at the left edge, so it
        // hits the shading and not the letter.
        const QPointF inRed = (red.topLeft() + QPointF(red.width() * 0.8, red.height() / 2)) * dpi / 1440;
        QCOMPARE(page.pixelColor(inRed.toPoint()), QColor(Qt::red));
        // 2160 twips is the middle of the picture, pixel 108 at 72 dpi. The next sample at 3000 is
        // pixel 150, just past the picture's edge at 144, so a wrong scale shows in one of the
        // two.
        QCOMPARE(page.pixelColor(QPoint(2160 * dpi / 1440, 2160 * dpi / 1440)), QColor(Qt::blue));
        QCOMPARE(page.pixelColor(QPoint(3000 * dpi / 1440, 3000 * dpi / 1440)), QColor(Qt::white));
    }
}

void TstPrintDoc::pdfReadsBackChinese()
{
    PrintDoc doc;
    buildReport(doc, 120);
    const QString pdf = m_tmp.filePath("report.pdf");
    doc.WritePdf(pdf, QStringLiteral("出入庫記錄表"));
    const int n = doc.PageCount();
    QVERIFY(n >= 3);

    const QString first = pdfText(pdf, 1);
    QVERIFY2(first.contains(QStringLiteral("異動日期: 2024/03/05")), qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("品 名")), qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("備註說明")), qPrintable(first));
    // The tool pads columns with a varying number of blanks, so the row is matched cell by cell
    // with any white space between them.
    QVERIFY2(first.contains(QRegularExpression(QStringLiteral("M1\\s+牛肉麵1\\s+1\\s+0\\s+0\\s+1\\.5\\s+備註"))),
             qPrintable(first));
    const QString last = pdfText(pdf, n);
    // This is a heading word; finding it on the last page shows that the repeated heading reached
    // the PDF as well.
    QVERIFY2(last.contains(QStringLiteral("損耗")), qPrintable(last));
    QVERIFY2(last.contains(QStringLiteral("牛肉麵120")), qPrintable(last));
    QVERIFY2(pdfText(pdf, n + 1).startsWith("<pdftotext failed"), "the PDF has more pages than the document");
}

void TstPrintDoc::pdfToUnwritablePathFails()
{
    PrintDoc doc;
    buildReport(doc, 1);
    // The folders do not exist, so the file cannot be opened. The error has to name the path, and
    // no file may be left behind.
    const QString pdf = m_tmp.filePath("no/such/folder/report.pdf");
    try {
        doc.WritePdf(pdf);
        QFAIL("no error raised");
    } catch (const ZhqError &e) {
        QVERIFY2(e.description().contains(pdf), qPrintable(e.description()));
    }
    QVERIFY(!QFile::exists(pdf));

    // A document that was never started has no pages, which is an error and not an empty PDF.
    PrintDoc empty;
    QVERIFY_THROWS_EXCEPTION(ZhqError, empty.WritePdf(m_tmp.filePath("empty.pdf")));
}

// The real dialog, answered as a clerk would: it offers a range and the page shown, never a
// selection, within the document's pages.
void TstPrintDoc::printerDialogOffersRangeAndPageShown()
{
    PrintDoc doc;
    buildReport(doc, 120);
    QPrinter printer;
    // With a file name ending in ".pdf" the printer object writes PDF, so the test does not need a
    // real printer.
    printer.setOutputFileName(m_tmp.filePath("dialog.pdf"));
    // The flags start at the opposite of what is expected, so a dialog that was not examined
    // cannot pass.
    bool seen = false, range = false, shown = false, selection = true;
    int minPage = 0, maxPage = 0;
    // The timer is set before the dialog opens because PrintDialog() blocks until it is answered.
    // The dialog's own event loop then runs this code, which reads the options and rejects, and
    // the call returns false.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        range = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
        shown = dialog->testOption(QAbstractPrintDialog::PrintCurrentPage);
        selection = dialog->testOption(QAbstractPrintDialog::PrintSelection);
        minPage = dialog->minPage();
        maxPage = dialog->maxPage();
        dialog->reject();
    });
    QVERIFY(!doc.PrintDialog(printer));
    QVERIFY(seen);
    QVERIFY(range);
    QVERIFY(shown);
    QVERIFY(!selection);
    QCOMPARE(minPage, 1);
    QCOMPARE(maxPage, doc.PageCount());
}

void TstPrintDoc::chosenPagesArePrinted_data()
{
    QTest::addColumn<int>("range");   // QPrinter::PrintRange
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("all pages") << int(QPrinter::AllPages) << 0 << 0 << QList<int>{1, 2, 3};
    QTest::newRow("pages 2 to 3") << int(QPrinter::PageRange) << 2 << 3 << QList<int>{2, 3};
    QTest::newRow("page 1 only") << int(QPrinter::PageRange) << 1 << 1 << QList<int>{1};
    // Pages 3 to 9 of a three page document print page 3 alone. In the last case the page comes
    // from the preview, which the test sets to 2.
    QTest::newRow("range past the end") << int(QPrinter::PageRange) << 3 << 9 << QList<int>{3};
    QTest::newRow("page shown") << int(QPrinter::CurrentPage) << 0 << 0 << QList<int>{2};
}

void TstPrintDoc::chosenPagesArePrinted()
{
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, pages);

    PrintDoc doc;
    doc.StartDoc();
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            doc.NewPage();
        doc.Paragraph(QStringLiteral("第%1頁").arg(page));
    }
    doc.EndDoc();
    doc.setPreviewPage(2);

    QPrinter printer;
    const QString pdf = m_tmp.filePath(QStringLiteral("chosen.pdf"));
    // The cases share one file name. Without this, a case that printed nothing would read the PDF
    // of the case before it.
    QFile::remove(pdf);
    printer.setOutputFileName(pdf);
    printer.setPrintRange(QPrinter::PrintRange(range));
    printer.setFromTo(from, to);
    doc.PrintChosenPages(printer);
    // PDF pages count from 1 whatever was chosen: for pages 2 to 3 the first PDF page must read
    // "第2頁". Reading one page further must fail, which proves that nothing more was printed.
    for (int i = 0; i < pages.size(); ++i)
        QVERIFY2(pdfText(pdf, i + 1).contains(QStringLiteral("第%1頁").arg(pages[i])), qPrintable(pdfText(pdf, i + 1)));
    QVERIFY(pdfText(pdf, int(pages.size()) + 1).startsWith("<pdftotext failed"));
}

QTEST_MAIN(TstPrintDoc)
#include "tst_printdoc.moc"
