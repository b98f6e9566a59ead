/*
 * Tests the frmPrint preview window by building reports in its PrintDoc and working its buttons as
 * a user would. buildReport() plays the report routine, and AnsweredPrint replaces the printer
 * check and the two dialogs where a test wants its own answer. Printing goes to PDF files, which
 * pdfText() reads back page by page through the pdftotext program. init() gives each test fresh
 * process state and a new ScriptedUi, whose boxes and waitCursor show which messages came up and
 * whether the wait cursor was left on. The temporary folder lasts for the whole run, so tests use
 * names of their own or remove old output first.
 */
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <optional>

#include "controls/fonts.h"
#include "controls/printdoc.h"
#include "controls/printdocview.h"
#include "reports/frmprint.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/filesizelimit.h"
#include "support/modaldriver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"

namespace {
// Seven columns, split by '#' and ended by ';'. The heading and the row text in buildReport() hold
// the same seven fields, the last one empty in the rows, so a change to the columns has to be made
// in all three.
const QString kFormat = QStringLiteral("<1500#<2400#>800#>800#>800#>800#<2100;");
const QString kHeading = QStringLiteral("編號#  品 名#入庫#轉入#轉出#損耗#  備註說明;");
const QString kCust = QStringLiteral("測試門市");

// Builds what a report routine builds: a date line, the yellow heading row and the rows,
// forcing a page break where pageBreaks says.
void buildReport(frmPrint &w, const QString &title, const QString &progId, int rows, QList<int> pageBreaks = {})
{
    w.setReport(title, progId);
    PrintDoc *doc = w.document();
    doc->StartDoc();
    doc->setCurrentY(doc->CurrentY() + 200);
    doc->setTextAlign(PrintDoc::AlignLeft);
    doc->Paragraph(QStringLiteral("  異動日期: 2024/03/05"));
    doc->setCurrentY(doc->CurrentY() + 200);
    doc->setTextAlign(PrintDoc::AlignCenter);
    doc->AddTable(kFormat, QString(), kHeading, PrintDoc::NoShade, 0x0000FFFF);
    for (int i = 1; i <= rows; ++i) {
        // The break comes before row i. Six rows with breaks at {3, 5} give the pages 1-2, 3-4 and
        // 5-6, the three-page report many tests below rely on.
        if (pageBreaks.contains(i))
            doc->NewPage();
        // arg() fills both %1 marks, so row 3 reads "M3#品名3#1#0#0#0#;". The heading goes along
        // with every row.
        doc->AddTable(kFormat, kHeading, QStringLiteral("M%1#品名%1#1#0#0#0#;").arg(i), 0x0000FFFF, PrintDoc::NoShade,
                      true);
    }
    doc->EndDoc();
}

QString pdfText(const QString &pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    // A page past the end, a missing file and a pdftotext that does not start all give the same
    // "<no page N>" text. A test that expects no further page therefore first reads one that must
    // be there.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<no page %1>").arg(page);
    return QString::fromUtf8(p.readAllStandardOutput());
}

const PrintDocItem *logoItem(const PrintDoc &doc, int page)
{
    for (const PrintDocItem &item : doc.OverlayItems(page))
        if (item.kind == PrintDocItem::Picture)
            return &item;
    // Without a picture the result is null, so callers check it before use.
    return nullptr;
}
// A preview window whose printer list and dialogs the test answers; those left unanswered
// behave as the program's.
class AnsweredPrint : public frmPrint
{
public:
    // Unset means that the program's own check decides; true and false both override it.
    std::optional<bool> installed;
    // Gets the window's printer and may set its page range; returning true accepts the dialog,
    // false cancels it.
    std::function<bool(QPrinter &)> onPrinterDialog;
    // Gets the suggested path and returns the chosen one; an empty string cancels the save.
    std::function<QString(const QString &)> onPdfDialog;

protected:
    bool printerInstalled() const override { return installed ? *installed : frmPrint::printerInstalled(); }
    bool printerDialog(QPrinter &printer) override
    {
        return onPrinterDialog ? onPrinterDialog(printer) : frmPrint::printerDialog(printer);
    }
    QString pdfFileDialog(const QString &suggested) override
    {
        return onPdfDialog ? onPdfDialog(suggested) : frmPrint::pdfFileDialog(suggested);
    }
};
}

class TstFrmPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void emptyReportHasOneDecoratedPage();
    void everyPageCountsTheFinalTotal();
    void pageButtons();
    void printTimeFollowsTheLocale_data();
    void printTimeFollowsTheLocale();
    void logo_data();
    void logo();
    void chooseNothingWithoutPages();
    void printing();
    void printerDialogChoosesThePages_data();
    void printerDialogChoosesThePages();
    void printFailureIsReported();
    void noPrinterPointsToPdf();
    void savePdf();
    void savePdfOnAFullDisk();
    void pdfDialogsDrawTheSameIcons();
    void previewsShareOnePalette();
    void pdfNameCarriesTheReportDate();
    void twoReportsTwoWindows();
    void escapeCloses();
    void opensWithTheKeyboard();
    void opensOverTheAvailableScreen();

