/*
 * Holds a sheet's texts, colours and alignments and serves them to Qt views as a table model.
 * Setters count rows from the top of the sheet, while the model's own rows leave out the first
 * headerRows() rows, so data(), setData() and flags() add that number and the change signals
 * subtract it. Colours and alignments set for single cells sit in sparse maps keyed by sheet row
 * and column, and override the defaults. Changes of shape run between Qt's begin and end calls;
 * other changes are announced once stored.
 */
#include "controls/sheetmodel.h"

#include <QApplication>
#include <QPalette>

namespace {
const Qt::Alignment kDefaultAlign = Qt::AlignLeft | Qt::AlignVCenter;
}

SheetModel::SheetModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // One row with one empty cell, and one alignment entry for its column. The rows and both
    // alignment lists must stay m_cols long, as lookups check the column against m_cols alone.
    m_cells.append(QStringList(QString()));
    m_colAlign.append(kDefaultAlign);
    m_headerAlign.append(kDefaultAlign);
}

int SheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows() - headerRows();
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + headerRows();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell(row, col);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(row, col));
    case Qt::BackgroundRole: {
        const QColor color = cellColor(row, col);
        // An invalid colour means none was set, and the empty answer leaves the view its own
        // background.
        if (color.isValid())
            return color;
        return {};
    }
    default:
        return {};
    }
}

bool SheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setCell(index.row() + headerRows(), index.column(), value.toString());
    return true;
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sheet row 0 supplies the header texts; vertical headers, and all headers while there is no
    // header row, fall back to Qt's numbering.
    if (orientation != Qt::Horizontal || headerRows() == 0 || section < 0 || section >= m_cols)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return cell(0, section);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(0, section));
    default:
        return {};
    }
}

Qt::ItemFlags SheetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int row = index.row() + headerRows();
    // A fixed row past the header rows is an ordinary model row, shown but neither selectable nor
    // editable, whatever m_editable says.
    if (row < m_fixedRows || index.column() < m_fixedCols)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

void SheetModel::setRows(int rows)
{
    rows = qMax(0, rows);
    const int old = this->rows();
    if (rows == old)
        return;
    const int hr = headerRows();
    if (rows < m_fixedRows) {
        // Fixed rows cannot outnumber the rows.
        beginResetModel();
        m_cells.resize(rows);
        m_fixedRows = rows;
        endResetModel();
    } else if (rows < old) {
        // The range is inclusive and in model rows: cutting 5 sheet rows to 3 with one header row
        // removes model rows 2 to 3.
        beginRemoveRows({}, rows - hr, old - 1 - hr);
        m_cells.resize(rows);
        endRemoveRows();
    } else {
        beginInsertRows({}, old - hr, rows - 1 - hr);
        m_cells.reserve(rows);
        const QStringList empty(m_cols, QString());
        while (m_cells.size() < rows)
            m_cells.append(empty);
        endInsertRows();
    }
    // Colours and alignments of cells that are gone must not come back with new rows.
    for (auto it = m_cellColor.begin(); it != m_cellColor.end();)
        it = int(it.key() >> 32) >= rows ? m_cellColor.erase(it) : std::next(it);
    // The key's upper 32 bits are the sheet row and the lower 32 the column, so this drops the
    // entries from row `rows` on.
    for (auto it = m_cellAlign.begin(); it != m_cellAlign.end();)
        it = int(it.key() >> 32) >= rows ? m_cellAlign.erase(it) : std::next(it);
}

void SheetModel::setCols(int cols)
{
    cols = qMax(0, cols);
    if (cols == m_cols)
        return;
    beginResetModel();
    m_cols = cols;
    for (QStringList &row : m_cells) {
        while (row.size() < cols)
            row.append(QString());
        row.resize(cols);
    }
    // Columns that stay keep their alignment; new ones get the default.
    m_colAlign.resize(cols, kDefaultAlign);
    m_headerAlign.resize(cols, kDefaultAlign);
    if (m_fixedCols > cols)
        m_fixedCols = cols;
    for (auto it = m_cellColor.begin(); it != m_cellColor.end();)
        it = int(it.key() & 0xFFFFFFFF) >= cols ? m_cellColor.erase(it) : std::next(it);
    for (auto it = m_cellAlign.begin(); it != m_cellAlign.end();)
        it = int(it.key() & 0xFFFFFFFF) >= cols ? m_cellAlign.erase(it) : std::next(it);
    endResetModel();
}

void SheetModel::setFixedRows(int fixedRows)
{
    fixedRows = qBound(0, fixedRows, rows());
    if (fixedRows == m_fixedRows)
        return;
    // A reset rather than row signals, as the split between header and model rows may move and
    // renumber the model rows.
    beginResetModel();
    m_fixedRows = fixedRows;
    endResetModel();
}

void SheetModel::setFixedCols(int fixedCols)
{
    fixedCols = qBound(0, fixedCols, m_cols);
    if (fixedCols == m_fixedCols)
        return;
    beginResetModel();
    m_fixedCols = fixedCols;
    endResetModel();
}

