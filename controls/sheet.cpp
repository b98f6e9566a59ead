/*
 * Joins a Qt table view to a model that keeps header rows and body rows in one numbering, and
 * turns Qt's input into signals whose handlers can alter or refuse what happens. Row numbers in
 * the public methods count the header rows, while view indexes and the vertical scroll bar count
 * from the first body row, so nearly every method adds or subtracts headerRows(). Sizes are held
 * in twips and turned into pixels through the current zoom. A cell entry runs from edit() through
 * commitData() to closeEditor(), which share m_editor, m_editIndex and m_keepEditor. A press, a
 * possible flick and the release are tied together by m_pressInView, m_flicked and
 * m_cellBeforePress.
 */
#include "controls/sheet.h"

#include "controls/sheetmodel.h"
#include "controls/twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScrollBar>
#include <QScroller>
#include <cmath>
#include <utility>

namespace {
Qt::Alignment toQt(Sheet::Align align)
{
    switch (align) {
    case Sheet::Align::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Sheet::Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Sheet::Align::Left:
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Gives the character code sent out with keyPress, or 0 for a key that has none, such as an arrow.
// The four named keys are matched before the modifiers are looked at, so Ctrl+Enter still gives
// 13, while Ctrl or Alt with a letter gives 0 and goes straight to the view.
int asciiOf(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const QString text = e->text();
    if (text.size() == 1 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return text.at(0).unicode();
    return 0;
}
}

// Only the scroll bar's width changes; the rest is drawn by the application's style.
class FingerBarStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    // Width in pixels. A change shows once the view lays out its bars again, which is why
    // setScale() and setTouchScrolling() call updateGeometries() after setting it.
    int extent = 40;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ScrollBarExtent)
            return extent;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

Sheet::Sheet(QWidget *parent)
    : QTableView(parent), m_model(new SheetModel(this))
{
    setModel(m_model);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Presses on the header go to the header's own viewport, not to the sheet's mouse handlers;
    // eventFilter() picks them up from there.
    horizontalHeader()->viewport()->installEventFilter(this);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // With this on, the view passes Tab and Backtab to keyPressEvent() instead of moving the focus
    // to another widget. The step itself is then made by moveNextCell() or movePreviousCell().
    setTabKeyNavigation(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // By item, the vertical scroll bar's value is a body row number. topRow(), setTopRow(),
    // alignTopRow() and the flick code in viewportEvent() count on that.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    // A reset may leave a different number of header rows, so the header is shown or hidden again
    // after each one. The direct call below settles the state the sheet starts with.
    connect(m_model, &QAbstractItemModel::modelReset, this, &Sheet::syncHeader);
    syncHeader();
    // Taken while the zoom is still 1. setScale() multiplies this value and not the present width,
    // so zooming to 2 and then to 1.5 gives 1.5 times the base, not 3 times.
    m_baseColPixels = horizontalHeader()->defaultSectionSize();
}

Sheet::~Sheet() = default;

int Sheet::headerRows() const
{
    return m_model->headerRows();
}

// Rounds to the nearest pixel. designColTwips() repeats this very rounding to see whether a column
// still has the width it was given, so both must use the same formula.
int Sheet::pixelsX(double twips) const
{
    return int(std::lround(twips * PixelsPerTwipX() * m_scaleX));
}

int Sheet::pixelsY(double twips) const
{
    return int(std::lround(twips * PixelsPerTwipY() * m_scaleY));
}

// Returns the twips as set while the column still has the pixels they round to, and otherwise
// works back from the pixels. At 1/15 pixel per twip and zoom 1, 1000 twips become 67 pixels,
// which alone would read back as 1005; the stored value keeps it at 1000. Dragged to 80 pixels,
// the column reads 1200.
double Sheet::designColTwips(int col) const
{
    const int px = columnWidth(col);
    const auto set = m_colTwips.constFind(col);
    if (set != m_colTwips.constEnd() && px == pixelsX(*set))
        return *set;
    return px / (PixelsPerTwipX() * m_scaleX);
}

// Takes a sheet row. A header row has no section in the vertical header, so its height goes to the
// horizontal header; a body row is shifted down by the header rows first.
void Sheet::applyRowHeight(int row, int twips)
{
    if (row < headerRows())
        horizontalHeader()->setFixedHeight(pixelsY(twips));
    else
        setRowHeight(row - headerRows(), pixelsY(twips));
}

void Sheet::setScale(double scaleX, double scaleY)
{
    // Written as a negated test so that NaN is turned away along with zero and negative values.
    // The scales are divisors in designColTwips() and rowHeightTwips().
    if (!(scaleX > 0) || !(scaleY > 0))
        return;
    // The widths must be read before the scales change, because designColTwips() divides by the
    // current one. A column dragged to 80 pixels at zoom 1 is thus 120 pixels wide at zoom 1.5.
    QList<double> widths;
    widths.reserve(cols());
    for (int c = 0; c < cols(); ++c)
        widths.append(designColTwips(c));
    m_scaleX = scaleX;
    m_scaleY = scaleY;

    // The default sizes resize every section at once; then the columns and rows of their own.
    QHeaderView *across = horizontalHeader();
    across->setDefaultSectionSize(qMax(1, int(std::lround(m_baseColPixels * scaleX))));
    for (int c = 0; c < cols(); ++c)
        setColumnWidth(c, pixelsX(widths[c]));
    // Rows without a height of their own shrink with the zoom only down to the font's height plus
    // 4 pixels, so their text stays readable.
    verticalHeader()->setDefaultSectionSize(qMax(pixelsY(defaultRowTwips), QFontMetrics(font()).height() + 4));
    for (auto it = m_rowTwips.constBegin(); it != m_rowTwips.constEnd(); ++it)
        if (it.key() < rows())
            applyRowHeight(it.key(), it.value());
    // The style exists once touch scrolling has been turned on for the first time; until then the
    // bar keeps the application's width.
    if (m_barStyle) {
        m_barStyle->extent = qMax(40, pixelsX(fingerBarTwips));
        updateGeometries();
    }
}

// Turning it off releases the gesture but leaves the bar's style and the scroller's connection in
// place, so turning it on again has only the gesture and the properties to set.
void Sheet::setTouchScrolling(bool on)
{
    if (on == m_touchScrolling)
        return;
    m_touchScrolling = on;
    if (!on) {
        QScroller::ungrabGesture(viewport());
        return;
    }
    // The left button gesture makes a mouse drag scroll as a finger does, and it lets the mouse
    // handlers below see the same presses and releases.
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    // Presses go through at once, so a tap and a double tap act as they always did; the sheet
    // drops the press's own dragging once the drag turns out to be a flick.
    props.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
    for (auto policy : {QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::VerticalOvershootPolicy})
        props.setScrollMetric(policy, QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(props);
    // The scroller outlives an ungrab: one connection however often the flick is turned on.
    if (m_barStyle)
        return;
    // Runs when the scroller decides that a press has become a drag. m_pressInView limits it to
    // presses the sheet accepted, and m_flicked tells mouseReleaseEvent() to send no click.
    connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
        if (state != QScroller::Dragging || !m_pressInView)
            return;
        // The press chose the cell under the finger; a flick chooses nothing.
        m_flicked = true;
        if (currentIndex() != m_cellBeforePress) {
            // The remembered index is invalid when no cell was current before the press, or when
            // its row has gone since; then the selection is emptied instead.
            if (m_cellBeforePress.isValid())
                selectionModel()->setCurrentIndex(m_cellBeforePress, QItemSelectionModel::ClearAndSelect);
            else
                selectionModel()->clear();
        }
    });
    // The pointer also marks that the connection above has been made, so the style is created
    // after it and kept for the sheet's lifetime.
    m_barStyle = new FingerBarStyle;
    // QWidget::setStyle() does not take ownership, so the sheet becomes the parent and deletes the
    // style.
    m_barStyle->setParent(this);
    // At 1/15 pixel per twip, 600 twips are 40 pixels at zoom 1 and 80 at zoom 2; at zoom 0.5 the
    // 20 pixels are raised to 40.
    m_barStyle->extent = qMax(40, pixelsX(fingerBarTwips));
    verticalScrollBar()->setStyle(m_barStyle);
    updateGeometries();
}

// Either control may be null. The two gap widgets are made on the first call and kept; a later
// call just changes which controls they make room for. A control replaced this way may still send
// its events here, but eventFilter() no longer matches it.
void Sheet::keepScrollBarClearOf(QWidget *above, QWidget *below)
{
    m_clearAbove = above;
    m_clearBelow = below;
    if (!m_barTopGap) {
        m_barTopGap = new QWidget;
        m_barTopGap->setObjectName(QStringLiteral("scrollBarTopGap"));
        addScrollBarWidget(m_barTopGap, Qt::AlignTop);
        m_barBottomGap = new QWidget;
        m_barBottomGap->setObjectName(QStringLiteral("scrollBarBottomGap"));
        addScrollBarWidget(m_barBottomGap, Qt::AlignBottom);
        // The sheet watches itself too, since moving it shifts the bar against controls that stay
        // where they are.
        installEventFilter(this);
    }
    for (QWidget *w : {above, below})
        if (w)
            w->installEventFilter(this);
    fitScrollBar();
}

void Sheet::fitScrollBar()
{
    if (!m_barTopGap)
        return;
    // Measures the container that holds the bar and both gaps. The bar itself shrinks as the gaps
    // grow, so measuring it would feed the result back into the next call.
    QWidget *bar = verticalScrollBar()->parentWidget();
    if (!bar || bar == this)
        return;
    // Compared where both are drawn: the buttons are the sheet's siblings, not its children.
    QWidget *top = window();
    const QRect strip(bar->mapTo(top, QPoint(0, 0)), bar->size());
    const auto overlap = [&](QWidget *w, bool fromTop) {
        if (!w || w->isHidden())
            return 0;
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        if (r.right() < strip.left() || r.left() > strip.right())
            return 0;
        // QRect's bottom is the last pixel inside, hence the added 1. For a strip from 100 to 499,
        // a control above ending at 139 gives 140 - 100 = 40, and one below starting at 460 gives
        // 500 - 460 = 40. A control clear of the strip comes out negative and counts as 0, and the
        // cap of half the height keeps the two gaps from exceeding the strip.
        return qBound(0, fromTop ? r.bottom() + 1 - strip.top() : strip.bottom() + 1 - r.top(), strip.height() / 2);
    };
    const int above = overlap(m_clearAbove, true);
    const int below = overlap(m_clearBelow, false);
    m_barTopGap->setFixedHeight(above);
    m_barTopGap->setVisible(above > 0);
    m_barBottomGap->setFixedHeight(below);
    m_barBottomGap->setVisible(below > 0);
}

bool Sheet::viewportEvent(QEvent *e)
{
    // A flick moves the view in pixels; the view scrolls by rows, so the pixels are taken to
    // the row whose top is nearest. Sideways the view stays put.
    if (e->type() == QEvent::ScrollPrepare && verticalScrollMode() == ScrollPerItem) {
        auto *se = static_cast<QScrollPrepareEvent *>(e);
        QHeaderView *rowsHeader = verticalHeader();
        const int maxTop = verticalScrollBar()->maximum();
        // With nothing to scroll the event is left unaccepted, which tells the scroller not to
        // start, so the press stays an ordinary one.
        if (maxTop <= 0 || rowsHeader->count() == 0)
            return false;
        se->setViewportSize(QSizeF(viewport()->size()));
        // The range ends where the last possible top row begins, not at the end of the contents.
        // With rows of 20 pixels and a bar maximum of 90 it is 1800 pixels.
        se->setContentPosRange(QRectF(0, 0, 0, rowsHeader->sectionPosition(maxTop)));
        se->setContentPos(QPointF(0, rowsHeader->sectionPosition(verticalScrollBar()->value())));
        se->accept();
        return true;
    }
    if (e->type() == QEvent::Scroll && verticalScrollMode() == ScrollPerItem) {
        const int y = int(std::lround(static_cast<QScrollEvent *>(e)->contentPos().y()));
        QHeaderView *rowsHeader = verticalHeader();
        // logicalIndexAt() expects a position in the visible part and adds the header's offset
        // itself, so the offset is taken off the content position first. With rows of 20 pixels,
        // 48 lies 8 into row 2 and stays there, while 54 lies 14 into it, more than half, and goes
        // on to row 3.
        int row = rowsHeader->logicalIndexAt(y - rowsHeader->offset());
        if (row < 0)
            row = verticalScrollBar()->maximum();
        else if (y - rowsHeader->sectionPosition(row) > rowsHeader->sectionSize(row) / 2)
            ++row;
        // A row stepped past the last possible one is brought back by the scroll bar, which limits
        // its value to its range.
        verticalScrollBar()->setValue(row);
        return true;
    }
    return QTableView::viewportEvent(e);
}

QModelIndex Sheet::indexOf(int row, int col) const
{
    return m_model->index(row - headerRows(), col);
}

void Sheet::syncHeader()
{
    horizontalHeader()->setVisible(headerRows() > 0);
}

int Sheet::rows() const
{
    return m_model->rows();
}

void Sheet::setRows(int rows)
{
    m_model->setRows(rows);
    // Heights of removed rows are forgotten; otherwise the next setScale() would give them to new
    // rows added later under the same numbers.
    m_rowTwips.removeIf([rows](QHash<int, int>::iterator it) { return it.key() >= rows; });
}

int Sheet::cols() const
{
    return m_model->cols();
}

void Sheet::setCols(int cols)
{
    m_model->setCols(cols);
    // As for rows: a column added later must not take over the stored width of a removed one.
    m_colTwips.removeIf([cols](QHash<int, int>::iterator it) { return it.key() >= cols; });
}

int Sheet::fixedRows() const
{
    return m_model->fixedRows();
}

void Sheet::setFixedRows(int fixedRows)
{
    m_model->setFixedRows(fixedRows);
}

int Sheet::fixedCols() const
{
    return m_model->fixedCols();
}

void Sheet::setFixedCols(int fixedCols)
{
    m_model->setFixedCols(fixedCols);
}

// "^No|<Name|>Sum" gives three columns, centred, left and right, with the marks cut from the
// texts. One mark is cut per head, and a head without a mark leaves the column's alignment as it
// was.
void Sheet::setFormatString(const QString &format)
{
    const QStringList heads = format.split(QLatin1Char('|'));
    setCols(int(heads.size()));
    // The heads are stored in row 0, so an empty sheet gets that row first.
    if (rows() == 0)
        setRows(1);
    for (int c = 0; c < heads.size(); ++c) {
        QString head = heads[c];
        if (head.startsWith(QLatin1Char('^')) || head.startsWith(QLatin1Char('<'))
            || head.startsWith(QLatin1Char('>'))) {
            const QChar mark = head.at(0);
            head.remove(0, 1);
            const Align align = mark == QLatin1Char('^') ? Align::Centre
                              : mark == QLatin1Char('>') ? Align::Right
                                                         : Align::Left;
            setColAlignment(c, align);
            setFixedAlignment(c, align);
        }
        m_model->setCell(0, c, head);
    }
}

int Sheet::colWidthTwips(int col) const
{
    if (col < 0 || col >= cols())
        return 0;
    return int(std::lround(designColTwips(col)));
}

void Sheet::setColWidthTwips(int col, int twips)
{
    if (col < 0 || col >= cols() || twips < 0)
        return;
    m_colTwips.insert(col, twips);
    setColumnWidth(col, pixelsX(twips));
}

// Works as designColTwips() does: the stored twips count as long as they still round to the
// present pixels, otherwise the height is worked back from the pixels.
int Sheet::rowHeightTwips(int row) const
{
    if (row < 0 || row >= rows())
        return 0;
    const int px = row < headerRows() ? horizontalHeader()->height() : rowHeight(row - headerRows());
    const auto set = m_rowTwips.constFind(row);
    if (set != m_rowTwips.constEnd() && px == pixelsY(*set))
        return *set;
    return int(std::lround(px / (PixelsPerTwipY() * m_scaleY)));
}

void Sheet::setRowHeightTwips(int row, int twips)
{
    if (row < 0 || row >= rows() || twips < 0)
        return;
    m_rowTwips.insert(row, twips);
    applyRowHeight(row, twips);
}

void Sheet::setColAlignment(int col, Align align)
{
    m_model->setColAlignment(col, toQt(align));
}

void Sheet::setFixedAlignment(int col, Align align)
{
    m_model->setHeaderAlignment(col, toQt(align));
}

// The two corners may be given in any order.
void Sheet::setCellAlignment(int row1, int col1, int row2, int col2, Align align)
{
    for (int r = qMin(row1, row2); r <= qMax(row1, row2); ++r)
        for (int c = qMin(col1, col2); c <= qMax(col1, col2); ++c)
            m_model->setCellAlignment(r, c, toQt(align));
}

Sheet::Align Sheet::cellAlignment(int row, int col) const
{
    const Qt::Alignment a = m_model->alignment(row, col);
    if (a & Qt::AlignHCenter)
        return Align::Centre;
    if (a & Qt::AlignRight)
        return Align::Right;
    return Align::Left;
}

// The range is cut to the existing columns, and col1 above col2 does nothing. Twips set earlier
// stay stored, but designColTwips() passes over them once the fitted width differs in pixels.
void Sheet::autoSize(int col1, int col2)
{
    for (int c = qMax(0, col1); c <= qMin(col2, cols() - 1); ++c)
        resizeColumnToContents(c);
}

void Sheet::addItem(const QString &rowText)
{
    m_model->appendRow(rowText.split(QLatin1Char('\t')));
}

void Sheet::addItems(const QList<QStringList> &rows)
{
    m_model->appendRows(rows);
}

void Sheet::addItems(QList<QStringList> &&rows)
{
    m_model->appendRows(std::move(rows));
}

QString Sheet::textMatrix(int row, int col) const
{
    return m_model->cell(row, col);
}

void Sheet::setTextMatrix(int row, int col, const QString &text)
{
    m_model->setCell(row, col, text);
}

QString Sheet::text() const
{
    return textMatrix(row(), col());
}

void Sheet::setText(const QString &text)
{
    setTextMatrix(row(), col(), text);
}

void Sheet::clear()
{
    m_model->clearCells();
}

// A negative startRow counts as 0. Header rows are searched as well, so a caller who wants body
// rows should start at fixedRows() or later.
int Sheet::findRow(const QString &text, int startRow, int col) const
{
    if (col < 0 || col >= cols())
        return -1;
    for (int r = qMax(0, startRow); r < rows(); ++r)
        if (m_model->cell(r, col) == text)
            return r;
    return -1;
}

int Sheet::row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + headerRows() : -1;
}

// Keeps the current column, or takes the first body column when there is no current cell. setRow()
// followed by setCol() therefore passes through a cell in between; setCurrentCell() goes there in
// one step.
void Sheet::setRow(int row)
{
    setCurrentCell(row, col() >= 0 ? col() : fixedCols());
}

int Sheet::col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void Sheet::setCol(int col)
{
    setCurrentCell(row() >= 0 ? row() : fixedRows(), col);
}

// An index that is not valid is ignored and the cursor stays where it was. Fixed columns are not
// refused here; the mouse and key handlers keep the cursor out of them.
void Sheet::setCurrentCell(int row, int col)
{
    const QModelIndex i = indexOf(row, col);
    if (!i.isValid())
        return;
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

int Sheet::topRow() const
{
    return verticalScrollBar()->value() + headerRows();
}

void Sheet::setTopRow(int row)
{
    // The range may still reflect rows added since the last layout.
    updateGeometries();
    verticalScrollBar()->setValue(row - headerRows());
}

void Sheet::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dy)
        alignTopRow();
}

