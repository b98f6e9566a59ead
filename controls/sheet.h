#pragma once
#include <QColor>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QVariant>

class FingerBarStyle;
class SheetModel;

// The program's grid: a table of text cells with fixed (header) rows and columns, sizes in
// twips and the events the windows handle. Sheet rows count from 0 and include the fixed
// rows (row 0 is the header when there is one fixed row), as do columns.
//
// Events are signals; the owner decides. Flags passed by pointer may be changed by a
// directly connected handler:
//  - keyPress: *keyAscii is the character code (13 Enter, 9 Tab, 8 Backspace); set it to 0 to
//    swallow the key, or to 9 to move on to the next cell as Tab does.
//  - keyDown: *keyCode is the Qt::Key; 0 swallows it.
//  - beforeEdit: set *cancel to refuse opening the cell editor.
//  - validateEdit: read editText(); set *cancel to keep the editor open (nothing is written).
class Sheet : public QTableView
{
    Q_OBJECT

public:
    enum class Align { Left, Centre, Right };

    explicit Sheet(QWidget *parent = nullptr);
    ~Sheet() override;

    // Shape. Setting rows to fixedRows() empties the body below the header.
    int rows() const;
    void setRows(int rows);
    int cols() const;
    void setCols(int cols);
    int fixedRows() const;
    void setFixedRows(int fixedRows);
    int fixedCols() const;
    void setFixedCols(int fixedCols);

    // Header texts separated by "|"; a leading "^" centres the column, "<" left, ">" right.
    // Sets the column count to the number of headers.
    void setFormatString(const QString &format);

    // Columns and rows; sizes in twips at the design size. A width or height set in twips
    // reads back as set, whatever the zoom.
    int colWidthTwips(int col) const;
    void setColWidthTwips(int col, int twips);
    int rowHeightTwips(int row) const;
    void setRowHeightTwips(int row, int twips);
    // Data cells of the column (vertically centred).
    void setColAlignment(int col, Align align);
    // The header cell of the column.
    void setFixedAlignment(int col, Align align);
    // A block of cells; a block reaching row 0 of a header sets those header cells.
    void setCellAlignment(int row1, int col1, int row2, int col2, Align align);
    Align cellAlignment(int row, int col) const;
    // Fit the widths of columns col1..col2 to their contents, header included.
    void autoSize(int col1, int col2);

    // Contents.
    // Values separated by tabs, one per column; surplus values dropped, missing ones empty.
    void addItem(const QString &rowText);
    // Many rows at once, one list of cell texts per row (cells may hold tabs).
    void addItems(const QList<QStringList> &rows);
    // The same, taking the rows over: nothing is copied, which a large list notices.
    void addItems(QList<QStringList> &&rows);
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // The current cell's text.
    QString text() const;
    void setText(const QString &text);
    // Empties every cell, header included; the shape stays.
    void clear();
    // First row from startRow whose cell in col equals text exactly; -1 when none.
    int findRow(const QString &text, int startRow, int col) const;

    // Cursor. Setting both row and column selects and highlights that cell.
    int row() const;
    void setRow(int row);
    int col() const;
    void setCol(int col);
    void setCurrentCell(int row, int col);
    // First visible body row; kept within the sheet.
    int topRow() const;
    void setTopRow(int row);
    // First column at the left edge of the view (the view scrolls sideways by columns).
    int leftCol() const;
    void setLeftCol(int col);
    // The cell under the pointer at its last press, move or release; -1 when none.
    int mouseRow() const { return m_mouseRow; }
    int mouseCol() const { return m_mouseCol; }
    // Moves the cursor as Tab does: next column, then the first body column of the next row.
    void moveNextCell();