private:
    QTemporaryDir m_tmp;
    // Held by pointer so that init() can replace it between tests.
    std::unique_ptr<ScriptedUi> m_ui;
};

void TstFrmPrint::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    InstallFontSubstitutes();
}

void TstFrmPrint::init()
{
    resetProcessState();
    st().CustName = kCust;
    // The folder of this path is where a PDF is offered to be saved, as savePdf() checks. The INI
    // file itself is not created, just its DAT folder.
    st().IniFile = m_tmp.filePath(QStringLiteral("DAT/IDPARAM.INI"));
    QDir(m_tmp.path()).mkpath(QStringLiteral("DAT"));
    // Assigning the new object alone would build it while the old one still lives; the reset ends
    // the old one first.
    m_ui.reset();
    m_ui = std::make_unique<ScriptedUi>();
}

void TstFrmPrint::emptyReportHasOneDecoratedPage()
{
    frmPrint w;
    QCOMPARE(w.windowTitle(), QStringLiteral("報表預覽畫面"));
    QCOMPARE(w.document()->Zoom(), 80);
    // With no rows the date line and the heading still make one page, and that page must carry the
    // full header and footer.
    buildReport(w, QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), 0);
    QCOMPARE(w.document()->PageCount(), 1);
    const QStringList t = w.document()->PageTexts(1);
    QVERIFY(t.contains(QStringLiteral("  異動日期: 2024/03/05")));
    QVERIFY(t.contains(QStringLiteral("  品 名")));
    QCOMPARE(t.count(kCust), 2);   // top and footer
    QVERIFY(t.contains(QStringLiteral("出入庫記錄表")));
    QVERIFY(t.contains(QStringLiteral("程式編號:ZHQ701")));
    QVERIFY(t.contains(QStringLiteral("頁次:1/1")));
    // The date part is left open as \S+ because it depends on the locale;
    // printTimeFollowsTheLocale() checks its exact form.
    QVERIFY2(!t.filter(QRegularExpression(QStringLiteral("^列印時間: \\S+ \\d\\d:\\d\\d:\\d\\d$"))).isEmpty(), qPrintable(t.join("|")));
    QCOMPARE(child<QLabel>(w, "lblPage")->text(), QStringLiteral("第 1 / 1 頁"));
    QVERIFY(m_ui->boxes.isEmpty());

    // The footer lies below the bottom margin, the header above the top one.
    for (const PrintDocItem &item : w.document()->OverlayItems(1)) {
        // The bottom margin begins 1000 above the lower edge, and the footer starts another 150
        // below that line.
        if (item.text.startsWith(QStringLiteral("頁次")))
            QCOMPARE(item.rect.top(), qreal(w.document()->PageHeight() - 1000 + 150));
        if (item.text == QStringLiteral("出入庫記錄表"))
            QCOMPARE(item.rect.top(), 700.0);
    }
}

void TstFrmPrint::everyPageCountsTheFinalTotal()
{
    frmPrint w;
    // The total of 3 is not known while page 1 is being built, so the page numbers must be right
    // after the last page has ended.
    buildReport(w, QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), 6, {3, 5});
    QCOMPARE(w.document()->PageCount(), 3);
    for (int page = 1; page <= 3; ++page) {
        const QStringList t = w.document()->PageTexts(page);
        // Comparing the filtered list with a list of one shows that a page carries exactly one
        // page number, not an early "1/1" beside the final one.
        QCOMPARE(t.filter(QStringLiteral("頁次:")), QStringList{QStringLiteral("頁次:%1/3").arg(page)});
        QVERIFY(t.contains(QStringLiteral("出入庫記錄表")));
    }
}

void TstFrmPrint::pageButtons()
{
    frmPrint w;
    buildReport(w, QStringLiteral("T"), QStringLiteral("P"), 6, {3, 5});
    w.show();
    // button, page shown afterwards
    const QList<QPair<QPushButton *, int>> steps{
        {child<QPushButton>(w, "cmdPrevious"), 1}, {child<QPushButton>(w, "cmdNext"), 2}, {child<QPushButton>(w, "cmdNext"), 3}, {child<QPushButton>(w, "cmdNext"), 3},
        {child<QPushButton>(w, "cmdFirst"), 1},    {child<QPushButton>(w, "cmdLast"), 3}, {child<QPushButton>(w, "cmdPrevious"), 2}};
    // The steps build on each other, starting from page 1. The first Previous and the third Next
    // press against the ends, where the page must stay as it is and not wrap round.
    for (const auto &[button, page] : steps) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(w.document()->PreviewPage(), page);
        QCOMPARE(child<QLabel>(w, "lblPage")->text(), QStringLiteral("第 %1 / 3 頁").arg(page));
    }
    QVERIFY(m_ui->boxes.isEmpty());
}

