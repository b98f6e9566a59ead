#include "controls/sheetfind.h"

#include "controls/sheet.h"

#include <QAbstractItemModel>
#include <algorithm>
#include <limits>

namespace {

// Characters compatibility normalisation and case folding leave as they are, outside ASCII:
// the CJK ideographs and Hangul syllables material names are mostly made of.
bool foldsToItself(char16_t u)
{
    return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7A3);
}

// Appends the folded text; line breaks become blanks, as '\n' ends a row in the index.
void appendFolded(QString &out, QStringView text)
{
    // The common case, folded in place: no string is made for it.
    const qsizetype at = out.size();
    out.resize(at + text.size());
    QChar *d = out.data() + at;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            *d++ = u == u'\n' || u == u'\r' ? QChar(u' ') : (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 32)) : c;
        else if (foldsToItself(u))
            *d++ = c;
        else
            break;
    }
    if (d == out.data() + out.size())
        return;
    out.truncate(at);
    QString folded = text.toString().normalized(QString::NormalizationForm_KC).toCaseFolded();
    folded.replace(u'\n', u' ').replace(u'\r', u' ');
    out.append(folded);
}

} // namespace

SheetFind::SheetFind(Sheet *sheet, int numberCol, int nameCol, QObject *parent)
    : QObject(parent), m_sheet(sheet), m_numberCol(numberCol), m_nameCol(nameCol)
{
    const QAbstractItemModel *model = sheet->model();
    const auto drop = [this] { invalidate(); };
    connect(model, &QAbstractItemModel::modelReset, this, drop);
    connect(model, &QAbstractItemModel::rowsInserted, this, drop);
    connect(model, &QAbstractItemModel::rowsRemoved, this, drop);
    connect(model, &QAbstractItemModel::rowsMoved, this, drop);
    connect(model, &QAbstractItemModel::columnsInserted, this, drop);
    connect(model, &QAbstractItemModel::columnsRemoved, this, drop);
    connect(model, &QAbstractItemModel::layoutChanged, this, drop);
    // Quantities typed into the sheet leave the index as it is.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        const auto inside = [&](int col) { return col >= from.column() && col <= to.column(); };
        if (inside(m_nameCol) || (m_numberCol >= 0 && inside(m_numberCol)))
            invalidate();
    });
}

QString SheetFind::fold(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendFolded(out, text);
    return out;
}

void SheetFind::build()
{
    m_firstRow = m_sheet->fixedRows();
    m_rowCount = std::max(0, m_sheet->rows() - m_firstRow);
    // Emptied, not freed: a reload of a like sheet writes into the memory it had.
    m_names.resize(0);
    m_numbers.resize(0);
    m_numbers.append(u'\n');
    m_nameStarts.resize(m_rowCount);
    m_numberStarts.resize(m_numberCol >= 0 ? m_rowCount : 0);
    // Sized from rows spread over the sheet, so that a large one grows its strings once.
    const int sample = std::min(m_rowCount, 64);
    qsizetype nameChars = 0, numberChars = 0;
    for (int k = 0; k < sample; ++k) {
        const int row = m_firstRow + int(qint64(k) * m_rowCount / sample);
        nameChars += m_sheet->textMatrix(row, m_nameCol).size() + 1;
        if (m_numberCol >= 0)
            numberChars += m_sheet->textMatrix(row, m_numberCol).size() + 1;
    }
    if (sample > 0) {
        m_names.reserve(nameChars * m_rowCount / sample * 9 / 8);
        m_numbers.reserve(numberChars * m_rowCount / sample * 9 / 8 + 1);
    }
    for (int i = 0; i < m_rowCount; ++i) {
        const int row = m_firstRow + i;
        m_nameStarts[i] = m_names.size();
        appendFolded(m_names, m_sheet->textMatrix(row, m_nameCol));
        m_names.append(u'\n');
        if (m_numberCol >= 0) {
            m_numberStarts[i] = m_numbers.size();
            appendFolded(m_numbers, m_sheet->textMatrix(row, m_numberCol));
            m_numbers.append(u'\n');
        }
    }
    const auto count = [](const QString &hay, std::vector<quint32> &counts) {
        counts.assign(0x10000, 0);
        for (QChar c : hay)
            ++counts[c.unicode()];
    };
    count(m_names, m_nameCounts);
    count(m_numbers, m_numberCounts);
    m_valid = true;
}