// The base class goes first, since it works out the scroll range and places the rows anew; the top
// row is then aligned on that result and the gaps are fitted to the bar's new place.
void Sheet::updateGeometries()
{
    QTableView::updateGeometries();
    alignTopRow();
    fitScrollBar();
}

void Sheet::alignTopRow()
{
    if (verticalScrollMode() != ScrollPerItem)
        return;
    QHeaderView *rowsHeader = verticalHeader();
    const int top = verticalScrollBar()->value();
    if (top < 0 || top >= rowsHeader->count())
        return;
    const int before = rowsHeader->offset();
    rowsHeader->setOffsetToSectionPosition(top);
    // Most scroll steps already end on a row's edge, and then no further repaint is needed.
    if (rowsHeader->offset() == before)
        return;
    // The base class has moved the picture by its own offset, so after a correction the whole body
    // is drawn again and an open editor is put back over its cell.
    viewport()->update();
    updateEditorGeometries();
}

int Sheet::leftCol() const
{
    return columnAt(0);
}

void Sheet::setLeftCol(int col)
{
    updateGeometries();
    QScrollBar *bar = horizontalScrollBar();
    if (horizontalScrollMode() == ScrollPerItem) {
        bar->setValue(col);
        return;
    }
    // Scrolling by pixels, the bar's value is the total width of the columns to the left: with
    // widths of 50 and 80, column 2 starts at 130.
    int x = 0;
    for (int c = 0; c < qMin(col, cols()); ++c)
        x += columnWidth(c);
    bar->setValue(x);
}

