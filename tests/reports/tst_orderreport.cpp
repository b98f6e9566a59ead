/*
 * Checks the order report of one day, from the text of a single row up to the drawn page and the
 * PDF. bodyRow() feeds OrderReportRow with a record held in memory; the other tests write lines
 * with addLine() or SQL and build the whole report through BuildOrderReport or PrintOrderReport.
 * pageLines() rebuilds table rows from item positions, while the alignment test renders the page
 * and measures where the text really lands. The tests share the station behind st(), whose store
 * connection and calendar pattern must be set before the report is built.
 */
#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <map>

#include "controls/fonts.h"
#include "controls/printdoc.h"
#include "database/basadodb.h"
#include "database/fdmattables.h"
#include "database/sqltext.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "reports/frmprint.h"
#include "reports/orderreport.h"
#include "station/errlog.h"
#include "station/station.h"
#include "support/drawntext.h"
#include "support/pgserver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"

namespace {
const QString kDate = QStringLiteral("2004/05/01");
// The two leading blanks are part of the drawn text. The PDF check trims them, because the layout
// output sets its own indent.
const QString kDateLine = QStringLiteral("  訂貨日期: 2004/05/01");
const QString kHeadRow = QStringLiteral("物料名|數量|備註說明|異動日");
// Number of table columns. It sizes the rows in pageLines() and gives the kCols + 1 vertical edges
// expected by the alignment test.
constexpr int kCols = 4;

QString pdfText(const QString &pdf)
{
    QProcess p;
    // Writes to standard output with the layout kept, so one table row stays on one line for the
    // patterns below.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Covers a program that does not start, one that takes over a minute and one that reports an
    // error. The marker text then shows up in the message of the failed check.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Writes the document and reads the file back, so the checks see the finished PDF and not the
// items in memory.
QString writtenPdf(const PrintDoc &doc, const QString &path)
{
    doc.WritePdf(path);
    return pdfText(path);
}

// A page's texts as lines: table rows as their four cells joined by "|" (columns found from
// the heading row), any other text as itself.
QStringList pageLines(const PrintDoc &doc, int page = 1)
{
    // Groups texts by their exact top edge; the map's order then gives the lines from top to
    // bottom.
    std::map<qreal, std::vector<const PrintDocItem *>> byY;
    for (const PrintDocItem &item : doc.PageItems(page))
        if (item.kind == PrintDocItem::Text)
            byY[item.rect.y()].push_back(&item);
    QList<qreal> columns;
    for (const auto &[y, items] : byY)
        if (items.size() == kCols && items.front()->text == QStringLiteral("物料名")) {
            for (const PrintDocItem *item : items)
                columns << item->rect.x();
            break;
        }
    QStringList lines;
    for (const auto &[y, items] : byY) {
        // A cell without text stays empty but keeps its bar, so an empty remark gives
        // "醬油|2.5||2004/05/01 09:30".
        QStringList cells(kCols);
        bool inTable = true;
        for (const PrintDocItem *item : items) {
            const qsizetype c = columns.indexOf(item->rect.x());
            if (c < 0)
                inTable = false;
            else
                cells[c] = item->text;
        }
        if (inTable)
            lines << cells.join(u'|');
        else
            for (const PrintDocItem *item : items)
                lines << item->text;
    }
    return lines;
}

// Looks for a yellow fill around the centre of the given text, on the first page only.
bool hasYellowRowAt(const PrintDoc &doc, const QString &firstCell)
{
    for (const PrintDocItem &text : doc.PageItems(1))
        if (text.kind == PrintDocItem::Text && text.text == firstCell)
            for (const PrintDocItem &fill : doc.PageItems(1))
                if (fill.kind == PrintDocItem::Fill && fill.rgb == 0xFFFF00 && fill.rect.contains(text.rect.center()))
                    return true;
    return false;
}

// Builds a record without a database, so values can be passed in types and forms of the test's
// choice. The name is always 牛肉, which begins each expected row.
Recordset oneRecord(const QVariant &qty, const QVariant &remark, const QVariant &fileDate)
{
    Recordset rs(QStringList{QStringLiteral("RNo"), QStringLiteral("MatName"), QStringLiteral("Qty"),
                             QStringLiteral("Remark"), QStringLiteral("FileDate")},
                 {QVariantList{1, QStringLiteral("牛肉"), qty, remark, fileDate}});
    // OrderReportRow reads the current record, so the set must stand on its only row before it is
    // handed over.
    rs.moveFirst();
    return rs;
}
}

class TstOrderReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { resetProcessState(); }