void TstFrmPrint::printTimeFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("printed");
    // The date follows the locale, but the time keeps two digits a part in all three rows, so nine
    // o'clock prints as 09.
    QTest::newRow("Traditional Chinese") << "zh_TW" << "2024/3/5 09:07:08";
    QTest::newRow("English, United States") << "en_US" << "3/5/24 09:07:08";
    QTest::newRow("C: year/month/day") << "C" << "2024/03/05 09:07:08";
}

// The system's general date: its short date, the time to the second.
void TstFrmPrint::printTimeFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, printed);
    // A default-constructed QLocale copies the current default, so it has to be taken before
    // setDefault(). The guard then restores it even when a comparison returns early.
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    QCOMPARE(frmPrint::PrintTimeText(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 8))), printed);

    frmPrint w;
    buildReport(w, QStringLiteral("T"), QStringLiteral("P"), 1);
    const QStringList t = w.document()->PageTexts(1).filter(QStringLiteral("列印時間: "));
    QCOMPARE(t.size(), 1);
    // The page shows the same form for the time it was built.
    const QString shape = QString(printed).replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("\\d+"));
    // The time of building cannot be known here, so every run of digits in the expected text
    // becomes \d+: "2024/3/5 09:07:08" turns into the pattern \d+/\d+/\d+ \d+:\d+:\d+.
    QVERIFY2(QRegularExpression(QStringLiteral("^列印時間: ") + shape + u'$').match(t[0]).hasMatch(), qPrintable(t[0]));
}

void TstFrmPrint::logo_data()
{
    QTest::addColumn<QString>("content");   // "" no file, "junk" unreadable, "png" a real picture
    QTest::addColumn<QSize>("pixels");      // of the picture, at 96 dpi
    QTest::addColumn<QSizeF>("twips");
    // Without a usable file the built-in logo is drawn, 480 twips square; a file that is no
    // picture gives the same result.
    QTest::newRow("no logo file") << "" << QSize() << QSizeF(480, 480);
    QTest::newRow("unreadable logo file") << "junk" << QSize() << QSizeF(480, 480);
    QTest::newRow("logo file") << "png" << QSize(60, 30) << QSizeF(60 * 15, 30 * 15);   // 15 twips a pixel
    // 720 twips from 500 would reach 20 twips into the table of a continued page.
    QTest::newRow("logo taller than the room above the table") << "png" << QSize(48, 48) << QSizeF(700, 700);
    // 200 x 100 pixels would be 3000 x 1500 twips. The height is held to 700, and the width
    // shrinks by the same factor to 1400.
    QTest::newRow("wide and tall logo") << "png" << QSize(200, 100) << QSizeF(1400, 700);
}

void TstFrmPrint::logo()
{
    QFETCH(QString, content);
    QFETCH(QSize, pixels);
    QFETCH(QSizeF, twips);

    // Kind and width are part of the name, so the rows do not find each other's files. For the
    // first row the name is made but nothing is written under it.
    const QString path = m_tmp.filePath(QStringLiteral("logo-%1-%2.png").arg(content).arg(pixels.width()));
    QImage filePicture(pixels.isValid() ? pixels : QSize(60, 30), QImage::Format_RGB32);
    filePicture.fill(Qt::green);
    // 96 dots per inch divided by 0.0254 m gives about 3780 dots per metre, the density behind the
    // 15 twips a pixel in the data.
    filePicture.setDotsPerMeterX(3780);
    filePicture.setDotsPerMeterY(3780);
    if (content == "png") {
        QVERIFY(filePicture.save(path));
    } else if (content == "junk") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    st().LogoFile = path;

    frmPrint w;
    // The break before row 2 makes page 2 open with the continued table, which leaves the logo the
    // least room.
    buildReport(w, QStringLiteral("T"), QStringLiteral("P"), 2, {2});
    for (int page = 1; page <= 2; ++page) {
        const PrintDocItem *item = logoItem(*w.document(), page);
        QVERIFY(item);
        QCOMPARE(item->rect, QRectF(QPointF(800, 500), twips));
        // Clear of what the page prints: the continued table starts at the top margin.
        for (const PrintDocItem &printed : w.document()->PageItems(page))
            QVERIFY2(printed.rect.top() >= item->rect.bottom(), qPrintable(printed.text));
    }
    QVERIFY(m_ui->boxes.isEmpty());

    // Drawn where it belongs: the middle of the logo shows its picture.
    QImage page(w.document()->PageWidth() / 10, w.document()->PageHeight() / 10, QImage::Format_RGB32);
    // The image has one pixel for 10 twips. With 1440 twips to the inch that makes 144 pixels an
    // inch, so the density must say so for the page to fill the image.
    page.setDotsPerMeterX(qRound(144 / 0.0254));
    page.setDotsPerMeterY(qRound(144 / 0.0254));
    page.fill(Qt::white);
    QPainter p(&page);
    w.document()->RenderPage(p, 2);
    p.end();
    // For the built-in logo this is (800 + 240, 500 + 240) / 10, the pixel (104, 74).
    const QPoint middle = ((QPointF(800, 500) + QPointF(twips.width(), twips.height()) / 2) / 10).toPoint();
    const QImage &expected = content == "png" ? filePicture : frmPrint::BuiltInLogo();
    QCOMPARE(page.pixelColor(middle), expected.pixelColor(expected.width() / 2, expected.height() / 2));
}

