// The sheet's format string ("^a|<b|>c"), followed by rows added as tab-separated text.
#include "controls/sheet.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    // The heading text is drawn first with a 200-byte limit because fuzzRest then takes everything
    // left in the input.
    const QString format = fuzzText(fdp, 200);
    const QString row = fuzzRest(fdp);
    Sheet sheet;
    sheet.setFormatString(format);
    const int cols = sheet.cols();
    // Bars separate headings, so "^a|<b|>c" has two bars and at most three columns; fewer are
    // accepted.
    if (cols < 0 || cols > format.count(u'|') + 1)
        fuzzFail("the format string gave a column count it does not hold", format);
    const QStringList heads = format.split(u'|');
    for (int c = 0; c < cols; ++c) {
        QString head = heads.value(c);
        // One mark at most is dropped: "^^a" must show as "^a".
        if (head.startsWith(u'^') || head.startsWith(u'<') || head.startsWith(u'>'))
            head.remove(0, 1);
        if (sheet.textMatrix(0, c) != head)
            fuzzFail("a heading of the format string is not shown as written", format);
        sheet.cellAlignment(0, c);
    }
    sheet.addItem(row);
    sheet.autoSize(0, cols - 1);
    return 0;
}
