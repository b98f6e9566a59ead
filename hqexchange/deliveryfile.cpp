#include "hqexchange/deliveryfile.h"

#include "database/deliverysql.h"
#include "database/sqltext.h"
#include "platform/codepage.h"
#include "platform/numval.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace {

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// The field starting at from: its text and where the next one starts (past the comma), or -1
// after the last field.
QString nextField(QStringView line, qsizetype from, qsizetype &next, bool &enclosed)
{
    enclosed = false;
    const qsizetype n = line.size();
    if (from < n && isQuote(line[from])) {
        const QChar quote = line[from];
        QString text;
        qsizetype i = from + 1;
        qsizetype runStart = i;
        while (i < n) {
            if (line[i] != quote) {
                ++i;
                continue;
            }
            if (i + 1 < n && line[i + 1] == quote) {
                text += line.mid(runStart, i + 1 - runStart);
                i += 2;
                runStart = i;
                continue;
            }
            // A closing quote only where the field ends; otherwise the field is not enclosed.
            if (i + 1 == n || line[i + 1] == u',') {
                text += line.mid(runStart, i - runStart);
                enclosed = true;
                next = i + 1 == n ? -1 : i + 2;
                return text;
            }
            break;
        }
    }
    const qsizetype comma = line.indexOf(u',', from);
    if (comma < 0) {
        next = -1;
        return line.mid(from).toString();
    }
    next = comma + 1;
    return line.mid(from, comma - from).toString();
}

// Field 0 of a line, cleaned as a store field is compared.
QString storeField(QStringView line)
{
    qsizetype next = 0;
    bool enclosed = false;
    const QString field = nextField(line, 0, next, enclosed);
    return enclosed ? field : StripQuotes(field);
}

} // namespace

QString StripQuotes(const QString &text)
{
    if (text.size() < 2)
        return text;
    if (text == QLatin1String("''"))
        return QString();
    qsizetype from = 0;
    qsizetype to = text.size();
    if (isQuote(text.front()))
        ++from;
    if (isQuote(text.back()))
        --to;
    if (to <= from)
        return text;
    return text.mid(from, to - from);
}

QStringList SplitDeliveryLine(const QString &line, QList<bool> *enclosed)
{
    QStringList fields;
    if (enclosed)
        enclosed->clear();
    // An empty line has no fields at all, as a split of empty text gives none.
    if (line.isEmpty())
        return fields;
    qsizetype from = 0;
    while (from >= 0) {
        qsizetype next = -1;
        bool isEnclosed = false;
        fields << nextField(line, from, next, isEnclosed);
        if (enclosed)
            enclosed->append(isEnclosed);
        from = next;
    }
    return fields;
}

namespace {

// What a clean quantity looks like: a plain decimal number, as an edit of the list must be.
bool isPlainNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

DeliveryLine takeLine(const QString &rawName, const QString &fileQty, qsizetype fileLine)
{
    DeliveryLine line;
    line.fileLine = fileLine;
    line.name = CleanDeliveryName(rawName);
    QStringList nameFaults;
    if (std::any_of(rawName.begin(), rawName.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        nameFaults << QStringLiteral("名稱含控制字元，已刪除");
    if (line.name.contains(QChar(QChar::ReplacementCharacter)))
        nameFaults << QStringLiteral("名稱有無法辨識的字元");
    if (line.name.isEmpty())
        nameFaults << QStringLiteral("名稱空白");
    if (line.name.toUcs4().size() > kDeliveryNameChars)
        nameFaults << QStringLiteral("名稱超過 %1 個字").arg(kDeliveryNameChars);
    line.nameFault = nameFaults.join(QStringLiteral("；"));

    line.fileQty = fileQty;
    const QString trimmed = TrimBlanks(fileQty);
    if (!QuantityFits(fileQty)) {
        line.qty = trimmed;
        line.qtyFault = QStringLiteral("數量 %1 超出範圍，請修改").arg(trimmed);
    } else {
        line.qty = NumText(NumVal(fileQty));
        if (trimmed.isEmpty())
            line.qtyFault = QStringLiteral("數量空白，以 0 轉入");
        else if (!isPlainNumber(trimmed))
            line.qtyFault = QStringLiteral("數量「%1」不是數字，以 %2 轉入").arg(trimmed, line.qty);
    }
    return line;
}

// An id the raw bytes of a line can be searched for: ASCII, which every station code page keeps
// as it is, without the quotes that enclose a field or the characters some code pages move.
bool findableInBytes(const QString &storeId)
{
    return std::all_of(storeId.begin(), storeId.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'\'' && c != u'"' && c != u'\\' && c != u'~';
    });
}

} // namespace

bool ReadDeliveryFile(const QString &path, const QString &storeId, DeliveryList &list)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法讀取檔案: %1 (%2)").arg(path, file.errorString()));