void TstFrmPrint::chooseNothingWithoutPages()
{
    AnsweredPrint w;
    int dialogs = 0;
    // A printer is reported as present, so that a missing printer cannot be the reason why no
    // dialog opens.
    w.installed = true;
    w.onPrinterDialog = [&dialogs](QPrinter &) { return ++dialogs, true; };
    QTest::mouseClick(child<QPushButton>(w, "cmdSetupPrinter"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "cmdPrint"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "cmdPrintPage"), Qt::LeftButton);
    QCOMPARE(dialogs, 0);
    QVERIFY(m_ui->boxes.isEmpty());
}

void TstFrmPrint::printing()
{
    AnsweredPrint w;
    buildReport(w, QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), 6, {3, 5});
    w.installed = true;
    int dialogs = 0;
    bool confirm = false;
    // confirm is captured by reference, so setting it later changes the answer of this same
    // handler.
    w.onPrinterDialog = [&](QPrinter &) { return ++dialogs, confirm; };
    const QString out = m_tmp.filePath(QStringLiteral("printed.pdf"));
    // A file name ending in .pdf makes QPrinter write a PDF instead of spooling, and all three
    // print buttons go through this printer.
    w.printer().setOutputFileName(out);

    // Cancelling the printer dialog prints nothing.
    QTest::mouseClick(child<QPushButton>(w, "cmdSetupPrinter"), Qt::LeftButton);
    QCOMPARE(dialogs, 1);
    QVERIFY(!QFile::exists(out));

    confirm = true;
    QTest::mouseClick(child<QPushButton>(w, "cmdSetupPrinter"), Qt::LeftButton);
    QVERIFY(pdfText(out, 3).contains(QStringLiteral("頁次:3/3")));
    // Removing the file makes sure that the next check reads new output and not what the previous
    // button left.
    QFile::remove(out);

    QTest::mouseClick(child<QPushButton>(w, "cmdPrint"), Qt::LeftButton);
    QVERIFY(pdfText(out, 1).contains(QStringLiteral("頁次:1/3")));
    QVERIFY(pdfText(out, 3).contains(QStringLiteral("頁次:3/3")));
    // The button must be usable again and the wait cursor gone once printing is done.
    QVERIFY(child<QPushButton>(w, "cmdPrint")->isEnabled());
    QVERIFY(!m_ui->waitCursor);
    QFile::remove(out);

    w.document()->setPreviewPage(2);
    QTest::mouseClick(child<QPushButton>(w, "cmdPrintPage"), Qt::LeftButton);
    const QString only = pdfText(out, 1);
    // The single printed page keeps its number in the whole report, 2/3, although it is page 1 of
    // the file.
    QVERIFY2(only.contains(QStringLiteral("頁次:2/3")), qPrintable(only));
    QVERIFY(pdfText(out, 2).startsWith(QStringLiteral("<no page")));
    QVERIFY(m_ui->boxes.isEmpty());
}

void TstFrmPrint::printerDialogChoosesThePages_data()
{
    // The enum travels as an int and is cast back in the dialog handler.
    QTest::addColumn<int>("range");   // QPrinter::PrintRange
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("all pages") << int(QPrinter::AllPages) << 0 << 0 << QList<int>{1, 2, 3};
    QTest::newRow("pages 2 to 3") << int(QPrinter::PageRange) << 2 << 3 << QList<int>{2, 3};
    QTest::newRow("page 3 only") << int(QPrinter::PageRange) << 3 << 3 << QList<int>{3};
    // From and to stay 0 here; the expected 2 is the preview page that the test sets before the
    // click.
    QTest::newRow("page shown") << int(QPrinter::CurrentPage) << 0 << 0 << QList<int>{2};
}

