// The print document's tables: any "#"/";" format, heading and body, laid out on pages, then
// the first page painted.
#include "controls/printdoc.h"
#include "fuzzsupport.h"
#include "platform/zhqerror.h"

#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    const QString format = fuzzText(fdp, 80);
    const QString heading = fuzzText(fdp, 80);
    const bool append = fdp.ConsumeBool();
    const QString more = append ? fuzzText(fdp, 200) : QString();
    const QString body = fuzzRest(fdp);
    PrintDoc doc;
    doc.StartDoc();
    try {
        doc.AddTable(format, heading, body);
        if (append)
            doc.AddTable(format, heading, more, PrintDoc::NoShade, PrintDoc::NoShade, true);
    } catch (const ZhqError &) {
        // An empty format is refused, as documented.
    }
    doc.EndDoc();
    if (doc.PageCount() < 1)
        fuzzFail("a document without pages", format);
    for (int page = 1; page <= doc.PageCount(); ++page)
        doc.PageTexts(page);
    QImage image(200, 280, QImage::Format_RGB32);
    QPainter painter(&image);
    doc.RenderPage(painter, 1);
    return 0;
}