    void bodyRow_data();
    void bodyRow();
    void noPrintableLinesGiveDateLineAndYellowHeading_data();
    void noPrintableLinesGiveDateLineAndYellowHeading();
    void linesInRNoOrderOfEveryStoreMark_data();
    void linesInRNoOrderOfEveryStoreMark();
    void writtenTimeAndQuantityInThePdf_data();
    void writtenTimeAndQuantityInThePdf();
    void remarkRightAlignedUnlikeMovementReport();
    void longValuesStayWholeInTheirCells();
    void failureShowsBoxAndNoWindow_data();
    void failureShowsBoxAndNoWindow();

private:
    // The defaults describe a valid line of the day and store under test. A test names only what
    // should differ.
    int addLine(const QString &name, const QVariant &qty, const QString &remark = QString(),
                const QString &writtenAt = QStringLiteral("2004/05/01 14:05"), const QString &date = kDate,
                const QString &store = kRowStoreID);

    StationFixture m_fixture;
    StoreDb m_store;
    std::unique_ptr<ScriptedUi> m_ui;
};

void TstOrderReport::initTestCase()
{
    QVERIFY(m_fixture.isValid());
    InstallFontSubstitutes();
}

void TstOrderReport::init()
{
    m_fixture.startCase();
    st().CustName = QStringLiteral("測試門市");
    m_ui = std::make_unique<ScriptedUi>();
}

void TstOrderReport::cleanup()
{
    // A preview window outlives the call that opened it. Deleting it here keeps the check for open
    // windows in the failure test independent of the tests before it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<frmPrint *>(w))
            delete w;
    m_ui.reset();
}

// One line as the order save writes it, then its write time set to a known one.
int TstOrderReport::addLine(const QString &name, const QVariant &qty, const QString &remark, const QString &writtenAt,
                            const QString &date, const QString &store)
{
    MatOrderRecord r;
    r.StoreID = store;
    r.OrderDate = date;
    // The date without slashes, 2004/05/01 giving 20040501. A copy is changed because remove()
    // works in place.
    r.OrderNo = QString(date).remove(u'/');
    r.MatName = name;
    r.Qty = qty;
    r.Remark = remark;
    // Returns before the UPDATE, as there is no RNo to address. Callers see -1 and fail their
    // check for a value above 0.
    if (!ADD_MATORDER(r, *st().StoreConn))
        return -1;
    // Sets the time only on the row just written, found by the RNo that ADD_MATORDER filled in.
    // Without it the printed time would depend on when the test runs.
    st().StoreConn->execute(QStringLiteral("UPDATE MATORDER SET FileDate = %1 WHERE RNo = %2")
                                .arg(QuotDate(writtenAt), r.RNo.toString()));
    return r.RNo.toInt();
}

