#include "sheetfind.h"

#include "sheet.h"

#include <QAbstractItemModel>
#include <algorithm>

namespace {

bool isAscii(QStringView s)
{
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Appends the folded text; line breaks become blanks, as '\n' ends a row in the index.
void appendFolded(QString &out, QStringView text)
{
    if (isAscii(text)) {
        // The common case, folded in place: no string is made for it.
        for (QChar c : text) {
            const char16_t u = c.unicode();
            out.append(u == u'\n' || u == u'\r' ? QChar(u' ') : (u >= u'A' && u <= u'Z') ? QChar(u + 32) : c);
        }
        return;
    }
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
    m_names.clear();
    m_numbers = QStringLiteral("\n");
    m_nameStarts.resize(m_rowCount);
    m_numberStarts.resize(m_numberCol >= 0 ? m_rowCount : 0);
    // Sized from the first rows: one allocation for sheets of like names.
    const int sample = std::min(m_rowCount, 64);
    qsizetype nameChars = 0, numberChars = 0;
    for (int i = 0; i < sample; ++i) {
        nameChars += m_sheet->textMatrix(m_firstRow + i, m_nameCol).size() + 1;
        if (m_numberCol >= 0)
            numberChars += m_sheet->textMatrix(m_firstRow + i, m_numberCol).size() + 1;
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
    m_valid = true;
}

int SheetFind::next(const QString &hay, const QList<qsizetype> &starts, QStringView needle, int from, int to,
                    bool whole)
{
    if (from >= to)
        return -1;
    // A whole number's needle starts with the '\n' before the row's text.
    const qsizetype begin = starts[from] - (whole ? 1 : 0);
    // No needle holds '\n', so none runs from one row into the next: the search ends where
    // row `to` starts.
    const qsizetype end = to < starts.size() ? starts[to] : hay.size();
    const qsizetype at = QStringView(hay).first(end).indexOf(needle, begin);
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
        const int i = wrapped([&](int a, int b) { return next(m_numbers, m_numberStarts, whole, a, b, true); });
        if (i >= 0)
            return {m_firstRow + i, true};
    }
    const int i = wrapped([&](int a, int b) {
        const int byName = next(m_names, m_nameStarts, needle, a, b, false);
        // The numbers only need searching before the first name found.
        const int byNumber = m_numberCol >= 0 ? next(m_numbers, m_numberStarts, needle, a, byName >= 0 ? byName : b, false) : -1;
        if (byNumber >= 0 && (byName < 0 || byNumber < byName))
            return byNumber;
        return byName;
    });
    return i >= 0 ? Match{m_firstRow + i, false} : Match{};
}
