/*
 * Turns a material file's bytes into checked entries, or throws with nothing handed back. The
 * bytes are cut into lines first and decoded line by line, then split into fields. The header line
 * yields a list that maps each field position to a schema column, and every later line is read
 * through that map. Faults in the header end the reading at once, because the rows cannot be
 * understood without it. Faults in rows are gathered to the end so that one run reports many of
 * them.
 */
#include "database/matlistfile.h"

#include "database/sqltext.h"
#include "platform/codepage.h"
#include "platform/errnumbers.h"
#include "platform/numval.h"
#include "platform/zhqerror.h"

#include <QFile>
#include <QRegularExpression>
#include <QHash>

namespace {

// Messages kept for the final text; further faults are still counted, so that the text can give
// the total.
constexpr int kMaxErrors = 20;

struct Column
{
    QString name;
    QString label;   // how a message names it
    int width;       // characters; 0 for a number
};

// The order matters: ReadMatListFile keeps positions in this list as column numbers, and
// MatListFileColumns() is built from it so that the same position means the same column in both.
const QList<Column> &columnsInfo()
{
    static const QList<Column> columns = {
        {QStringLiteral("MatNo"), QStringLiteral("料號"), 20},       {QStringLiteral("MatName"), QStringLiteral("品名"), 50},
        {QStringLiteral("MatUnit"), QStringLiteral("單位"), 10},     {QStringLiteral("MatType"), QStringLiteral("類別"), 20},
        {QStringLiteral("MatPrice"), QStringLiteral("單價"), 0},     {QStringLiteral("SafeQty"), QStringLiteral("安全存量"), 0},
        {QStringLiteral("StandardQty"), QStringLiteral("標準存量"), 0}, {QStringLiteral("Remark"), QStringLiteral("備註"), 100},
    };
    return columns;
}

// The fields of a line, or false when a quoted field does not close where a field ends.
bool splitLine(QStringView line, QStringList &fields)
{
    // Each turn of the loop reads one field and then either ends the line or steps over a comma.
    // For example A1,"5"" pan, red", gives three fields: A1, then 5" pan, red, then an empty one,
    // because the last comma leaves i at the end of the line and one more turn adds the empty
    // field. When false is returned, the fields read so far stay in the list.
    fields.clear();
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (true) {
        while (i < n && line[i] == u' ')
            ++i;
        QString field;
        if (i < n && line[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] != u'"') {
                    field += line[i++];
                } else if (i + 1 < n && line[i + 1] == u'"') {
                    // Two quotes in a row stand for one quote in the value; a single one closes
                    // the field.
                    field += u'"';
                    i += 2;
                } else {
                    ++i;
                    closed = true;
                    break;
                }
            }
            while (i < n && line[i] == u' ')
                ++i;
            // After the closing quote only blanks may come before the comma or the end, so "ab"c
            // is refused rather than guessed at.
            if (!closed || (i < n && line[i] != u','))
                return false;
        } else {
            const qsizetype comma = line.indexOf(u',', i);
            const qsizetype end = comma < 0 ? n : comma;
            field = line.sliced(i, end - i).toString();
            i = end;
        }
        fields << TrimBlanks(field);
        if (i >= n)
            return true;
        ++i;   // the comma
    }
}

qsizetype characters(const QString &text)
{
    // Counts a surrogate pair as one character: its low half is skipped when a high half stands
    // before it. A rare Han character that takes two QChars thus uses one place of the column's
    // width.
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++count;
    }
    return count;
}

// The file's bytes cut into lines (CR and LF are single bytes in Big5 and UTF-8 alike).
QList<QByteArrayView> byteLines(QByteArrayView data)
{
    // The views point into data, which must outlive them. Blank lines are kept as empty views so
    // that index + 1 stays the file's line number. "a\r\nb\n" gives a and b: the CR LF pair is
    // stepped over as one end, and the final LF opens no further line.
    QList<QByteArrayView> lines;
    qsizetype pos = 0;
    const qsizetype n = data.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && data[end] != '\r' && data[end] != '\n')
            ++end;
        lines << data.sliced(pos, end - pos);
        pos = end + (end + 1 < n && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

} // namespace