// With four columns, one of them fixed, the step from row 2, column 3 leads to row 3, column 1. In
// the last cell the cursor stays, and without a current cell it goes to the first body cell.
void Sheet::moveNextCell()
{
    int r = row();
    int c = col();
    if (r < 0 || c < 0) {
        setCurrentCell(fixedRows(), fixedCols());
        return;
    }
    if (c + 1 < cols()) {
        ++c;
    } else if (r + 1 < rows()) {
        ++r;
        c = fixedCols();
    } else {
        return;
    }
    setCurrentCell(r, c);
}

// The reverse of moveNextCell(): with the same four columns, row 3, column 1 leads to row 2,
// column 3. It stops at the first body cell and does nothing without a current cell.
void Sheet::movePreviousCell()
{
    int r = row();
    int c = col();
    if (r < 0 || c < 0)
        return;
    if (c - 1 >= fixedCols()) {
        --c;
    } else if (r - 1 >= fixedRows()) {
        --r;
        c = cols() - 1;
    } else {
        return;
    }
    setCurrentCell(r, c);
}

bool Sheet::isEditable() const
{
    return m_model->editable();
}

// Both settings are needed: edit() checks the view's triggers and the model's item flags before it
// asks the owner.
void Sheet::setEditable(bool editable)
{
    m_model->setEditable(editable);
    setEditTriggers(editable ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed)
                             : QAbstractItemView::NoEditTriggers);
}

