#include "deliveryfile.h"

#include "codepage.h"
#include "errlog.h"
#include "zhqerror.h"

#include <QFile>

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

bool ReadDeliveryFile(const QString &path, const QString &storeId, DeliveryList &list)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法讀取檔案: %1 (%2)").arg(path, file.errorString()));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法讀取檔案: %1 (%2)").arg(path, file.errorString()));
        file.close();
        if (bytes.isEmpty())
            throw ZhqError(ErrNo::InputPastEnd, QStringLiteral("輸入超過檔案結尾"));
        const QString text = CodePage::fromFile(bytes);

        // Lines end in CR LF, LF or CR; the last line needs no end.
        const qsizetype n = text.size();
        qsizetype pos = 0;
        bool header = true;
        while (pos < n) {
            qsizetype end = pos;
            while (end < n && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            const QStringView line = QStringView(text).mid(pos, end - pos);
            pos = end;
            if (pos < n && text[pos] == u'\r')
                ++pos;
            if (pos < n && text[pos] == u'\n')
                ++pos;
            if (header) {
                header = false;
                continue;
            }
            if (line.isEmpty())
                throw ZhqError(ErrNo::SubscriptOutOfRange, QStringLiteral("空白行: 陣列索引超出範圍"));
            // Most lines belong to other stores: their other fields are never cut.
            if (storeField(line) != storeId)
                continue;
            QList<bool> enclosed;
            const QStringList fields = SplitDeliveryLine(line.toString(), &enclosed);
            if (fields.size() < 5)
                throw ZhqError(ErrNo::SubscriptOutOfRange, QStringLiteral("欄位不足: 陣列索引超出範圍"));
            auto field = [&](int i) { return enclosed[i] ? fields[i] : StripQuotes(fields[i]); };
            list.date = field(1);
            const QString qty = field(4);
            list.rows.append({field(3), qty, qty});
        }
        return true;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("LoadTextToDB"), e);
    }
    return false;
}