void TstOrderReport::bodyRow_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QVariant>("qty");
    QTest::addColumn<QVariant>("remark");
    QTest::addColumn<QVariant>("fileDate");
    QTest::addColumn<QString>("row");
    // The write time can arrive as text or as a date-time value, and both forms must print alike.
    const QVariant text(QStringLiteral("2004-05-01 14:05:00"));
    // The 59 seconds are chosen to tell cutting from rounding: the row must show 14:05, not 14:06.
    const QVariant value(QDateTime(QDate(2004, 5, 1), QTime(14, 5, 59)));
    const QString ymd = QStringLiteral("YYYY/MM/DD");
    // Expected rows are in the raw form, with # between the four cells and ; at the end.
    QTest::newRow("stored text, default pattern") << ymd << QVariant(3) << QVariant(u"冷藏"_qs) << text
                                                  << u"牛肉#3#冷藏#2004/05/01 14:05;"_qs;
    QTest::newRow("date-time value, seconds dropped") << ymd << QVariant(2.5) << QVariant() << value
                                                      << u"牛肉#2.5##2004/05/01 14:05;"_qs;
    // An empty pattern gives the same four-digit year as YYYY/MM/DD. The quantity is text here,
    // and "3.0000" must shrink to 3.
    QTest::newRow("pattern not set") << QString() << QVariant(u"3.0000"_qs) << QVariant() << text
                                     << u"牛肉#3##2004/05/01 14:05;"_qs;
    // The republican calendar counts from 1912 as year 1, so 2004 - 1911 = 93. The year is not
    // padded to three digits.
    QTest::newRow("republican year") << u"CC/MM/DD"_qs << QVariant(3.0) << QVariant() << text
                                     << u"牛肉#3##93/05/01 14:05;"_qs;
    QTest::newRow("two-digit year") << u"YY/MM/DD"_qs << QVariant(1) << QVariant() << text
                                    << u"牛肉#1##04/05/01 14:05;"_qs;
    // A single-digit hour is padded, 0:07 becoming 00:07, and midnight stays 00 instead of turning
    // into 12.
    QTest::newRow("hours 00 to 23") << ymd << QVariant(1) << QVariant()
                                    << QVariant(u"2004/05/01 0:07"_qs) << u"牛肉#1##2004/05/01 00:07;"_qs;
    // A null quantity prints as 0, but a null time leaves its cell empty.
    QTest::newRow("empty quantity and time") << ymd << QVariant() << QVariant() << QVariant()
                                             << u"牛肉#0##;"_qs;
    // A # or ; inside the remark would split the row in the wrong place, so both are replaced by
    // their full-width forms.
    QTest::newRow("separators in a remark") << ymd << QVariant(-1) << QVariant(u"A#1;B"_qs) << text
                                            << u"牛肉#-1#A＃1；B#2004/05/01 14:05;"_qs;
}

void TstOrderReport::bodyRow()
{
    QFETCH(QString, calendar);
    QFETCH(QVariant, qty);
    QFETCH(QVariant, remark);
    QFETCH(QVariant, fileDate);
    QFETCH(QString, row);
    QCOMPARE(OrderReportRow(oneRecord(qty, remark, fileDate), calendar), row);
}

void TstOrderReport::noPrintableLinesGiveDateLineAndYellowHeading_data()
{
    QTest::addColumn<bool>("zeroLines");
    // Both cases must give the same page: a day with only zero quantities looks like a day without
    // lines.
    QTest::newRow("no lines") << false;
    QTest::newRow("only zero quantities") << true;
}

void TstOrderReport::noPrintableLinesGiveDateLineAndYellowHeading()
{
    QFETCH(bool, zeroLines);
    m_store.open(QStringLiteral("sqlite"));
    // A line of the day before, so the table is never empty and the date filter is tested in both
    // cases.
    QVERIFY(addLine(QStringLiteral("牛肉"), 5, {}, QStringLiteral("2004/04/30 10:00"), QStringLiteral("2004/04/30")) > 0);
    if (zeroLines) {
        // A remark does not bring a line with quantity zero into the report.
        QVERIFY(addLine(QStringLiteral("雞肉"), 0, QStringLiteral("不訂")) > 0);
        // Zero is judged by value, so the text "0.0" counts as zero too.
        QVERIFY(addLine(QStringLiteral("豬肉"), u"0.0"_qs) > 0);
    }

    frmPrint *w = PrintOrderReport(kDate);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->reportTitle(), QStringLiteral("訂貨記錄表"));
    // The blank at the end belongs to the program number and appears on the page as well, as the
    // check further down shows.
    QCOMPARE(w->progID(), QStringLiteral("ZM0217(B) "));
    QCOMPARE(w->document()->PageCount(), 1);
    QCOMPARE(pageLines(*w->document()), (QStringList{kDateLine, kHeadRow}));
    QVERIFY(hasYellowRowAt(*w->document(), QStringLiteral("物料名")));
    QVERIFY(w->document()->PageTexts(1).contains(QStringLiteral("頁次:1/1")));
    QVERIFY(w->document()->PageTexts(1).contains(QStringLiteral("程式編號:ZM0217(B) ")));
    QVERIFY2(w->DefaultPdfPath().endsWith(QStringLiteral("/訂貨記錄表_20040501.pdf")), qPrintable(w->DefaultPdfPath()));
    // The body font must hold for the date line and the heading, the only texts in the body here.
    for (const PrintDocItem &item : w->document()->PageItems(1))
        if (item.kind == PrintDocItem::Text)
            QCOMPARE(w->document()->ItemFont(item.font).pixelSize(), 200);   // twips: 10 points

    const QString text = writtenPdf(*w->document(), m_fixture.filePath(QStringLiteral("empty.pdf")));
    QVERIFY2(text.contains(QStringLiteral("訂貨日期: 2004/05/01")), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("物料名\\s+數量\\s+備註說明\\s+異動日"))), qPrintable(text));
    // Covers both filters in the PDF: 牛肉 has the wrong date, and 雞肉 has quantity zero where it was
    // added.
    QVERIFY2(!text.contains(QStringLiteral("雞肉")) && !text.contains(QStringLiteral("牛肉")), qPrintable(text));
    QVERIFY(m_ui->boxes.isEmpty());
}

