#pragma once
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRectF>
#include <QString>
#include <vector>

#include "controls/printdoc.h"

// The floor of the PDF benchmarks: a document's texts, taken out before the clock starts, then
// painted straight onto a PDF printer of the document's page size, with nothing else done.
struct PlacedText
{
    int page;
    QFont font;
    QRectF rect;
    int flags;
    QString text;
};

inline std::vector<PlacedText> placedTexts(const PrintDoc &doc)
{
    std::vector<PlacedText> texts;
    for (int page = 1; page <= doc.PageCount(); ++page)
        for (const auto *list : {&doc.PageItems(page), &doc.OverlayItems(page)})
            for (const PrintDocItem &item : *list)
                if (item.kind == PrintDocItem::Text)
                    texts.push_back({page, doc.ItemFont(item.font), item.rect, item.flags, item.text});
    return texts;
}

inline void paintFloor(const std::vector<PlacedText> &texts, const PrintDoc &doc, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QSizeF(doc.PageWidth() / 20.0, doc.PageHeight() / 20.0), QPageSize::Point));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setFullPage(true);
    QPainter p(&printer);
    p.scale(printer.logicalDpiX() / 1440.0, printer.logicalDpiY() / 1440.0);
    int page = 1;
    for (const PlacedText &t : texts) {
        while (t.page > page) {
            printer.newPage();
            ++page;
        }
        if (p.font() != t.font)
            p.setFont(t.font);
        p.drawText(t.rect, t.flags, t.text);
    }
    while (page++ < doc.PageCount())
        printer.newPage();
}