int SheetFind::next(const QString &hay, const QList<qsizetype> &starts, const std::vector<quint32> &counts,
                    QStringView needle, int from, int to, bool whole)
{
    if (from >= to)
        return -1;
    // A whole number's needle starts with the '\n' before the row's text.
    const qsizetype begin = starts[from] - (whole ? 1 : 0);
    // No needle holds '\n', so none runs from one row into the next: the search ends where
    // row `to` starts.
    const qsizetype end = to < starts.size() ? starts[to] : hay.size();
    const QStringView view = QStringView(hay).first(end);
    // The needle's rarest character in the index: none at all is no match, and a rare one is
    // looked for alone (a vectorised search), the needle compared only where it stands.
    qsizetype anchor = 0;
    quint32 least = std::numeric_limits<quint32>::max();
    for (qsizetype k = 0; k < needle.size(); ++k) {
        const quint32 n = counts[needle[k].unicode()];
        if (n < least) {
            least = n;
            anchor = k;
        }
    }
    if (least == 0)
        return -1;
    qsizetype at = -1;
    if (least <= quint32(view.size() / 64)) {
        const QChar rare = needle[anchor];
        for (qsizetype p = view.indexOf(rare, begin + anchor); p >= 0; p = view.indexOf(rare, p + 1)) {
            const qsizetype start = p - anchor;
            if (start + needle.size() > view.size())
                break;
            if (view.sliced(start, needle.size()) == needle) {
                at = start;
                break;
            }
        }
    } else {
        at = view.indexOf(needle, begin);
    }
    if (at < 0)
        return -1;
    const qsizetype rowStart = whole ? at + 1 : at;
    return int(std::upper_bound(starts.cbegin(), starts.cend(), rowStart) - starts.cbegin()) - 1;
}

SheetFind::Match SheetFind::find(QStringView text, int fromRow)
{
    if (!m_sheet)
        return {};
    const QString needle = fold(text.trimmed());
    if (needle.isEmpty())
        return {};
    if (!m_valid || m_firstRow != m_sheet->fixedRows() || m_firstRow + m_rowCount != m_sheet->rows())
        build();
    if (m_rowCount == 0)
        return {};
    int from = fromRow - m_firstRow;
    if (from < 0 || from >= m_rowCount)
        from = 0;
    // From the row on, then from the top up to it.
    const auto wrapped = [&](auto search) {
        const int i = search(from, m_rowCount);
        return i >= 0 ? i : search(0, from);
    };
    if (m_numberCol >= 0) {
        const QString whole = u'\n' + needle + u'\n';
        const int i = wrapped(
            [&](int a, int b) { return next(m_numbers, m_numberStarts, m_numberCounts, whole, a, b, true); });
        if (i >= 0)
            return {m_firstRow + i, true};
    }
    const int i = wrapped([&](int a, int b) {
        const int byName = next(m_names, m_nameStarts, m_nameCounts, needle, a, b, false);
        // The numbers only need searching before the first name found.
        const int byNumber = m_numberCol < 0 ? -1
                                              : next(m_numbers, m_numberStarts, m_numberCounts, needle, a,
                                                     byName >= 0 ? byName : b, false);
        if (byNumber >= 0 && (byName < 0 || byNumber < byName))
            return byNumber;
        return byName;
    });
    return i >= 0 ? Match{m_firstRow + i, false} : Match{};
}
