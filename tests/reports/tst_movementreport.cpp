/*
 * Checks the stock movement report of one day from database rows to the printed page and the PDF
 * text. Most tests open a store database, write rows with save() or raw SQL, and then build the
 * report, either into a bare PrintDoc or through PrintMovementReport, which also opens the preview
 * window. pageLines() turns the drawn items back into rows joined by bars, so that a page can be
 * compared with plain strings. The station reached through st() is shared state: the store must be
 * open before rows are written, init() prepares the station before a test, and cleanup() deletes
 * the preview windows left behind.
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
#include "platform/zhqerror.h"
#include "reports/frmprint.h"
#include "reports/movementreport.h"
#include "station/errlog.h"
#include "station/station.h"
#include "support/drawntext.h"
#include "support/pgserver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"

namespace {
// The day under test. Rows of 2024/03/04 and 2024/03/06 are added in places to prove that the
// report leaves them out.
const QString kDate = QStringLiteral("2024/03/05");
// The heading row in the form pageLines() gives it. The blanks inside the cells belong to the
// heading texts, so they must match exactly.
const QString kHeadRow = QStringLiteral("編號|  品 名|入庫|轉入|轉出|損耗|  備註說明");

// Returns the PDF's text through the external pdftotext program, which must be on the path. A
// failure gives a marker text instead of an empty string, so the checks that follow fail and print
// the reason.
QString pdfText(const QString &pdf)
{
    QProcess p;
    // With -layout the texts of one table row stay on one line, which the row patterns in the
    // tests need. The final "-" sends the result to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // waitForFinished() is also false when the program could not be started, so a missing tool
    // ends here as well.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A page's texts as lines: table rows as their seven cells joined by "|" (empty cells kept,
// columns found from the heading row), any other text as itself.
QStringList pageLines(const PrintDoc &doc, int page = 1)
{
    // Keyed by the top edge, so walking the map goes down the page. Texts belong to one line only
    // when their y values are exactly equal; within a line they keep the order of the page's
    // items.
    std::map<qreal, std::vector<const PrintDocItem *>> byY;
    for (const PrintDocItem &item : doc.PageItems(page))
        if (item.kind == PrintDocItem::Text)
            byY[item.rect.y()].push_back(&item);
    QList<qreal> columns;
    // The heading row gives the column positions because all seven of its cells have text, while a
    // body row may lack some. Without such a row the list stays empty and every text is returned
    // as itself.
    for (const auto &[y, items] : byY)
        if (items.size() == 7 && items.front()->text == QStringLiteral("編號")) {
            for (const PrintDocItem *item : items)
                columns << item->rect.x();
            break;
        }
    QStringList lines;
    for (const auto &[y, items] : byY) {
        // Starts as seven empty strings, so a cell without a text item still takes its place: a
        // row with no remark ends in a bar, as in "A02|雞肉|0|0|0|1.5|".
        QStringList cells(7);
        bool inTable = true;
        for (const PrintDocItem *item : items) {
            // Looks for the exact x of a heading cell. One text that starts elsewhere, such as the
            // date line, makes the whole line count as lying outside the table.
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

// True when a yellow fill covers the centre of a text equal to firstCell. The fill is matched by
// position, not by its place in the item list, so the drawing order does not matter.
bool hasYellowRowAt(const PrintDoc &doc, const QString &firstCell, int page = 1)
{
    for (const PrintDocItem &text : doc.PageItems(page))
        if (text.kind == PrintDocItem::Text && text.text == firstCell)
            for (const PrintDocItem &fill : doc.PageItems(page))
                if (fill.kind == PrintDocItem::Fill && fill.rgb == 0xFFFF00 && fill.rect.contains(text.rect.center()))
                    return true;
    return false;
}
}

class TstMovementReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each test function, and around each data row of a
    // test that has them.
    void init();
    void cleanup();
    void cleanupTestCase() { resetProcessState(); }

    void noRowsGiveDateLineAndYellowHeading();
    void rowsAndSkipRule_data();
    void rowsAndSkipRule();
    void numbersInThePdf();
    void longValuesStayWholeInTheirCells();
    void categoryListsWhatACategorySaveWrote_data();
    void categoryListsWhatACategorySaveWrote();
    void databaseErrorShowsBoxAndNoWindow();
    void noStoreConnectionShowsBoxAndNoWindow();

private:
    void addMaterial(const QString &no, const QString &name, const QString &type);
    // Returns the new row's RNo, or -1 when the write fails. Callers that depend on the row check
    // for a value above 0.
    int save(const QString &no, const QString &name, const QVariant &in, const QVariant &scrap = 0,
             const QString &remark = QString(), const QString &date = kDate, const QString &store = kRowStoreID);

    StationFixture m_fixture;
    StoreDb m_store;
    // Records the message boxes of the running test. It is made anew in init(), so boxes.size()
    // counts the boxes of one test only.
    std::unique_ptr<ScriptedUi> m_ui;
};

void TstMovementReport::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions, so none of them runs without its
    // fixture.
    QVERIFY(m_fixture.isValid());
    InstallFontSubstitutes();
}

void TstMovementReport::init()
{
    m_fixture.startCase();
    st().CustName = QStringLiteral("測試門市");
    m_ui = std::make_unique<ScriptedUi>();
}

void TstMovementReport::cleanup()
{
    // Runs after a failed check too, so a window left by a test that returned early does not reach
    // the tests that assert no frmPrint exists. topLevelWidgets() returns a list of its own, which
    // allows deleting while walking it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<frmPrint *>(w))
            delete w;
    m_ui.reset();
}

void TstMovementReport::addMaterial(const QString &no, const QString &name, const QString &type)
{
    // The three values go between the quotes unchanged, so they must not contain an apostrophe.
    // Blanks around them are stored as given, which the category test uses.
    st().StoreConn->execute(QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType) VALUES ('%1', '%2', '包', '%3')")
                                .arg(no, name, type));
}

// One row as the movement save writes it.
int TstMovementReport::save(const QString &no, const QString &name, const QVariant &in, const QVariant &scrap,
                            const QString &remark, const QString &date, const QString &store)
{
    MatIORecord r;
    r.OPDate = date;
    // The slashes are removed from a copy because remove() changes the string in place: 2024/03/05
    // gives 20240305.
    r.MatIONo = QString(date).remove(u'/');
    r.MatNo = no;
    r.MatName = name;
    r.InQty = in;
    // Transfers in and out are always zero here. A test that needs them inserts its row with SQL.
    r.SInQty = 0;
    r.SOutQty = 0;
    r.ScrapQty = scrap;
    r.Remark = remark;
    r.StoreID = store;
    if (!ADD_MATIO(r, *st().StoreConn))
        return -1;
    // RNo is not set above; ADD_MATIO fills it in the record. A number that was not filled would
    // read as 0 and fail the callers' check for a value above 0.
    return r.RNo.toInt();
}

void TstMovementReport::noRowsGiveDateLineAndYellowHeading()
{
    m_store.open(QStringLiteral("sqlite"));
    // With this row the table is not empty, so the bare heading below proves that the date is
    // filtered.
    save(QStringLiteral("A01"), QStringLiteral("牛肉"), 5, 0, {}, QStringLiteral("2024/03/04"));   // another day

    // The date is passed with hyphens, while the date line below is expected with slashes.
    frmPrint *w = PrintMovementReport(QStringLiteral("2024-03-05"), QString(), kRowStoreID, false);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->reportTitle(), QStringLiteral("出入庫記錄表"));
    QCOMPARE(w->progID(), QStringLiteral("ZHQ701"));
    QCOMPARE(w->document()->PageCount(), 1);
    // The exact comparison shows that PageItems() holds the body alone. The page number is drawn
    // outside it and is looked up through PageTexts() instead.
    QCOMPARE(pageLines(*w->document()), (QStringList{QStringLiteral("  異動日期: 2024/03/05"), kHeadRow}));
    QVERIFY(hasYellowRowAt(*w->document(), QStringLiteral("編號")));
    QVERIFY(w->document()->PageTexts(1).contains(QStringLiteral("頁次:1/1")));
    // "存PDF檔" names the file by the report's date, not by the day it is printed.
    QVERIFY2(w->DefaultPdfPath().endsWith(QStringLiteral("/出入庫記錄表_20240305.pdf")), qPrintable(w->DefaultPdfPath()));
    // The body in the preview's font.
    for (const PrintDocItem &item : w->document()->PageItems(1))
        if (item.kind == PrintDocItem::Text) {
            QCOMPARE(w->document()->ItemFont(item.font).family(), QStringLiteral("標楷體"));
            QCOMPARE(w->document()->ItemFont(item.font).pixelSize(), 200);   // twips: 10 points
        }

    const QString pdf = m_fixture.filePath(QStringLiteral("empty.pdf"));
    w->document()->WritePdf(pdf);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("異動日期: 2024/03/05")), qPrintable(text));
    // The layout output pads columns with a varying number of blanks, so the pattern fixes the
    // order of the headings and not their distance.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("編號\\s+品 名\\s+入庫\\s+轉入\\s+轉出\\s+損耗\\s+備註說明"))),
             qPrintable(text));
    // An empty day is a normal result and must not raise a message.
    QVERIFY(m_ui->boxes.isEmpty());
}

void TstMovementReport::rowsAndSkipRule_data()
{
    // Both cases use the same six stored rows; only the skip flag and the expected lines differ.
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QStringList>("rows");
    // A row is idle when its four quantities are zero. The remark does not save it, so this row is
    // missing from the ticked case.
    const QString zero = QStringLiteral("A01|牛肉|0|0|0|0|只有備註");
    // One quantity other than zero is enough to keep a row, here a loss of 1.5.
    const QString scrap = QStringLiteral("A02|雞肉|0|0|0|1.5|");
    const QString odd = QStringLiteral("A03|醬油|2.5|0|0|0|");
    // NULL quantities print as 0 and a NULL name as an empty cell. The row counts as idle, just as
    // if zeros had been stored.
    const QString nulls = QStringLiteral("A04||0|0|0|0|");
    // The half-width # and ; come out as their full-width forms, so that they cannot be taken for
    // the separators of cells and rows.
    const QString seps = QStringLiteral("A05|鹽＃1|3|0|0|0|冷藏；退貨");
    QTest::newRow("all rows") << false << QStringList{kHeadRow, zero, scrap, odd, nulls, seps};
    QTest::newRow("ticked: no idle rows") << true << QStringList{kHeadRow, scrap, odd, seps};
}

void TstMovementReport::rowsAndSkipRule()
{
    QFETCH(bool, skip);
    QFETCH(QStringList, rows);
    m_store.open(QStringLiteral("sqlite"));
    QVERIFY(save(QStringLiteral("A01"), QStringLiteral("牛肉"), 0, 0, QStringLiteral("只有備註")) > 0);
    // The quantity in is an empty string here, and the report must still show 0 for it.
    QVERIFY(save(QStringLiteral("A02"), QStringLiteral("雞肉"), QString(), 1.5) > 0);
    DbConnection &conn = *st().StoreConn;
    // Raw SQL stores the quantity as 2.50, and the report must print 2.5. QuotDate() supplies the
    // quotes for the date, so %1 stands without any.
    conn.execute(QStringLiteral("INSERT INTO MATIO (OPDate, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, StoreID)"
                                " VALUES (%1, 'A03', '醬油', 2.50, 0, 0, 0, 'ZHQ')").arg(QuotDate(kDate)));
    // Written by another tool: nothing but the number, the date without its time.
    conn.execute(QStringLiteral("INSERT INTO MATIO (OPDate, MatNo, StoreID) VALUES ('%1', 'A04', 'ZHQ')").arg(kDate));
    QVERIFY(save(QStringLiteral("A05"), QStringLiteral("鹽#1"), 3, 0, QStringLiteral("冷藏;退貨")) > 0);
    // Belongs to another store mark and is therefore in neither expected list.
    save(QStringLiteral("A06"), QStringLiteral("別店"), 9, 0, {}, kDate, QStringLiteral("ZZZ"));

    PrintDoc doc;
    BuildMovementReport(doc, conn, kDate, QString(), kRowStoreID, skip);
    QCOMPARE(doc.PageCount(), 1);
    // mid(1) drops the date line, which is compared on its own below.
    QCOMPARE(pageLines(doc).mid(1), rows);
    QCOMPARE(pageLines(doc).value(0), QStringLiteral("  異動日期: 2024/03/05"));
    // Only the heading row is shaded.
    QVERIFY(hasYellowRowAt(doc, QStringLiteral("編號")));
    QVERIFY(!hasYellowRowAt(doc, QStringLiteral("A03")));
}

void TstMovementReport::numbersInThePdf()
{
    m_store.open(QStringLiteral("sqlite"));
    // One row for four number forms: 2.50 loses its trailing zero, NULL becomes 0, 1200 gets no
    // thousands separator and -3 keeps its sign.
    st().StoreConn->execute(QStringLiteral("INSERT INTO MATIO (OPDate, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, Remark, StoreID)"
                                           " VALUES (%1, 'C03', '醬油', 2.50, NULL, 1200, -3, '冷藏', 'ZHQ')")
                                .arg(QuotDate(kDate)));
    // Idle rows are skipped here, yet the row stays because three of its quantities are not zero.
    frmPrint *w = PrintMovementReport(kDate, QString(), kRowStoreID, true);
    QVERIFY(w);
    const QString pdf = m_fixture.filePath(QStringLiteral("numbers.pdf"));
    w->document()->WritePdf(pdf);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("C03\\s+醬油\\s+2\\.5\\s+0\\s+1200\\s+-3\\s+冷藏"))),
             qPrintable(text));
}

// Seven-digit quantities, a 20-character material number, long names and notes: every character
// is drawn, inside its cell, on every page. With ZHQ_REPORT_PDF set the report is also written
// there, to be looked at.
void TstMovementReport::longValuesStayWholeInTheirCells()
{
    m_store.open(QStringLiteral("sqlite"));
    const QString longName = QStringLiteral("特級澳洲穀飼沙朗牛排切片冷凍真空包裝特大號家庭號");
    const QString longNote = QStringLiteral("Keep frozen below minus eighteen degrees, thaw overnight 冷凍保存");
    // Forty rows with wrapped cells are meant to fill more than one page. The number runs from 01
    // to 40 and is padded to two digits, which makes the material number exactly 20 characters
    // long.
    for (int i = 1; i <= 40; ++i)
        st().StoreConn->execute(
            QStringLiteral("INSERT INTO MATIO (OPDate, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, Remark, StoreID)"
                           " VALUES (%1, 'ABCDEFGHIJ01234567%2', '%3', 1234567.5, 12345.25, 99999999999999, -0.125, '%4', 'ZHQ')")
                .arg(QuotDate(kDate))
                .arg(i, 2, 10, QLatin1Char('0'))
                .arg(longName, longNote));
    frmPrint *w = PrintMovementReport(kDate, QString(), kRowStoreID, false);
    QVERIFY(w);
    // Without a second page the loop below would say nothing about rows after a page break.
    QVERIFY(w->document()->PageCount() >= 2);
    for (int page = 1; page <= w->document()->PageCount(); ++page) {
        const QStringList misfits = TextsOutsideTheirCells(*w->document(), page, 1200);
        QVERIFY2(misfits.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(page) + misfits.join(u'\n')));
    }
    QString all;
    // A wrapped cell is several texts on the page. Joining them with nothing between puts a split
    // name or note together again.
    for (int page = 1; page <= w->document()->PageCount(); ++page)
        all += w->document()->PageTexts(page).join(QString());
    // A line break inside a cell can swallow a blank, so blanks are removed on both sides. The
    // removal changes the joined text itself, and the counts below work on that result.
    for (const QString &whole : {QStringLiteral("ABCDEFGHIJ0123456740"), longName, QString(longNote).remove(u' ')})
        QVERIFY2(all.remove(u' ').contains(whole), qPrintable(whole));
    // One match for each of the 40 rows. A number cut or split by other text would lower the
    // count.
    QCOMPARE(all.count(QStringLiteral("1234567.5")), 40);
    QCOMPARE(all.count(QStringLiteral("12345.25")), 40);
    // Overlapping matches are counted too, so this holds only because each number has exactly
    // fourteen nines and no nine next to it.
    QCOMPARE(all.count(QStringLiteral("99999999999999")), 40);

    const QString pdf = qEnvironmentVariable("ZHQ_REPORT_PDF", m_fixture.filePath(QStringLiteral("long.pdf")));
    w->document()->WritePdf(pdf, w->reportTitle());
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("1234567.5")) && text.contains(QStringLiteral("12345.25")), qPrintable(text));
}

void TstMovementReport::categoryListsWhatACategorySaveWrote_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << QStringLiteral("sqlite");
    QTest::newRow("PostgreSQL") << QStringLiteral("pg");
}

void TstMovementReport::categoryListsWhatACategorySaveWrote()
{
    QFETCH(QString, backend);
    // When no PostgreSQL server can be used, require() returns false and this case ends without
    // touching a store.
    if (backend == QLatin1String("pg") && !PgServer::require())
        return;
    m_store.open(backend);
    DbConnection &conn = *st().StoreConn;
    addMaterial(QStringLiteral("M01"), QStringLiteral("牛肉"), QStringLiteral("肉類"));
    addMaterial(QStringLiteral("M02"), QStringLiteral("雞肉"), QStringLiteral("肉類"));
    addMaterial(QStringLiteral("V01"), QStringLiteral("青菜"), QStringLiteral("蔬菜"));
    // The master may keep blanks around a name or number; the save writes them trimmed.
    addMaterial(QStringLiteral(" M03 "), QStringLiteral(" 豬肉 "), QStringLiteral("肉類"));

    // An earlier save of all categories, then a save of category 肉類 that replaces its rows
    // with the save's own delete.
    save(QStringLiteral("V01"), QStringLiteral("青菜"), 4);
    // This row of the earlier save is removed by the delete below. A quantity of 1 in the report
    // would mean that it survived.
    save(QStringLiteral("M01"), QStringLiteral("牛肉"), 1);
    save(QStringLiteral("X01"), QStringLiteral("牛肉"), 6);   // a name of the category under another number
    // The join needs both name and number to match. X01 finds no partner, so its category is NULL
    // and the row stays; V01 stays because its category is another one.
    conn.execute(QStringLiteral("DELETE FROM MATIO  WHERE OPDate = %1   And StoreID = 'ZHQ'  AND Rno in (   select mo.RNo "
                                "   from matio mo left join matlist ml "
                                "    on mo.matname = LTRIM(RTRIM(ml.matname)) and mo.matno = LTRIM(RTRIM(ml.matno)) "
                                "   where opdate = %1   And mo.StoreID = 'ZHQ'   and ml.mattype = '肉類' ) ")
                     .arg(QuotDate(kDate)));
    const int beef = save(QStringLiteral("M01"), QStringLiteral("牛肉"), 2);
    const int chicken = save(QStringLiteral("M02"), QStringLiteral("雞肉"), 0, 0.5);
    // Later rows must get higher numbers, as the expected lines below follow the order of saving.
    QVERIFY(beef > 0 && chicken > beef);
    save(QStringLiteral(" M03 "), QStringLiteral(" 豬肉 "), 3);
    // Neither another store mark, another day nor a category column filled by another program counts.
    save(QStringLiteral("M02"), QStringLiteral("雞肉"), 7, 0, {}, kDate, QStringLiteral("ZZZ"));
    save(QStringLiteral("M02"), QStringLiteral("雞肉"), 8, 0, {}, QStringLiteral("2024/03/06"));
    // V01 now carries the category in its own row. It must still be absent from the first report
    // and present in the second, because the category comes from MATLIST.
    conn.execute(QStringLiteral("UPDATE MATIO SET MatType = '肉類' WHERE MatNo = 'V01'"));

    PrintDoc doc;
    // The blanks around the category must be ignored, or no row would match.
    BuildMovementReport(doc, conn, kDate, QStringLiteral("  肉類 "), kRowStoreID, false);
    QCOMPARE(pageLines(doc).mid(1),
             (QStringList{kHeadRow, QStringLiteral("M01|牛肉|2|0|0|0|"), QStringLiteral("M02|雞肉|0|0|0|0.5|"),
                          QStringLiteral("M03|豬肉|3|0|0|0|")}));

    PrintDoc other;
    BuildMovementReport(other, conn, kDate, QStringLiteral("蔬菜"), kRowStoreID, false);
    QCOMPARE(pageLines(other).mid(1), (QStringList{kHeadRow, QStringLiteral("V01|青菜|4|0|0|0|")}));

    PrintDoc none;
    // No material has this category. The result is the heading alone, not the rows of all
    // categories.
    BuildMovementReport(none, conn, kDate, QStringLiteral("乾貨"), kRowStoreID, false);
    QCOMPARE(pageLines(none).mid(1), QStringList{kHeadRow});
}

void TstMovementReport::databaseErrorShowsBoxAndNoWindow()
{
    // A store database without the movement table.
    const QString db = m_fixture.filePath(QStringLiteral("bare.db"));
    // Opening for writing creates a file of zero bytes, which SQLite accepts as an empty database.
    // Connecting therefore works, and the failure comes only when the report queries its table.
    QFile(db).open(QIODevice::WriteOnly);
    st().StoreConn = std::make_unique<DbConnection>();
    st().StoreConn->open(QStringLiteral("Provider=SQLite;Data Source=") + db);
    SetDBType(st().StoreConn.get());

    QCOMPARE(PrintMovementReport(kDate, QString(), kRowStoreID, false), nullptr);
    QCOMPARE(m_ui->boxes.size(), 1);
    // The box must name the place of the error and, in the next check, the table. Case is ignored
    // there because the spelling of the table name may vary.
    QVERIFY2(m_ui->boxes[0].text.contains(QStringLiteral("(fmZM0215_cmdPrint_Click)")), qPrintable(m_ui->boxes[0].text));
    QVERIFY2(m_ui->boxes[0].text.contains(QStringLiteral("MATIO"), Qt::CaseInsensitive), qPrintable(m_ui->boxes[0].text));
    // Lets queued events run first, so that a window opened with a delay would be found as well.
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<frmPrint *>(w));
}

void TstMovementReport::noStoreConnectionShowsBoxAndNoWindow()
{
    // No store was opened in this test. The report must answer a missing connection with a box and
    // a null result instead of using it.
    QCOMPARE(PrintMovementReport(kDate, QString(), kRowStoreID, false), nullptr);
    QCOMPARE(m_ui->boxes.size(), 1);
    // The whole text is compared, as it does not depend on a database driver's wording.
    QCOMPARE(m_ui->boxes[0].text, ErrText(QStringLiteral("fmZM0215_cmdPrint_Click"), ErrNo::ObjectNotSet,
                                          QStringLiteral("沒有設定物件變數: 資料庫連線不存在")));
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<frmPrint *>(w));
}

// Supplies main() with the QApplication that the preview windows need. The moc file is included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstMovementReport)
#include "tst_movementreport.moc"