void TstOrderReport::linesInRNoOrderOfEveryStoreMark_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << QStringLiteral("sqlite");
    QTest::newRow("PostgreSQL") << QStringLiteral("pg");
}

void TstOrderReport::linesInRNoOrderOfEveryStoreMark()
{
    QFETCH(QString, backend);
    // The PostgreSQL case ends here when no server can be used.
    if (backend == QLatin1String("pg") && !PgServer::require())
        return;
    m_store.open(backend);
    // Written in the reverse of name order (the day's index runs by name), and not in time order.
    QVERIFY(addLine(QStringLiteral("鹽"), 3.0, QStringLiteral("粗鹽"), QStringLiteral("2004/05/01 14:05")) > 0);
    // Has the same name as the next line but quantity zero. Only this one may vanish, so lines
    // must not be merged or dropped by name.
    QVERIFY(addLine(QStringLiteral("醬油"), 0) > 0);
    // Written later but with an earlier time than the first line. It must still come second,
    // because RNo decides the order.
    const int soy = addLine(QStringLiteral("醬油"), 2.5, {}, QStringLiteral("2004/05/01 09:30"));
    QVERIFY(soy > 0);
    // Its date as another tool writes it, without the time.
    st().StoreConn->execute(QStringLiteral("UPDATE MATORDER SET OrderDate = '2004/05/01' WHERE RNo = %1").arg(soy));
    // Another store mark and a negative quantity; both are printed. The report takes no store
    // argument, unlike the movement report.
    QVERIFY(addLine(QStringLiteral("糖"), -1, {}, QStringLiteral("2004/05/01 23:59"), kDate, QStringLiteral("ZZZ")) > 0);
    // A line of the next day, absent from the expected page.
    QVERIFY(addLine(QStringLiteral("麵粉"), 7, {}, QStringLiteral("2004/05/02 08:00"), QStringLiteral("2004/05/02")) > 0);

    PrintDoc doc;
    BuildOrderReport(doc, *st().StoreConn, kDate);
    QCOMPARE(doc.PageCount(), 1);
    // The order is that of writing: 14:05, 09:30, 23:59. Sorting by time or by name would change
    // it.
    QCOMPARE(pageLines(doc), (QStringList{kDateLine, kHeadRow, QStringLiteral("鹽|3|粗鹽|2004/05/01 14:05"),
                                          QStringLiteral("醬油|2.5||2004/05/01 09:30"),
                                          QStringLiteral("糖|-1||2004/05/01 23:59")}));
    QVERIFY(hasYellowRowAt(doc, QStringLiteral("物料名")));
    QVERIFY(!hasYellowRowAt(doc, QStringLiteral("鹽")));
}

void TstOrderReport::writtenTimeAndQuantityInThePdf_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("written");
    // Only the written time changes between the two cases, with 2004 becoming 93 in the second.
    QTest::newRow("default pattern") << QStringLiteral("YYYY/MM/DD") << QStringLiteral("2004/05/01 14:05");
    QTest::newRow("republican year") << QStringLiteral("CC/MM/DD") << QStringLiteral("93/05/01 14:05");
}