void SheetModel::appendRow(const QStringList &values)
{
    // Surplus values are cut and missing ones filled with empty texts: with three columns, two
    // values gain one empty cell.
    QStringList row = values.mid(0, m_cols);
    while (row.size() < m_cols)
        row.append(QString());
    const int viewRow = rows() - headerRows();
    beginInsertRows({}, viewRow, viewRow);
    m_cells.append(row);
    endInsertRows();
}

void SheetModel::appendRows(const QList<QStringList> &rows)
{
    // The rows' texts are shared, not copied, until a row is cut or padded.
    appendRows(QList<QStringList>(rows));
}

// Takes the rows over and leaves the caller's list empty. The batch is announced as one insertion,
// however many rows come; an empty list returns early because Qt's insertion range needs at least
// one row.
void SheetModel::appendRows(QList<QStringList> &&rows)
{
    if (rows.isEmpty())
        return;
    const int viewRow = this->rows() - headerRows();
    beginInsertRows({}, viewRow, viewRow + int(rows.size()) - 1);
    m_cells.reserve(m_cells.size() + rows.size());
    for (QStringList &row : rows) {
        if (row.size() != m_cols)
            row.resize(m_cols);
        m_cells.append(std::move(row));
    }
    rows.clear();
    endInsertRows();
}

QString SheetModel::cell(int row, int col) const
{
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols)
        return {};
    return m_cells[row][col];
}

void SheetModel::setCell(int row, int col, const QString &text)
{
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols)
        return;
    if (m_cells[row][col] == text)
        return;
    m_cells[row][col] = text;
    cellChanged(row, col);
}

// Empties the texts, header included, but keeps the sheet's size, colours and alignments.
void SheetModel::clearCells()
{
    for (QStringList &row : m_cells)
        for (QString &text : row)
            text.clear();
    if (rows() > headerRows())
        emit dataChanged(index(0, 0), index(rows() - headerRows() - 1, m_cols - 1));
    if (headerRows() && m_cols > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
}

// A cell's own alignment wins, then the default of its column, taken from separate lists for
// header and body.
Qt::Alignment SheetModel::alignment(int row, int col) const
{
    const auto it = m_cellAlign.constFind(key(row, col));
    if (it != m_cellAlign.constEnd())
        return *it;
    if (col < 0 || col >= m_cols)
        return kDefaultAlign;
    return row < headerRows() ? m_headerAlign[col] : m_colAlign[col];
}

void SheetModel::setColAlignment(int col, Qt::Alignment align)
{
    if (col < 0 || col >= m_cols)
        return;
    m_colAlign[col] = align;
    // The new alignment must show in the whole column body, so overrides set for single body cells
    // go; those in header rows stay.
    for (auto it = m_cellAlign.begin(); it != m_cellAlign.end();)
        it = (int(it.key() & 0xFFFFFFFF) == col && int(it.key() >> 32) >= headerRows()) ? m_cellAlign.erase(it)
                                                                                          : std::next(it);
    if (rowCount() > 0)
        emit dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::TextAlignmentRole});
}

void SheetModel::setHeaderAlignment(int col, Qt::Alignment align)
{
    if (col < 0 || col >= m_cols)
        return;
    m_headerAlign[col] = align;
    // An entry may be left from a time when row 0 was not a header row, and alignment() would
    // prefer it to the new value.
    m_cellAlign.remove(key(0, col));
    emit headerDataChanged(Qt::Horizontal, col, col);
}

void SheetModel::setCellAlignment(int row, int col, Qt::Alignment align)
{
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols)
        return;
    // A header cell is not given an entry of its own; the column's header alignment is set
    // instead.
    if (row < headerRows()) {
        setHeaderAlignment(col, align);
        return;
    }
    m_cellAlign.insert(key(row, col), align);
    cellChanged(row, col);
}

void SheetModel::setBackColor(const QColor &color)
{
    m_backColor = color;
    // Single-cell colours go too, those of fixed cells included; fixed cells then show the
    // palette's button colour, not this one.
    m_cellColor.clear();
    if (rowCount() > 0 && m_cols > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, m_cols - 1), {Qt::BackgroundRole});
}

QColor SheetModel::cellColor(int row, int col) const
{
    const auto it = m_cellColor.constFind(key(row, col));
    if (it != m_cellColor.constEnd())
        return *it;
    if (row < m_fixedRows || col < m_fixedCols)
        return QApplication::palette().color(QPalette::Button);
    return m_backColor;
}

void SheetModel::setCellColor(int row, int col, const QColor &color)
{
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols)
        return;
    m_cellColor.insert(key(row, col), color);
    cellChanged(row, col);
}

void SheetModel::setEditable(bool editable)
{
    if (editable == m_editable)
        return;
    m_editable = editable;
    // Qt has no signal for changed flags, so the body is announced as changed.
    if (rowCount() > 0 && m_cols > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, m_cols - 1));
}

// Tells the views about one cell, by the header signal for header rows and by dataChanged for the
// rest. Row and column must be in range, which the callers check first.
void SheetModel::cellChanged(int row, int col)
{
    if (row < headerRows()) {
        emit headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    const QModelIndex i = index(row - headerRows(), col);
    emit dataChanged(i, i);
}