        std::optional<CodePage::HqFileDecoder> decoder;
        const bool prefilter = findableInBytes(storeId);
        const QByteArray id = storeId.toLatin1();
        qsizetype lineNo = 0;
        auto refuseLength = [&](qsizetype bytes) {
            if (bytes > kMaxDeliveryLineBytes)
                throw ZhqError(ErrNo::SubscriptOutOfRange, QStringLiteral("第 %1 行超過 %2 位元組，不是配送檔")
                                                               .arg(lineNo + 1)
                                                               .arg(kMaxDeliveryLineBytes));
        };
        auto takeRaw = [&](QByteArrayView raw) {
            refuseLength(raw.size());
            if (++lineNo == 1)
                return;
            if (raw.isEmpty())
                throw ZhqError(ErrNo::SubscriptOutOfRange, QStringLiteral("空白行: 陣列索引超出範圍"));
            // Most lines belong to other stores: they are skipped on their bytes, never decoded.
            if (prefilter && !raw.startsWith(id) && !((raw[0] == '\'' || raw[0] == '"') && raw.sliced(1).startsWith(id)))
                return;
            const QString line = decoder->decode(raw);
            if (storeField(line) != storeId)
                return;
            QList<bool> enclosed;
            const QStringList fields = SplitDeliveryLine(line, &enclosed);
            if (fields.size() < 5)
                throw ZhqError(ErrNo::SubscriptOutOfRange, QStringLiteral("欄位不足: 陣列索引超出範圍"));
            auto field = [&](int i) { return enclosed[i] ? fields[i] : StripQuotes(fields[i]); };
            list.date = field(1);
            list.lines.append(takeLine(field(3), field(4), lineNo));
        };

        constexpr qint64 kChunk = 1 << 16;
        QByteArray chunk(kChunk, Qt::Uninitialized);
        QByteArray pending;       // the start of a line that runs on into the next chunk
        bool skipLf = false;      // the last chunk ended in CR: a LF starting this one ends nothing
        bool any = false;
        while (true) {
            const qint64 got = file.read(chunk.data(), kChunk);
            if (got < 0)
                throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法讀取檔案: %1 (%2)").arg(path, file.errorString()));
            if (got == 0)
                break;
            QByteArrayView data(chunk.constData(), got);
            if (!any) {
                any = true;
                // Its bytes would pass for Big5 with no line of this store: a silent empty list.
                if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF") || data.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
                    throw ZhqError(ErrNo::FileAccess,
                                   QStringLiteral("配送檔是 UTF-16 或 UTF-32 編碼, 無法讀取; 請總公司以 Big5 或 UTF-8 傳送: %1").arg(path));
                decoder.emplace(data);
                data = data.sliced(decoder->markSize());
            }
            const qsizetype n = data.size();
            qsizetype pos = 0;
            if (skipLf && n > 0 && data[0] == '\n')
                pos = 1;
            skipLf = false;
            while (pos < n) {
                qsizetype end = pos;
                while (end < n && data[end] != '\r' && data[end] != '\n')
                    ++end;
                if (end == n) {
                    pending.append(data.sliced(pos));
                    break;
                }
                if (pending.isEmpty()) {
                    takeRaw(data.sliced(pos, end - pos));
                } else {
                    pending.append(data.sliced(pos, end - pos));
                    takeRaw(pending);
                    pending.clear();
                }
                if (data[end] == '\r' && end + 1 == n)
                    skipLf = true;
                pos = end + (data[end] == '\r' && end + 1 < n && data[end + 1] == '\n' ? 2 : 1);
            }
            refuseLength(pending.size());
        }
        if (!any)
            throw ZhqError(ErrNo::InputPastEnd, QStringLiteral("輸入超過檔案結尾"));
        // The last line needs no end.
        if (!pending.isEmpty())
            takeRaw(pending);
        return true;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("LoadTextToDB"), e);
    }
    return false;
}