void TstOrderReport::writtenTimeAndQuantityInThePdf()
{
    QFETCH(QString, calendar);
    QFETCH(QString, written);
    m_store.open(QStringLiteral("sqlite"));
    // Quantity and time are stored as plain text, the time with hyphens and seconds, to follow
    // both through to the PDF.
    st().StoreConn->execute(QStringLiteral("INSERT INTO MATORDER (StoreID, OrderDate, MatName, Qty, Remark, FileDate)"
                                           " VALUES ('ZHQ', %1, '牛肉', '3.0', '冷藏', '2004-05-01 14:05:00')")
                                .arg(QuotDate(kDate)));
    // Must be set before the report is built, as PrintOrderReport gets no pattern argument and
    // takes it from the station.
    st().Calendar = calendar;
    // The date box holds the date in the station's display form.
    frmPrint *w = PrintOrderReport(DBDateDisp(kDate));
    QVERIFY(w);
    const QString text = writtenPdf(*w->document(), m_fixture.filePath(QStringLiteral("written.pdf")));
    // The date line keeps its four-digit year under both patterns, while the written time follows
    // the calendar.
    QVERIFY2(text.contains(kDateLine.trimmed()), qPrintable(text));
    // The pattern runs to the line end, so seconds left after 14:05 would make it fail. The time
    // is escaped to be matched literally.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("牛肉\\s+3\\s+冷藏\\s+") + QRegularExpression::escape(written)
                                              + QStringLiteral("\\s*\\n"))),
             qPrintable(text));
}

// Name and time hug their cells' left edges, quantity and remark their right edges, as the page draws them.
void TstOrderReport::remarkRightAlignedUnlikeMovementReport()
{
    m_store.open(QStringLiteral("sqlite"));
    QVERIFY(addLine(QStringLiteral("牛肉"), 3, QStringLiteral("冷藏")) > 0);
    PrintDoc doc;
    BuildOrderReport(doc, *st().StoreConn, kDate);

    // A line whose left and right are equal is vertical, so its x is a column edge. The same edge
    // can occur many times, and sorting must come before unique(), which drops only neighbours
    // that are equal.
    std::vector<qreal> xs;
    for (const PrintDocItem &item : doc.PageItems(1))
        if (item.kind == PrintDocItem::Line && item.rect.left() == item.rect.right())
            xs.push_back(item.rect.left());
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    // Four columns have five edges. The check also guards the index access below.
    QCOMPARE(xs.size(), size_t(kCols + 1));
    // Column widths in twips: 2000, 700, 1500 and 2000, together 6200.
    QCOMPARE(xs[1] - xs[0], 2000.0);
    QCOMPARE(xs[2] - xs[1], 700.0);
    QCOMPARE(xs[3] - xs[2], 1500.0);
    QCOMPARE(xs[4] - xs[3], 2000.0);

    DrawnText device;
    // A paint device that records the text runs drawn on it. Item rectangles would not show the
    // alignment, so the rendered runs are measured.
    QPainter painter(&device);
    doc.RenderPage(painter, 1);
    painter.end();
    // Finds the first run with exactly this text. If it was not drawn, the result is an empty
    // rectangle at the origin.
    const auto run = [&](const QString &text) {
        for (const DrawnText::Run &r : device.runs)
            if (r.text == text)
                return r.rect;
        return QRectF();
    };
    // Text keeps 60 twips from the cell's edge, with 5 allowed either way. For the remark in
    // column 2 the right edge must lie 2000 + 700 + 1500 - 60 = 4140 from the table's left edge,
    // give or take 5.
    constexpr qreal pad = 60, slack = 5;
    const auto atLeft = [&](const QRectF &r, int col) { return qAbs(r.left() - (xs[col] + pad)) <= slack; };
    const auto atRight = [&](const QRectF &r, int col) { return qAbs(r.right() - (xs[col + 1] - pad)) <= slack; };
    QVERIFY(atLeft(run(QStringLiteral("牛肉")), 0));
    QVERIFY(atRight(run(QStringLiteral("3")), 1));
    QVERIFY2(atRight(run(QStringLiteral("冷藏")), 2), qPrintable(QString::number(run(QStringLiteral("冷藏")).right())));
    // The heading of the remark column is aligned like its values.
    QVERIFY(atRight(run(QStringLiteral("備註說明")), 2));
    QVERIFY(atLeft(run(QStringLiteral("2004/05/01 14:05")), 3));
}