QString Sheet::editText() const
{
    if (const auto *line = qobject_cast<QLineEdit *>(m_editor.data()))
        return line->text();
    return {};
}

// The limit is put on the line edit when edit() opens it, so a change does not reach an entry
// already open.
void Sheet::setColMaxLength(int col, int chars)
{
    if (chars > 0)
        m_colMaxLength.insert(col, chars);
    else
        m_colMaxLength.remove(col);
}

bool Sheet::isEditing() const
{
    return !m_editor.isNull();
}

QColor Sheet::backColor() const
{
    return m_model->backColor();
}

void Sheet::setBackColor(const QColor &color)
{
    m_model->setBackColor(color);
}

void Sheet::setCellBackColor(int row1, int col1, int row2, int col2, const QColor &color)
{
    for (int r = qMin(row1, row2); r <= qMax(row1, row2); ++r)
        for (int c = qMin(col1, col2); c <= qMax(col1, col2); ++c)
            m_model->setCellColor(r, c, color);
}

QColor Sheet::cellBackColor(int row, int col) const
{
    return m_model->cellColor(row, col);
}

int Sheet::widthTwips() const
{
    return int(std::lround(width() / (PixelsPerTwipX() * m_scaleX)));
}

int Sheet::heightTwips() const
{
    return int(std::lround(height() / (PixelsPerTwipY() * m_scaleY)));
}

