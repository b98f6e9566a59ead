// The delivery file: StripQuotes, the line splitter and the file reader over any bytes: what it
// lists is what the posting writes, and every change from the file is marked.
#include "database/deliverysql.h"
#include "fuzzsupport.h"
#include "hqexchange/deliveryfile.h"
#include "platform/numval.h"

#include <QFile>

// An input takes one of three paths: free text through the quote stripper and the splitter, a line
// built from known values and split again, or raw bytes written to a scratch file and read as a
// delivery list. The first and last check rules that hold for any content; the middle one knows
// the exact fields to expect.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    return 0;
}

namespace {
void stripQuotes(const QString &text)
{
    const QString out = StripQuotes(text);
    if (out.size() > text.size() || (!out.isEmpty() && !text.contains(out)))
        fuzzFail("StripQuotes gave text that is not part of its input", text + u" -> "_qs + out);
    // One character may go at each end, so 'ab' may shrink from 4 to 2 but no further. Texts of
    // one or two characters are left out.
    if (text.size() > 2 && out.size() < text.size() - 2)
        fuzzFail("StripQuotes dropped more than one character at an end", text + u" -> "_qs + out);
}

// Values written as the order file writes them (enclosed, the quote doubled) or bare (no comma,
// no leading quote) come back as they were, in order.
void splitRoundTrip(FuzzedDataProvider &fdp)
{
    QStringList values, written;
    QList<bool> wantEnclosed;
    const int count = fdp.ConsumeIntegralInRange(1, 6);
    for (int i = 0; i < count; ++i) {
        const QString value = fuzzText(fdp, 12);
        const int how = fdp.ConsumeIntegralInRange(0, 2);
        // A value drawn as bare but unable to stand bare is enclosed in single quotes instead: a,b
        // is written 'a,b'. wantEnclosed records the form really used, not the one drawn.
        const bool bare = how == 0 && !value.contains(u',') && !value.startsWith(u'\'') && !value.startsWith(u'"');
        const QChar quote = how == 2 ? u'"' : u'\'';
        values << value;
        wantEnclosed << !bare;
        written << (bare ? value : quote + QString(value).replace(quote, QString(2, quote)) + quote);
    }
    const QString line = written.join(u',');
    // A single empty bare value gives an empty line, which is not tested. Two of them give "," and
    // are.
    if (line.isEmpty())
        return;
    QList<bool> enclosed;
    const QStringList fields = SplitDeliveryLine(line, &enclosed);
    if (fields != values || enclosed != wantEnclosed)
        fuzzFail("a line written field by field reads back as other fields", line + u"\n->\n"_qs + fields.join(u'|'));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    switch (fdp.ConsumeIntegralInRange(0, 2)) {
    case 0: {
        const QString text = fuzzRest(fdp);
        stripQuotes(text);
        QList<bool> enclosed;
        const QStringList fields = SplitDeliveryLine(text, &enclosed);
        // Commas inside quotes do not split, so there may be fewer fields than commas plus one,
        // but not more. The enclosed flags must match the fields one to one.
        if (fields.size() != enclosed.size() || fields.size() > text.count(u',') + 1)
            fuzzFail("the splitter gave more fields than the line has commas", text);
        if (!text.contains(u'\'') && !text.contains(u'"') && fields.join(u',') != text)
            fuzzFail("a line without quotes is not cut at its commas", text);
        break;
    }
    case 1:
        splitRoundTrip(fdp);
        break;
    default: {
        const QString storeId = fuzzText(fdp, 8);
        const std::string bytes = fdp.ConsumeRemainingBytesAsString();
        const QString path = fuzzScratch() + QStringLiteral("/MatOrder.txt");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fuzzFail("cannot write the scratch file", path);
        f.write(bytes.data(), qint64(bytes.size()));
        f.close();
        DeliveryList list;
        // The result is ignored because arbitrary bytes may be refused; whatever lines were listed
        // are still checked.
        ReadDeliveryFile(path, storeId, list);
        for (const DeliveryLine &line : std::as_const(list.lines)) {
            // Cleaning a listed name again must change nothing.
            if (CleanDeliveryName(line.name) != line.name)
                fuzzFail("a listed name is not as the posting writes it", line.name);
            // What is listed unmarked is what the file says, and the tables can keep it.
            if (line.qtyFault.isEmpty() && (line.qty != NumText(NumVal(line.fileQty)) || !QuantityFits(line.qty)))
                fuzzFail("an unmarked quantity is not the file's number", line.fileQty + u" -> "_qs + line.qty);
            // The quantity is fixed at 0 so that the answer turns on the name.
            if (line.nameFault.isEmpty() && !DeliveryRowFault({line.name, QStringLiteral("0")}).isEmpty())
                fuzzFail("an unmarked name the tables cannot keep", line.name);
        }
        // Unlike in a date check, a box is no failure here: its text is taken and dropped.
        fuzzTakeBox();
        break;
    }
    }
    return 0;
}