// Long names and remarks over several pages: every character drawn, inside its cell.
void TstOrderReport::longValuesStayWholeInTheirCells()
{
    m_store.open(QStringLiteral("sqlite"));
    const QString longName = QStringLiteral("特級澳洲穀飼沙朗牛排切片冷凍真空包裝特大號家庭號");
    const QString longNote = QStringLiteral("Deliver before 9am, keep frozen 冷凍保存");
    // Each name ends in its own number, so the last line can be recognised after the page breaks.
    for (int i = 1; i <= 45; ++i)
        QVERIFY(addLine(longName + QString::number(i), 1234567.25, longNote, QStringLiteral("2004/12/31 23:59")) > 0);
    frmPrint *w = PrintOrderReport(kDate);
    QVERIFY(w);
    QVERIFY(w->document()->PageCount() >= 2);
    QString all;
    for (int page = 1; page <= w->document()->PageCount(); ++page) {
        // Lists the texts that leave their cells; an empty list means that the page is in order.
        const QStringList misfits = TextsOutsideTheirCells(*w->document(), page, 1200);
        QVERIFY2(misfits.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(page) + misfits.join(u'\n')));
        all += w->document()->PageTexts(page).join(QString());
    }
    // Wrapping may drop a blank at a line break, so the comparison is made without any. This also
    // turns the written time into 2004/12/3123:59 below.
    all.remove(u' ');
    // The last line written must be there in full, which shows that the report does not stop at a
    // page break.
    QVERIFY(all.contains(longName + QStringLiteral("45")));
    // One note for each of the 45 lines, found whole only if its wrapped pieces follow one another
    // without another cell's text between them.
    QCOMPARE(all.count(QString(longNote).remove(u' ')), 45);
    QCOMPARE(all.count(QStringLiteral("1234567.25")), 45);
    QCOMPARE(all.count(QStringLiteral("2004/12/3123:59")), 45);
}

void TstOrderReport::failureShowsBoxAndNoWindow_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("reason");
    // An empty store name matches neither branch of the test, so the report runs with no
    // connection at all.
    QTest::newRow("no connection") << QString() << QStringLiteral("資料庫連線不存在");
    QTest::newRow("closed connection") << QStringLiteral("closed") << QString();
    QTest::newRow("no order table") << QStringLiteral("bare") << QStringLiteral("MATOrder");
}

void TstOrderReport::failureShowsBoxAndNoWindow()
{
    QFETCH(QString, store);
    QFETCH(QString, reason);
    if (store == QLatin1String("closed")) {
        // The store works first and is closed afterwards. The connection object still exists, so a
        // check for null alone would not catch this case.
        m_store.open(QStringLiteral("sqlite"));
        QVERIFY(addLine(QStringLiteral("牛肉"), 3) > 0);
        st().StoreConn->close();
    } else if (store == QLatin1String("bare")) {
        const QString db = m_fixture.filePath(QStringLiteral("bare.db"));
        // Creates an empty file, which SQLite opens as a database without tables. The error then
        // comes from the query and names the missing table.
        QFile(db).open(QIODevice::WriteOnly);
        st().StoreConn = std::make_unique<DbConnection>();
        st().StoreConn->open(QStringLiteral("Provider=SQLite;Data Source=") + db);
        SetDBType(st().StoreConn.get());
    }

    // The three causes must end alike: a null result, one box and no window.
    QCOMPARE(PrintOrderReport(kDate), nullptr);
    QCOMPARE(m_ui->boxes.size(), 1);
    const QString box = m_ui->boxes[0].text;
    QVERIFY2(box.contains(QStringLiteral("(fmZM0215_cmdPrintOrder_Click)")), qPrintable(box));
    QVERIFY2(box.contains(reason, Qt::CaseInsensitive), qPrintable(box));
    // The failure must also leave an error file behind, not only a box on the screen.
    QFile log(st().ErrFile);
    QVERIFY(log.exists());
    // Handles waiting events first, so a window shown late would not escape the check.
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<frmPrint *>(w));
}

// Creates the QApplication that windows and fonts need, then runs the tests. The moc output comes
// last because it needs the full class definition.
QTEST_MAIN(TstOrderReport)
#include "tst_orderreport.moc"
