// A 5,000-row report built on the print document and written as PDF, against the floor of
// painting the same texts at the same places straight onto a PDF printer. Prints the ratio.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "controls/fonts.h"
#include "controls/printdoc.h"
#include "pdffloor.h"

namespace {
// Seven columns, each ended by # and the last by a semicolon; the heading and every row text must
// carry the same seven fields.
const QString kFormat = QStringLiteral("<1500#<2400#>800#>800#>800#>800#<2100;");
const QString kHeading = QStringLiteral("編號#  品 名#入庫#轉入#轉出#損耗#  備註說明;");
constexpr int kRows = 5000;
constexpr int kRuns = 3;

void buildReport(PrintDoc &doc)
{
    doc.StartDoc();
    doc.setCurrentY(doc.CurrentY() + 200);
    doc.Paragraph(QStringLiteral("  異動日期: 2024/03/05"));
    doc.setCurrentY(doc.CurrentY() + 200);
    doc.setTextAlign(PrintDoc::AlignCenter);
    doc.AddTable(kFormat, QString(), kHeading, PrintDoc::NoShade, 0x0000FFFF);
    // Starts at 1, and the remainders vary the texts: i = 98 gives A00098, 牛肉麵1號 and a quantity of
    // 7.
    for (int i = 1; i <= kRows; ++i)
        doc.AddTable(kFormat, kHeading,
                     QStringLiteral("A%1#牛肉麵%2號#%3#0#2.5#0#冷藏;").arg(i, 5, 10, QLatin1Char('0')).arg(i % 97).arg(i % 13),
                     0x0000FFFF, PrintDoc::NoShade, true);
    doc.EndDoc();
}
} // namespace

int main(int argc, char *argv[])
{
    // Must come before the QApplication, which picks its platform as it is constructed; a platform
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    QTemporaryDir tmp;

    // Larger than a real time, so the first run replaces both; after that the fastest run of each
    // side stays.
    double docMs = 1e300, floorMs = 1e300;
    int pages = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        PrintDoc doc;
        buildReport(doc);
        doc.WritePdf(tmp.filePath(QStringLiteral("doc.pdf")));
        docMs = std::min(docMs, timer.nsecsElapsed() / 1e6);
        pages = doc.PageCount();

        // Read from the finished document between the two timings, so collecting the texts counts
        // for neither side.
        const std::vector<PlacedText> texts = placedTexts(doc);

        timer.restart();
        paintFloor(texts, doc, tmp.filePath(QStringLiteral("floor.pdf")));
        floorMs = std::min(floorMs, timer.nsecsElapsed() / 1e6);
    }
    std::printf("report_pdf: %d rows, %d pages\n", kRows, pages);
    std::printf("  print document, built and written: %8.1f ms\n", docMs);
    std::printf("  floor, texts painted straight:     %8.1f ms\n", floorMs);
    // The two minima may come from different runs; 110 ms against 100 ms prints 1.10x.
    std::printf("  ratio: %.2fx (target <= 1.1x)\n", docMs / floorMs);
    return 0;
}
