// The order file writer and the delivery file reader together: rows written by SaveRST2CSV and
// read back by ReadDeliveryFile are the rows written.
//
// The rows are restricted to what the file format can carry: texts without commas, line breaks
// or NULs (the writer replaces or drops them on purpose), without outer blanks (literals are
// trimmed), in characters the legacy code page holds; dates of years 1000 to 9999 (four-digit
// years); finite numbers. Names come back as the delivery list cleans them.
#include "database/deliverysql.h"
#include "fuzzsupport.h"
#include "hqexchange/deliveryfile.h"
#include "hqexchange/orderupload.h"
#include "platform/codepage.h"
#include "platform/numval.h"
#include "platform/recordset.h"

#include <QDateTime>
#include <QFile>
#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    return 0;
}

namespace {
bool carried(const QString &text)
{
    return !text.contains(u',') && !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(u'\0'))
           && !text.startsWith(u' ') && !text.endsWith(u' ') && CodePage::canEncode(text);
}

QString carriedText(FuzzedDataProvider &fdp)
{
    const QString text = fuzzText(fdp, 16);
    return carried(text) ? text : QString();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    const bool rno = fdp.ConsumeBool();
    const QString storeId = carriedText(fdp);
    QStringList fields{u"StoreID"_qs, u"OrderDate"_qs, u"OrderNo"_qs, u"MatName"_qs, u"Qty"_qs, u"Remark"_qs};
    QList<QMetaType> types{QMetaType(QMetaType::QString), QMetaType(QMetaType::QDateTime), QMetaType(QMetaType::QString),
                           QMetaType(QMetaType::QString), QMetaType(QMetaType::Double), QMetaType(QMetaType::QString)};
    if (rno) {
        fields.prepend(u"RNO"_qs);
        types.prepend(QMetaType(QMetaType::Int));
    }
    QList<QVariantList> rows;
    QList<QStringList> expected;
    QString lastDate;
    const int count = fdp.ConsumeIntegralInRange(1, 4);
    for (int r = 0; r < count; ++r) {
        const QDate date(fdp.ConsumeIntegralInRange(1000, 9999), fdp.ConsumeIntegralInRange(1, 12),
                         fdp.ConsumeIntegralInRange(1, 28));
        const QTime time(fdp.ConsumeIntegralInRange(0, 23), fdp.ConsumeIntegralInRange(0, 59),
                         fdp.ConsumeIntegralInRange(0, 59));
        const QDateTime when(date, time);
        const QString orderNo = carriedText(fdp);
        const QString name = carriedText(fdp);
        const double qty = fdp.ConsumeFloatingPoint<double>();
        const QString remark = carriedText(fdp);
        if (!std::isfinite(qty))
            return 0;
        QVariantList row{storeId, when, orderNo, name, qty, remark};
        if (rno)
            row.prepend(r + 1);
        rows << row;
        expected << QStringList{name, NumText(qty), NumText(qty)};
        lastDate = when.toString(u"yyyy/MM/dd HH:mm:ss"_qs);
    }
    Recordset rst(fields, rows);
    rst.setFieldTypes(types);
    const QString path = fuzzScratch() + QStringLiteral("/DDMO_order.txt");
    QFile::remove(path);
    if (!SaveRST2CSV(rst, path))
        fuzzFail("the order file was not written", fuzzTakeBox());

    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fuzzFail("the order file cannot be read", path);
    const QByteArray bytes = f.readAll();
    f.close();

    DeliveryList list;
    if (!ReadDeliveryFile(path, storeId, list))
        fuzzFail("the order file does not read as a delivery file", fuzzTakeBox());
    if (list.lines.size() != expected.size() || list.date != lastDate) {
        fuzzFail("the rows read back are not the rows written",
                 QString::fromUtf8(bytes) + u"\n-> "_qs + QString::number(list.lines.size()) + u" rows, date "_qs + list.date);
    }
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const DeliveryLine &line = list.lines[i];
        if (line.name != CleanDeliveryName(expected[i][0]) || NumVal(line.qty) != NumVal(expected[i][1]))
            fuzzFail("a row read back is not the row written",
                     expected[i].join(u'|') + u"\n->\n"_qs + line.name + u'|' + line.qty);
    }
    return 0;
}