    // Editing: none, or by keyboard and mouse.
    bool isEditable() const;
    void setEditable(bool editable);
    // Text in the open cell editor (empty when none is open).
    QString editText() const;
    bool isEditing() const;
    // Ends an open cell entry as leaving the cell would: validated, then written. False when the
    // validation kept the editor open. Buttons that take no focus call it before reading cells.
    // While an entry is open the cursor never moves by itself: Enter in the editor finishes the
    // entry and only then acts as Enter on the cell; a click elsewhere finishes it first and is
    // dropped when the entry is refused.
    bool finishEdit();
    // Most characters a typed entry of the column takes (0: no limit).
    int colMaxLength(int col) const { return m_colMaxLength.value(col); }
    void setColMaxLength(int col, int chars);

    // Look. The sheet colour paints every body cell without a colour of its own.
    QColor backColor() const;
    void setBackColor(const QColor &color);
    void setCellBackColor(int row1, int col1, int row2, int col2, const QColor &color);
    QColor cellBackColor(int row, int col) const;
    QVariant tag() const { return m_tag; }
    void setTag(const QVariant &tag) { m_tag = tag; }
    int widthTwips() const;
    int heightTwips() const;
    // Zoom against the design size, set by a window that scales its controls with its own
    // size. Column widths and row heights follow it (widths the user dragged in proportion);
    // rows without a height of their own get defaultRowTwips, but never less than the font.
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }
    void setScale(double scaleX, double scaleY);
    static constexpr int defaultRowTwips = 300;
    // For the finger: a drag on the body scrolls it (a flick runs on), a tap still chooses a
    // cell, and the vertical scroll bar is kept a finger wide (fingerBarTwips, zoomed).
    bool isTouchScrolling() const { return m_touchScrolling; }
    void setTouchScrolling(bool on);
    static constexpr int fingerBarTwips = 600;
    // Controls laid over the sheet's right edge (the window's scroll buttons): the vertical
    // scroll bar keeps clear of them, below above's bottom and above below's top.
    void keepScrollBarClearOf(QWidget *above, QWidget *below);
    // Off while filling many rows: no repaints until it is turned on again.
    void setRedraw(bool redraw);

signals:
    void click(int row, int col);
    void dblClick(int row, int col);
    void keyPress(int *keyAscii);
    void keyDown(int *keyCode, Qt::KeyboardModifiers modifiers);
    void beforeEdit(int row, int col, bool *cancel);
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent *e) override;

protected slots:
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    int headerRows() const;
    // Scrolled to the bottom, Qt lines the last row up with the bottom edge and cuts the top
    // row in half under the header; this puts the top row's edge at the header instead.
    void alignTopRow();
    int pixelsX(double twips) const;
    int pixelsY(double twips) const;
    // Design width of a column: as set in twips, unless it was resized since.
    double designColTwips(int col) const;
    void applyRowHeight(int row, int twips);
    QModelIndex indexOf(int row, int col) const;
    void trackMouse(const QPoint &viewportPos);
    void syncHeader();
    void movePreviousCell();
    // Runs the keyPress event for a character code; true when the sheet dealt with the key.
    bool handleKeyAscii(int &ascii);
    void fitScrollBar();

    SheetModel *m_model;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    int m_baseColPixels = 0;     // the view's default column width at zoom 1
    QHash<int, int> m_colTwips;  // widths set in twips, by column
    QHash<int, int> m_rowTwips;  // heights set in twips, by sheet row
    QVariant m_tag;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_editIndex;
    QHash<int, int> m_colMaxLength;
    bool m_keepEditor = false;
    bool m_pressInView = false;
    bool m_pressInHeader = false;
    bool m_touchScrolling = false;
    bool m_flicked = false;     // the press turned into a flick: its release is no click
    QPersistentModelIndex m_cellBeforePress;
    FingerBarStyle *m_barStyle = nullptr;
    QPointer<QWidget> m_clearAbove;
    QPointer<QWidget> m_clearBelow;
    QWidget *m_barTopGap = nullptr;
    QWidget *m_barBottomGap = nullptr;
};