// "指定印表機" prints what its dialog chose; "&P 列印" afterwards still prints every page.
void TstFrmPrint::printerDialogChoosesThePages()
{
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, pages);

    AnsweredPrint w;
    buildReport(w, QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), 6, {3, 5});
    w.installed = true;
    w.onPrinterDialog = [&](QPrinter &printer) {
        printer.setPrintRange(QPrinter::PrintRange(range));
        printer.setFromTo(from, to);
        return true;
    };
    const QString out = m_tmp.filePath(QStringLiteral("chosen.pdf"));
    // The rows share this file name, so a leftover of the row before has to go.
    QFile::remove(out);
    w.printer().setOutputFileName(out);
    w.document()->setPreviewPage(2);

    QTest::mouseClick(child<QPushButton>(w, "cmdSetupPrinter"), Qt::LeftButton);
    for (int i = 0; i < pages.size(); ++i) {
        // File pages count from 1 and report pages keep their numbers: for the range 2 to 3, page
        // 1 of the file must say 2/3 and page 2 must say 3/3.
        const QString t = pdfText(out, i + 1);
        QVERIFY2(t.contains(QStringLiteral("頁次:%1/3").arg(pages[i])), qPrintable(t));
    }
    QVERIFY(pdfText(out, int(pages.size()) + 1).startsWith(QStringLiteral("<no page")));

    QFile::remove(out);
    // The dialog's range was set on the window's own printer, so a plain print has to leave that
    // choice out of account.
    QTest::mouseClick(child<QPushButton>(w, "cmdPrint"), Qt::LeftButton);
    QVERIFY(pdfText(out, 1).contains(QStringLiteral("頁次:1/3")));
    QVERIFY(pdfText(out, 3).contains(QStringLiteral("頁次:3/3")));
    QVERIFY(m_ui->boxes.isEmpty());
}

void TstFrmPrint::printFailureIsReported()
{
    AnsweredPrint w;
    buildReport(w, QStringLiteral("T"), QStringLiteral("P"), 1);
    w.installed = true;
    // The folder does not exist, so the output file cannot be opened and printing fails.
    w.printer().setOutputFileName(m_tmp.filePath(QStringLiteral("no/such/folder/x.pdf")));
    QTest::mouseClick(child<QPushButton>(w, "cmdPrint"), Qt::LeftButton);
    QCOMPARE(m_ui->boxes.size(), 1);
    // The box text names the handler that failed, which tells the two print buttons apart.
    QVERIFY2(m_ui->boxes[0].text.contains(QStringLiteral("(cmdPrint_Click)")), qPrintable(m_ui->boxes[0].text));
    QVERIFY(child<QPushButton>(w, "cmdPrint")->isEnabled());
    QVERIFY(!m_ui->waitCursor);

    QTest::mouseClick(child<QPushButton>(w, "cmdPrintPage"), Qt::LeftButton);
    // Boxes add up over the test, so the second failure is entry 1.
    QCOMPARE(m_ui->boxes.size(), 2);
    QVERIFY(m_ui->boxes[1].text.contains(QStringLiteral("(cmdPrintPage_Click)")));
}

void TstFrmPrint::noPrinterPointsToPdf()
{
    AnsweredPrint w;
    buildReport(w, QStringLiteral("T"), QStringLiteral("P"), 1);
    w.installed = false;
    int dialogs = 0;
    w.onPrinterDialog = [&dialogs](QPrinter &) { return ++dialogs, true; };
    const QString out = m_tmp.filePath(QStringLiteral("stray.pdf"));
    // With an output file set, any printing that went ahead all the same would leave a file to be
    // found below.
    w.printer().setOutputFileName(out);
    for (QPushButton *b : {child<QPushButton>(w, "cmdPrint"), child<QPushButton>(w, "cmdPrintPage"), child<QPushButton>(w, "cmdSetupPrinter")})
        QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(m_ui->boxes.size(), 3);
    // The message must name both the reason and the way out, the PDF button.
    for (const ScriptedUi::Box &box : m_ui->boxes) {
        QVERIFY(box.text.contains(QStringLiteral("沒有安裝印表機")));
        QVERIFY(box.text.contains(QStringLiteral("存PDF檔")));
    }
    QCOMPARE(dialogs, 0);
    QVERIFY(!QFile::exists(out));
    QVERIFY(child<QPushButton>(w, "cmdPrint")->isEnabled());
}