const QStringList &MatListFileColumns()
{
    static const QStringList names = [] {
        QStringList out;
        for (const Column &c : columnsInfo())
            out << c.name;
        return out;
    }();
    return names;
}

MatListFile ReadMatListFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法讀取物料檔 %1 (%2)").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    // Tested before any decoding, since cutting at single CR and LF bytes would tear two-byte text
    // apart. The first mark also begins little-endian UTF-32.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("物料檔是 UTF-16 或 UTF-32 編碼, 請以 Big5 或含 BOM 的 UTF-8 存檔: %1").arg(path));
    // The decoder chooses the encoding from the first three bytes at most. The mark itself is cut
    // off before the lines are made, otherwise it would stick to the first column's name.
    CodePage::HqFileDecoder decoder(QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 3)));
    const QList<QByteArrayView> lines = byteLines(QByteArrayView(bytes).sliced(decoder.markSize()));

    MatListFile file;
    QStringList errors;
    int badCount = 0;
    const auto bad = [&](int line, const QString &text) {
        if (++badCount <= kMaxErrors)
            errors << QStringLiteral("第 %1 行: %2").arg(line).arg(text);
    };
    if (lines.isEmpty() || TrimBlanks(decoder.decode(lines[0])).isEmpty())
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("物料檔 %1 沒有標題行 (%2)").arg(path, MatListFileColumns().join(u',')));

    // The header: which schema column each field is.
    QList<int> columnOf;
    {
        // For a header of MATNAME,matno this leaves columnOf as 1, 0 and file.columns as MatName,
        // MatNo. Unknown and repeated names are not added, which would shift the positions, but
        // they also cause the throw below, so past this block columnOf has exactly one number for
        // each header field.
        QStringList names;
        if (!splitLine(decoder.decode(lines[0]), names))
            bad(1, QStringLiteral("引號不成對"));
        for (const QString &name : names) {
            // Searches from the last column down, so that at ends at -1 when no name matches.
            qsizetype at = MatListFileColumns().size() - 1;
            while (at >= 0 && MatListFileColumns()[at].compare(name, Qt::CaseInsensitive) != 0)
                --at;
            if (at < 0) {
                bad(1, QStringLiteral("不明的欄位 '%1' (可用的欄位: %2)").arg(name, MatListFileColumns().join(u',')));
            } else if (columnOf.contains(int(at))) {
                bad(1, QStringLiteral("欄位 %1 重複").arg(MatListFileColumns()[at]));
            } else {
                columnOf << int(at);
                file.columns << MatListFileColumns()[at];
            }
        }
        for (const char *required : {"MatNo", "MatName"}) {
            if (!file.has(QString::fromLatin1(required)))
                bad(1, QStringLiteral("缺少欄位 %1").arg(QString::fromLatin1(required)));
        }
        if (!errors.isEmpty())
            throw ZhqError(ErrNo::FileAccess, QStringLiteral("物料檔 %1 的標題行有誤, 未做任何變更:\n").arg(path) + errors.join(u'\n'));
    }

    // Takes an empty text, 12, 12. and .5 alike; a lone point also fits the pattern and is turned
    // away separately below.
    static const QRegularExpression number(QStringLiteral("^[0-9]{0,14}(\\.[0-9]{0,4})?$"));
    // Holds the line of each accepted material only. A line refused for another fault is not
    // entered, so a later line with its number is not called a duplicate.
    QHash<QString, int> lineOfNo;
    QStringList fields;
    file.entries.reserve(lines.size());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int lineNo = int(i + 1);
        const QString text = decoder.decode(lines[i]);
        if (TrimBlanks(text).isEmpty())
            continue;
        if (!splitLine(text, fields)) {
            bad(lineNo, QStringLiteral("引號不成對"));
            continue;
        }
        // Also guards the loop below, which uses each field's position as an index into columnOf.
        if (fields.size() != columnOf.size()) {
            bad(lineNo, QStringLiteral("有 %1 個欄位, 標題行有 %2 個").arg(fields.size()).arg(columnOf.size()));
            continue;
        }
        // The replacement character marks bytes that could not be decoded; the line is refused so
        // that a damaged name never reaches the master.
        if (text.contains(QChar::ReplacementCharacter)) {
            bad(lineNo, QStringLiteral("有無法解讀的字元 (檔案須為 %1 或含 BOM 的 UTF-8)").arg(CodePage::legacy()));
            continue;
        }
        MatListEntry e;
        e.line = lineNo;
        // A bad value clears this but does not end the loop, so the other columns of the line are
        // checked too.
        bool ok = true;
        for (qsizetype c = 0; c < fields.size(); ++c) {
            const Column &col = columnsInfo()[columnOf[c]];
            const QString &value = fields[c];
            if (col.width == 0) {
                if (!number.match(value).hasMatch() || value == QLatin1String(".")) {
                    bad(lineNo, QStringLiteral("%1 (%2) 不是數字: %3").arg(col.label, col.name, value));
                    ok = false;
                    continue;
                }
                // Only MatPrice, SafeQty and StandardQty have width 0, so the last choice below
                // means StandardQty; a new number column needs its own case here.
                const double v = NumVal(value);
                (col.name == QLatin1String("MatPrice") ? e.MatPrice : col.name == QLatin1String("SafeQty") ? e.SafeQty : e.StandardQty) = v;
                continue;
            }
            if (characters(value) > col.width) {
                bad(lineNo, QStringLiteral("%1 (%2) 超過 %3 字: %4").arg(col.label, col.name).arg(col.width).arg(value));
                ok = false;
                continue;
            }
            if (col.name == QLatin1String("MatNo"))
                e.MatNo = value;
            else if (col.name == QLatin1String("MatName"))
                e.MatName = value;
            else if (col.name == QLatin1String("MatUnit"))
                e.MatUnit = value;
            else if (col.name == QLatin1String("MatType"))
                e.MatType = value;
            else
                e.Remark = value;
        }
        if (!ok)
            continue;
        // Checked after the whole line is read, as the header may put MatNo at any position.
        if (e.MatNo.isEmpty()) {
            bad(lineNo, QStringLiteral("料號 (MatNo) 是空的"));
            continue;
        }
        if (e.MatName.isEmpty()) {
            bad(lineNo, QStringLiteral("品名 (MatName) 是空的"));
            continue;
        }
        // Numbers are compared exactly, letter case included; the first line with a number keeps
        // it.
        const auto seen = lineOfNo.constFind(e.MatNo);
        if (seen != lineOfNo.constEnd()) {
            bad(lineNo, QStringLiteral("料號 %1 與第 %2 行重複").arg(e.MatNo).arg(*seen));
            continue;
        }
        lineOfNo.insert(e.MatNo, lineNo);
        file.entries.append(std::move(e));
    }
    // A file cut short after its header must not pass for an empty master (--materials-replace).
    if (errors.isEmpty() && file.entries.isEmpty())
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("物料檔 %1 沒有任何物料, 未做任何變更").arg(path));
    // When every row is bad this message is the one thrown, not the one about a file without
    // materials, which needs an empty error list.
    if (!errors.isEmpty()) {
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("物料檔 %1 有錯誤的資料行, 未做任何變更:\n").arg(path) + errors.join(u'\n')
                                              + (badCount > kMaxErrors ? QStringLiteral("\n(共 %1 行有誤, 只列出前 %2 行)").arg(badCount).arg(kMaxErrors) : QString()));
    }
    return file;
}