void Sheet::setRedraw(bool redraw)
{
    setUpdatesEnabled(redraw);
    if (redraw)
        viewport()->update();
}

// Below the last row both values are -1; to the right of the last column the row is kept and only
// the column is -1. Positions over the header are recorded in eventFilter().
void Sheet::trackMouse(const QPoint &viewportPos)
{
    const int r = rowAt(viewportPos.y());
    m_mouseRow = r < 0 ? -1 : r + headerRows();
    m_mouseCol = r < 0 ? -1 : columnAt(viewportPos.x());
}

// The handler can change the code through the pointer, and the new value decides. If it turns 13
// into 9, Enter moves to the next cell. If it turns 97 into 65, the result is true and
// keyPressEvent() sends the new character on. An unchanged code other than 9 or 13 returns false,
// and the view handles the key itself.
bool Sheet::handleKeyAscii(int &ascii)
{
    const int original = ascii;
    emit keyPress(&ascii);
    if (ascii == 0)
        return true;
    if (ascii == 9) {
        moveNextCell();
        return true;
    }
    // Enter has no action of its own: the owner decides (it turns it into Tab).
    if (ascii == 13)
        return true;
    return ascii == original ? false : true;
}

void Sheet::keyPressEvent(QKeyEvent *e)
{
    // Keys the open editor passed on (arrows, Enter) must not move the cursor away from it.
    if (isEditing()) {
        e->accept();
        return;
    }
    int code = e->key();
    // Only a 0 is looked at afterwards; any other value the handler writes does not change the
    // key.
    emit keyDown(&code, e->modifiers());
    if (code == 0) {
        e->accept();
        return;
    }
    // Handled before the character code is worked out, so Shift+Tab raises keyDown but not
    // keyPress.
    if (e->key() == Qt::Key_Backtab) {
        movePreviousCell();
        e->accept();
        return;
    }
    int ascii = asciiOf(e);
    if (ascii != 0) {
        const int original = ascii;
        if (handleKeyAscii(ascii)) {
            // 0, 9 and 13 were already dealt with in handleKeyAscii(); sending them on would make
            // the key act twice.
            if (ascii != original && ascii != 0 && ascii != 9 && ascii != 13) {
                // The handler replaced the character: go on with the one it gave.
                QKeyEvent changed(QEvent::KeyPress, Qt::Key_unknown, e->modifiers(), QString(QChar(ascii)));
                QTableView::keyPressEvent(&changed);
            }
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void Sheet::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    trackMouse(pos);
    // The entry is finished before the press moves the cursor, so it is written to its own cell
    // (leaving it by a row change would otherwise not even be told apart from Enter). A refused
    // entry keeps the editor and the cursor where they are, and the press does nothing.
    if (isEditing() && !finishEdit()) {
        m_pressInView = false;
        e->accept();
        return;
    }
    m_pressInView = true;
    m_flicked = false;
    // Must be taken before the base class handles the press and moves the cursor, because a flick
    // returns to this cell. m_pressInView is set before the test for fixed cells, so a press on
    // one of them still ends in a click signal.
    m_cellBeforePress = currentIndex();
    const QModelIndex i = indexAt(pos);
    // Fixed cells never become the current cell.
    if (i.isValid() && (i.row() + headerRows() < fixedRows() || i.column() < fixedCols())) {
        setFocus(Qt::MouseFocusReason);
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

void Sheet::mouseMoveEvent(QMouseEvent *e)
{
    trackMouse(e->position().toPoint());
    // A finger moving over the sheet moves the view, never the cursor.
    if (m_touchScrolling && (e->buttons() & Qt::LeftButton)) {
        e->accept();
        return;
    }
    QTableView::mouseMoveEvent(e);
}

void Sheet::mouseReleaseEvent(QMouseEvent *e)
{
    trackMouse(e->position().toPoint());
    QTableView::mouseReleaseEvent(e);
    // Read and cleared in one step, so a flick suppresses one click and does not affect the next
    // press. The click is sent after the base class has finished and names the cell under the
    // release, which may be -1.
    const bool flicked = std::exchange(m_flicked, false);
    if (m_pressInView && e->button() == Qt::LeftButton) {
        m_pressInView = false;
        // The end of a flick is no click on a cell.
        if (!flicked)
            emit click(m_mouseRow, m_mouseCol);
    }
}

void Sheet::mouseDoubleClickEvent(QMouseEvent *e)
{
    trackMouse(e->position().toPoint());
    if (isEditing()) {
        e->accept();
        return;
    }
    // Qt sends a double click in place of the second press, so the flag is set here as well and
    // the release that follows sends another click after dblClick.
    m_pressInView = true;
    const QModelIndex i = indexAt(e->position().toPoint());
    if (!(i.isValid() && (i.row() + headerRows() < fixedRows() || i.column() < fixedCols())))
        QTableView::mouseDoubleClickEvent(e);
    emit dblClick(m_mouseRow, m_mouseCol);
}

bool Sheet::eventFilter(QObject *watched, QEvent *e)
{
    // Returns false, so the watched widget still gets its own event; the sheet just measures the
    // gaps again.
    if ((watched == this || watched == m_clearAbove || watched == m_clearBelow)
        && (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show
            || e->type() == QEvent::Hide)) {
        fitScrollBar();
        return false;
    }
    if (watched == m_editor.data() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Finished here, at once: the delegate would commit later and let the key reach the
            // sheet meanwhile. Enter acts on the cell only once the entry has been written.
            if (finishEdit()) {
                int ascii = 13;
                handleKeyAscii(ascii);
            }
            // Kept from the delegate even when the entry was refused, so it does not try to commit
            // a second time.
            return true;
        }
    }
    if (watched == horizontalHeader()->viewport()) {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease
            || e->type() == QEvent::MouseButtonDblClick) {
            const auto *me = static_cast<QMouseEvent *>(e);
            // Header events are reported as row 0, with column -1 beyond the last column. The base
            // class still gets the event below, so dragging column borders goes on working.
            m_mouseRow = 0;
            m_mouseCol = horizontalHeader()->logicalIndexAt(me->position().toPoint());
            if (e->type() == QEvent::MouseButtonPress) {
                m_pressInHeader = true;
            } else if (e->type() == QEvent::MouseButtonRelease && m_pressInHeader) {
                // The second release of a double click finds no press noted, so in the header a
                // double click gives click and then dblClick, without a further click.
                m_pressInHeader = false;
                emit click(m_mouseRow, m_mouseCol);
            } else if (e->type() == QEvent::MouseButtonDblClick) {
                emit dblClick(m_mouseRow, m_mouseCol);
            }
        }
    }
    return QTableView::eventFilter(watched, e);
}

bool Sheet::edit(const QModelIndex &index, EditTrigger trigger, QEvent *e)
{
    // Repeats the base class's own conditions, so that beforeEdit is raised only when an editor
    // would really open. Other calls go to the base class without asking the owner.
    const bool wanted = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
    if (state() == EditingState || !index.isValid() || !wanted || !(m_model->flags(index) & Qt::ItemIsEditable))
        return QTableView::edit(index, trigger, e);
    bool cancel = false;
    emit beforeEdit(index.row() + headerRows(), index.column(), &cancel);
    if (cancel)
        return false;
    if (!QTableView::edit(index, trigger, e))
        return false;
    m_editIndex = index;
    // indexWidget() also returns the editor the view has just opened. From here on isEditing() is
    // true, and the persistent index follows the cell if rows are inserted above it.
    m_editor = indexWidget(index);
    if (auto *line = qobject_cast<QLineEdit *>(m_editor.data())) {
        if (const int most = colMaxLength(index.column()); most > 0)
            line->setMaxLength(most);
        // Qt runs the filter installed last first, so the sheet sees Enter before the delegate's
        // own filter does.
        line->installEventFilter(this);
    }
    return true;
}

// A refusal travels in three steps: commitData() sets m_keepEditor, closeEditor() clears it and
// leaves the editor open, and isEditing() is then still true, so the result is false.
bool Sheet::finishEdit()
{
    if (!isEditing())
        return true;
    if (QWidget *editor = m_editor.data()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    return !isEditing();
}

// Also reached when the delegate itself ends an entry, so validation applies however the cell is
// left. The editor is still open during validateEdit, which is what lets the handler read
// editText().
void Sheet::commitData(QWidget *editor)
{
    if (editor && editor == m_editor.data() && m_editIndex.isValid()) {
        bool cancel = false;
        emit validateEdit(m_editIndex.row() + headerRows(), m_editIndex.column(), &cancel);
        if (cancel) {
            m_keepEditor = true;
            return;
        }
    }
    QTableView::commitData(editor);
}

void Sheet::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The flag holds for one close request, the one that follows a refused commit; a later attempt
    // is validated afresh.
    if (m_keepEditor) {
        m_keepEditor = false;
        if (editor)
            editor->setFocus();
        return;
    }
    const bool mine = editor && editor == m_editor.data();
    // Noted now because m_editIndex is cleared before afterEdit is sent.
    const int r = m_editIndex.isValid() ? m_editIndex.row() + headerRows() : -1;
    const int c = m_editIndex.isValid() ? m_editIndex.column() : -1;
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    const bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
    // Given the next or previous hint, the base class would move on and open an editor there. The
    // hint is held back, and the move is made below after afterEdit.
    QTableView::closeEditor(editor, (next || previous) ? QAbstractItemDelegate::NoHint : hint);
    if (!mine)
        return;
    // Cleared by hand, as Qt may delete the editor later. Handlers of afterEdit then find
    // isEditing() false and can move the cursor or open another entry.
    m_editor = nullptr;
    m_editIndex = QPersistentModelIndex();
    setFocus();
    emit afterEdit(r, c);
    if (next) {
        // Tab in the editor takes the same way as Tab on a cell, so the owner gets keyPress with 9
        // and may swallow or change it.
        int ascii = 9;
        handleKeyAscii(ascii);
    } else if (previous) {
        movePreviousCell();
    }
    // Any other hint, SubmitModelCache included (what the view sends when the current row
    // changes), only closes: Enter is handled where the key is seen.
}

// Keeps Left and Home out of the fixed columns: with one fixed column, Left from column 1 would
// reach 0 and is put back to 1. Other moves are passed on as the base class works them out.
QModelIndex Sheet::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex i = QTableView::moveCursor(action, modifiers);
    if (i.isValid() && i.column() < fixedCols() && (action == MoveLeft || action == MoveHome))
        i = m_model->index(i.row(), fixedCols());
    return i;
}