void TstFrmPrint::savePdf()
{
    AnsweredPrint w;
    buildReport(w, QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), 6, {3, 5});
    QCOMPARE(child<QPushButton>(w, "cmdSavePdf")->text(), QStringLiteral("存PDF檔"));
    // QRect::right() is x + width - 1, so adding 1 means that the buttons touch without a gap.
    QCOMPARE(child<QPushButton>(w, "cmdSavePdf")->x(), child<QPushButton>(w, "cmdPrint")->geometry().right() + 1);
    QString suggested;
    QString answer;
    // The handler keeps the suggestion and returns whatever answer holds at that moment. It is
    // still empty for the first click, which cancels.
    w.onPdfDialog = [&](const QString &s) { return suggested = s, answer; };

    // Cancelled: nothing written.
    QTest::mouseClick(child<QPushButton>(w, "cmdSavePdf"), Qt::LeftButton);
    QCOMPARE(suggested, m_tmp.filePath(QStringLiteral("DAT/出入庫記錄表_%1.pdf"))
                            .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    // This needs DAT to hold no file from an earlier test, so a new test that saves there has to
    // remove what it wrote.
    QVERIFY(QDir(m_tmp.filePath("DAT")).entryList(QDir::Files).isEmpty());

    answer = suggested;
    QTest::mouseClick(child<QPushButton>(w, "cmdSavePdf"), Qt::LeftButton);
    QVERIFY(m_ui->boxes.isEmpty());
    for (int page = 1; page <= 3; ++page) {
        const QString t = pdfText(answer, page);
        for (const QString &want : {kCust, QStringLiteral("出入庫記錄表"), QStringLiteral("列印時間:"),
                                    QStringLiteral("程式編號:ZHQ701"), QStringLiteral("頁次:%1/3").arg(page)})
            QVERIFY2(t.contains(want), qPrintable(QStringLiteral("page %1 lacks %2:\n%3").arg(page).arg(want, t)));
    }
    QVERIFY(pdfText(answer, 4).startsWith(QStringLiteral("<no page")));

    // A path that cannot be written: the error box, and the document stays.
    answer = m_tmp.filePath(QStringLiteral("no/such/folder/r.pdf"));
    QTest::mouseClick(child<QPushButton>(w, "cmdSavePdf"), Qt::LeftButton);
    QCOMPARE(m_ui->boxes.size(), 1);
    QVERIFY(m_ui->boxes[0].text.contains(QStringLiteral("(cmdSavePdf_Click)")));
    QVERIFY(m_ui->boxes[0].text.contains(answer));
    // A failed save must not cost the user the report: its three pages are still there for another
    // try.
    QCOMPARE(w.document()->PageCount(), 3);
    QVERIFY(!m_ui->waitCursor);
}

