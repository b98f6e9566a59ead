/*
 * A table model that stores texts row by row and keeps formatting apart from them, as defaults per
 * column and sparse overrides per cell. Readers look for an override first and then fall back to
 * the default. Positions in the public setters and getters are sheet rows; only the overridden Qt
 * methods take view rows.
 */
#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>

// The cells of a Sheet. Holds every sheet row; the first row is shown as the view's
// horizontal header when the sheet has a header row, so view row = sheet row - headerRows.
class SheetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SheetModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int rows() const { return int(m_cells.size()); }
    int cols() const { return m_cols; }
    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }
    // At most one, however many rows are fixed.
    int headerRows() const { return m_fixedRows > 0 ? 1 : 0; }

    void setRows(int rows);
    void setCols(int cols);
    void setFixedRows(int fixedRows);
    void setFixedCols(int fixedCols);
    void appendRow(const QStringList &values);
    // Many rows in one insertion, so the view lays out once.
    void appendRows(const QList<QStringList> &rows);
    // Takes over the texts and leaves the given list empty.
    void appendRows(QList<QStringList> &&rows);

    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString &text);
    void clearCells();

    Qt::Alignment alignment(int row, int col) const;
    void setColAlignment(int col, Qt::Alignment align);
    void setHeaderAlignment(int col, Qt::Alignment align);
    void setCellAlignment(int row, int col, Qt::Alignment align);

    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &color);
    QColor cellColor(int row, int col) const;
    void setCellColor(int row, int col, const QColor &color);

    bool editable() const { return m_editable; }
    void setEditable(bool editable);

private:
    // Row in the high half, column in the low: row 2, column 3 gives 0x0000000200000003. The
    // quint32 casts keep a negative column from spilling into the row half.
    static quint64 key(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
    void cellChanged(int row, int col);

    // Each row holds exactly m_cols texts; cell() relies on it.
    QList<QStringList> m_cells;
    int m_cols = 1;
    // Kept between 0 and rows().
    int m_fixedRows = 1;
    int m_fixedCols = 0;
    bool m_editable = false;
    QList<Qt::Alignment> m_colAlign;
    QList<Qt::Alignment> m_headerAlign;
    QHash<quint64, Qt::Alignment> m_cellAlign;
    // Invalid until set, which leaves body cells without a background of their own.
    QColor m_backColor;
    QHash<quint64, QColor> m_cellColor;
};