// Every PDF save asks in a dialog of its own, gone with its use, each drawing the same icons: new
// icons at each dialog would be drawn anew into Qt's pixmap cache, which then grows day by day.
void TstFrmPrint::pdfDialogsDrawTheSameIcons()
{
    // QPointers turn null when their widget is destroyed, which is how the test sees that a dialog
    // is gone.
    QList<QPointer<QWidget>> asked;
    QList<QList<qint64>> iconKeys;
    QStringList offered, suggested;
    for (const QString &title : {QStringLiteral("出入庫記錄表"), QStringLiteral("訂貨明細表")}) {
        AnsweredPrint w;
        buildReport(w, title, QStringLiteral("ZHQ701"), 1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        suggested << w.DefaultPdfPath();
        // The driver has to be in place before the click, because the dialog runs its own event
        // loop and the click returns after it has closed.
        ModalDriver driver([&](QWidget *m) {
            asked << m;
            if (auto *dialog = qobject_cast<QFileDialog *>(m)) {
                offered << dialog->selectedFiles().value(0);
                QList<qint64> keys;
                for (auto *b : dialog->findChildren<QToolButton *>())
                    keys << b->icon().cacheKey();
                iconKeys << keys;
            }
            QTest::keyClick(keyTarget(m), Qt::Key_Escape);
        });
        QTest::mouseClick(child<QPushButton>(w, "cmdSavePdf"), Qt::LeftButton);
        QCOMPARE(driver.fired, 1);
        QVERIFY2(!asked.last(), "the dialog outlives its use");
    }
    QCOMPARE(asked.size(), 2);
    QCOMPARE(iconKeys.size(), 2);
    // Without this check two empty lists would compare as equal and prove nothing.
    QVERIFY(!iconKeys[0].isEmpty());
    QCOMPARE(iconKeys[1], iconKeys[0]);
    QCOMPARE(offered, suggested);
}

// The style caches what it draws under the palette's key: every preview draws with the same
// palette, navy around the pages and the ordinary face on the tool bar, so that a new preview
// finds the buttons of the last one in Qt's pixmap cache instead of adding its own for good.
void TstFrmPrint::previewsShareOnePalette()
{
    QList<qint64> keys;
    // The first window is destroyed at the end of its pass, so the second has to get its palettes
    // and icons from something that outlives a window.
    for (int n = 0; n < 2; ++n) {
        AnsweredPrint w;
        buildReport(w, QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), 1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.palette().color(QPalette::Window), QColor(0x00, 0x00, 0x80));
        const auto *bar = child<QWidget>(w, "vsFrame");
        QCOMPARE(bar->palette().color(bar->backgroundRole()), QApplication::palette().color(QPalette::Window));
        for (const char *name : {"cmdPrint", "cmdSavePdf", "cmdFirst", "cmdExit"})
            keys << child<QPushButton>(w, name)->palette().cacheKey();
        keys << child<QWidget>(w, "vsp")->palette().cacheKey();
        // And the icons theirs, which the icons' scaled pictures are cached under.
        for (const char *name : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
            keys << child<QPushButton>(w, name)->icon().cacheKey();
    }
    // Each pass adds nine keys: four button palettes, the palette of vsp and four icons. Entries 9
    // to 17 of the second window must equal entries 0 to 8 of the first.
    QCOMPARE(keys.mid(9), keys.mid(0, 9));
}

// The disk fills up while the PDF is written: the box tells the user and the PDF saved before
// under that name stays whole, with nothing left beside it.
void TstFrmPrint::savePdfOnAFullDisk()
{
    AnsweredPrint w;
    buildReport(w, QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), 6, {3, 5});
    QDir().mkpath(m_tmp.filePath(QStringLiteral("full")));
    const QString path = m_tmp.filePath(QStringLiteral("full/r.pdf"));
    w.onPdfDialog = [&](const QString &) { return path; };
    QTest::mouseClick(child<QPushButton>(w, "cmdSavePdf"), Qt::LeftButton);
    QVERIFY(m_ui->boxes.isEmpty());
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();
    // The file must be large enough for half its size to be a limit that breaks the write off
    // midway.
    QVERIFY(before.size() > 1000);

    {
        // The limit is half of what the same report needed a moment ago. It lives in a block of
        // its own, so it is lifted before the checks that follow.
        FileSizeLimit full(rlim_t(before.size() / 2));
        QVERIFY(full.isActive());
        QTest::mouseClick(child<QPushButton>(w, "cmdSavePdf"), Qt::LeftButton);
    }
    QCOMPARE(m_ui->boxes.size(), 1);
    QVERIFY(m_ui->boxes[0].text.contains(QStringLiteral("(cmdSavePdf_Click)")));
    QVERIFY(m_ui->boxes[0].text.contains(path));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), before);
    // Hidden files are listed too, since a leftover temporary file may have a name that starts
    // with a dot.
    QCOMPARE(QDir(m_tmp.filePath(QStringLiteral("full"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("r.pdf")});
    QVERIFY(!m_ui->waitCursor);
}

void TstFrmPrint::pdfNameCarriesTheReportDate()
{
    AnsweredPrint w;
    buildReport(w, QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), 1);
    // The third argument is the report's date. It replaces today's date in the suggested name,
    // with the slashes dropped: 2024/03/05 becomes 20240305.
    w.setReport(QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), QStringLiteral("2024/03/05"));
    QString suggested;
    w.onPdfDialog = [&](const QString &s) { return suggested = s, QString(); };
    QTest::mouseClick(child<QPushButton>(w, "cmdSavePdf"), Qt::LeftButton);
    QCOMPARE(suggested, m_tmp.filePath(QStringLiteral("DAT/出入庫記錄表_20240305.pdf")));
}

void TstFrmPrint::twoReportsTwoWindows()
{
    // The windows delete themselves on closing, so they are made with new and watched through
    // QPointer.
    QPointer<frmPrint> a = new frmPrint;
    buildReport(*a, QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), 1);
    a->show();
    QPointer<frmPrint> b = new frmPrint;
    buildReport(*b, QStringLiteral("訂貨記錄表"), QStringLiteral("ZM0217(B) "), 1);
    b->show();
    QVERIFY(a != b);
    QVERIFY(a->isVisible() && b->isVisible() && a->isWindow() && b->isWindow());
    QVERIFY(!a->isModal() && !b->isModal());
    QVERIFY(a->document()->PageTexts(1).contains(QStringLiteral("出入庫記錄表")));
    QVERIFY(a->document()->PageTexts(1).contains(QStringLiteral("程式編號:ZHQ701")));
    QVERIFY(b->document()->PageTexts(1).contains(QStringLiteral("訂貨記錄表")));
    // The blank at the end of the program number is kept as given.
    QVERIFY(b->document()->PageTexts(1).contains(QStringLiteral("程式編號:ZM0217(B) ")));
    QVERIFY(!b->document()->PageTexts(1).contains(QStringLiteral("出入庫記錄表")));

    // Closing one leaves the other.
    a->close();
    // The deletion may come with a later turn of the event loop, hence the repeated check.
    QTRY_VERIFY(a.isNull());
    QVERIFY(b && b->isVisible());

    const QString shot = qEnvironmentVariable("ZHQ_PREVIEW_SHOT");
    // Pictures are taken just when the variable names a file. The second name comes from replacing
    // ".png", so a name without that ending would have the second picture written over the first.
    if (!shot.isEmpty()) {
        b->resize(1024, 700);
        QTest::qWait(200);
        b->grab().save(shot);
        child<PrintDocView>(*b, "vsp")->setFitWholePage(true);
        QTest::qWait(100);
        b->grab().save(QString(shot).replace(QStringLiteral(".png"), QStringLiteral("-page.png")));
    }
    // This window was never closed, so nothing else deletes it.
    delete b;
}

void TstFrmPrint::escapeCloses()
{
    QPointer<frmPrint> w = new frmPrint;
    buildReport(*w, QStringLiteral("T"), QStringLiteral("P"), 1);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    QTest::keyClick(w, Qt::Key_Escape);
    QTRY_VERIFY(w.isNull());

    // A click on the free part of the tool bar switches the display.
    frmPrint v;
    v.show();
    PrintDocView *view = child<PrintDocView>(v, "vsp");
    QFrame *toolBar = child<QFrame>(v, "vsFrame");
    // The state is read first, so the test does not depend on which display the preview starts
    // with. It also shows that the switch works without a report.
    const bool fit = view->fitWholePage();
    // Five pixels in from the right edge lies beyond the buttons, so the tool bar itself gets the
    // click.
    QTest::mouseClick(toolBar, Qt::LeftButton, {}, QPoint(toolBar->width() - 5, 5));
    QCOMPARE(view->fitWholePage(), !fit);
}

// The preview takes the keyboard as it opens and again when the PDF dialog closes: Esc closes
// it with no tap first, even where no window manager hands out the keyboard.
void TstFrmPrint::opensWithTheKeyboard()
{
    QWidget main;
    main.resize(200, 100);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));

    QPointer<AnsweredPrint> w = new AnsweredPrint;
    buildReport(*w, QStringLiteral("T"), QStringLiteral("P"), 1);
    w->onPdfDialog = [&](const QString &) {
        // A dialog of its own takes the keyboard and hands it to the window that was active
        // before the preview, as a dialog closing without a window manager leaves it.
        QDialog dialog;
        dialog.show();
        dialog.activateWindow();
        // QVERIFY expands to a plain return, which does not compile in a handler that returns a
        // QString. The inner lambda gives it a void function to leave, so after a failure the
        // handler goes on.
        [&] { QVERIFY(QTest::qWaitForWindowActive(&dialog)); }();
        dialog.close();
        main.activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(&main)); }();
        return QString();
    };
    const auto pressEscape = [] {
        // The key goes to whatever widget has the focus, as a real key press would. Sending it to
        // the preview directly would pass even if the preview had never taken the keyboard.
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key_Escape);
    };

    // The other window is made active first, so the preview has to win the keyboard itself and
    // cannot just inherit it.
    main.activateWindow();
    w->show();
    QTRY_COMPARE(QApplication::activeWindow(), w.data());
    QVERIFY(w->isAncestorOf(QApplication::focusWidget()));

    // The handler above ends with the main window active, so the preview must take the keyboard
    // back after the dialog returns.
    child<QPushButton>(*w, "cmdSavePdf")->click();
    QTRY_COMPARE(QApplication::activeWindow(), w.data());
    QVERIFY(w->isAncestorOf(QApplication::focusWidget()));
    pressEscape();
    QTRY_VERIFY(w.isNull());
}

// Maximised, and sized to the screen before it is shown: without a window manager nothing else
// would. With ZHQ_SHOTS_DIR set (under xvfb-run) the screen is grabbed to preview.png there.
void TstFrmPrint::opensOverTheAvailableScreen()
{
    QPointer<frmPrint> w = new frmPrint;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Checked before show(), when no window manager can have sized the window yet.
    QCOMPARE(w->geometry(), screen);
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    buildReport(*w, QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), 60);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // A window manager may take a frame and a title bar off it.
    QVERIFY(w->width() >= screen.width() - 20 && w->height() >= screen.height() - 60);

    // Unset, the variable leaves the test without a picture; set, its folder is made if it is
    // missing.
    const QString shots = qEnvironmentVariable("ZHQ_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QTest::qWait(300);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QStringLiteral("/preview.png"), "PNG"));
    }
    delete w;
}

// Widgets need a QApplication, which this macro creates ahead of the tests.
QTEST_MAIN(TstFrmPrint)
#include "tst_frmprint.moc"
