/*
 * Lays out a report as pages of text, line, fill and picture items placed in twips, then replays
 * those lists on a painter for a printer, a PDF or another device. StartDoc opens the document;
 * Paragraph and AddTable place items at the shared cursor m_x, m_y and break the page when a
 * height does not fit. StartOverlay sends the same calls to a second list of an existing page
 * until EndOverlay puts the cursor back. Items hold indexes into m_fonts and m_pictures. A table's
 * column lines wait until closeSegment, which has to run before output leaves the page or list.
 */
#include "controls/printdoc.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>

#include "controls/twips.h"
#include "platform/savefile.h"
#include "platform/zhqerror.h"

namespace {

constexpr qreal kTwipsPerPoint = 20;
constexpr qreal kCellPadX = 60;
constexpr qreal kCellPadY = 30;
constexpr qreal kRuleWidth = 10;
// Cell texts are laid out a little narrower than their cell, so that the rounding of glyph
// advances on another device (printer, PDF) cannot push them over the edge.
constexpr qreal kFitSlack = 10;
// A number too wide for its cell is printed smaller, down to this size, before it wraps.
constexpr qreal kMinNumberPoints = 6;
constexpr quint32 kRuleRgb = 0x000000;
// Headroom on the advance bounds of fitsUnmeasured: kerning, a face's odd wide glyph.
constexpr qreal kBoundHeadroom = 17.0 / 16;

// Ideographs, CJK punctuation and full-width forms: drawn on the em square in every CJK face.
// Not the tone marks U+302A..U+302F, which a Latin face may draw wider.
bool isWideCjk(char16_t u)
{
    return (u >= 0x3000 && u <= 0x3029) || (u >= 0x3030 && u <= 0x303F) || (u >= 0x3400 && u <= 0x4DBF)
        || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF01 && u <= 0xFF60);
}

const std::vector<PrintDocItem> kNoItems;

// A Windows colour 0x00BBGGRR as the items keep it, 0xRRGGBB.
quint32 itemRgb(int colour)
{
    return WinColor(quint32(colour)).rgb() & 0xFFFFFF;
}

int alignFlag(PrintDoc::Align a)
{
    switch (a) {
    case PrintDoc::AlignCenter: return Qt::AlignHCenter;
    case PrintDoc::AlignRight: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

// Rows of a table text; a row end closes a row, so "a;b;" is two rows and "" none.
QList<QStringView> splitRows(const QString &text, QChar sep)
{
    // The rows are views into text, which must outlive them.
    QList<QStringView> rows = QStringView(text).split(sep);
    // One blank row is dropped at most: "a;;" keeps an empty second row, and a line break after
    // the last row end adds none.
    if (!rows.isEmpty() && rows.last().trimmed().isEmpty())
        rows.removeLast();
    return rows;
}

bool isNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?([0-9][0-9,]*(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?\\s*$"));
    return number.match(text).hasMatch();
}

QStringList splitCells(QStringView row, QChar sep)
{
    QStringList cells;
    for (QStringView cell : row.split(sep))
        cells.append(cell.toString());
    return cells;
}
}

PrintDoc::PrintDoc(QObject *parent)
    : QObject(parent)
{
}

PrintDoc::~PrintDoc() = default;

// Drops the old pages, pictures and table but keeps m_fonts, so the cached m_fontIndex stays good
// and faces already measured are used again.
void PrintDoc::StartDoc()
{
    m_pages.clear();
    m_pictures.clear();
    m_table = Table{};
    m_overlayPage = 0;
    m_open = true;
    m_pages.emplace_back();
    m_x = m_marginLeft;
    m_y = m_marginTop;
    emit pagesChanged();
}

// The pages stay for preview, printing and overlays; other output is refused until the next
// StartDoc. A second call does nothing.
void PrintDoc::EndDoc()
{
    if (!m_open)
        return;
    closeSegment();
    m_open = false;
    emit endDoc();
    emit pagesChanged();
}

void PrintDoc::NewPage()
{
    requireOutput(tr("換頁"));
    // Paragraph and putRow cannot get past this check by way of newPage, since fits is true
    // throughout an overlay.
    if (m_overlayPage > 0)
        throw ZhqError(ErrNo::InvalidCall, tr("疊印時不能換頁。"));
    newPage();
}

int PrintDoc::PreviewPage() const
{
    // Clamped at each reading, since a new document may have fewer pages than the stored number: a
    // stored 7 reads as 3 while there are three pages, and as 1 while there are none.
    return std::clamp(m_previewPage, 1, std::max(1, PageCount()));
}

void PrintDoc::setPreviewPage(int page)
{
    const int old = PreviewPage();
    m_previewPage = std::clamp(page, 1, std::max(1, PageCount()));
    if (PreviewPage() != old)
        emit previewPageChanged(PreviewPage());
}

void PrintDoc::setMarginLeft(int twips) { m_marginLeft = std::max(0, twips); }
void PrintDoc::setMarginRight(int twips) { m_marginRight = std::max(0, twips); }
void PrintDoc::setMarginTop(int twips) { m_marginTop = std::max(0, twips); }
void PrintDoc::setMarginBottom(int twips) { m_marginBottom = std::max(0, twips); }

void PrintDoc::setZoom(int percent)
{
    m_zoom = std::clamp(percent, 10, 400);
    emit previewPageChanged(PreviewPage());
}

void PrintDoc::setFontName(const QString &name)
{
    m_fontName = name;
    // Marks the cached index stale; currentFont looks the font up at the next output, so setting
    // name, size and weight in turn costs one lookup.
    m_fontIndex = -1;
}

void PrintDoc::setFontSize(qreal points)
{
    if (points <= 0)
        throw ZhqError(ErrNo::InvalidCall, tr("字型大小必須大於 0: %1").arg(points));
    m_fontSize = points;
    m_fontIndex = -1;
}

void PrintDoc::setFontBold(bool bold)
{
    m_fontBold = bold;
    m_fontIndex = -1;
}

int PrintDoc::currentFont()
{
    if (m_fontIndex < 0)
        m_fontIndex = fontFor(m_fontName, m_fontSize, m_fontBold);
    return m_fontIndex;
}

// Finds the font's entry or adds one at the end. Entries are not removed or reordered, so an index
// stored in an item stays valid.
int PrintDoc::fontFor(const QString &name, qreal size, bool bold)
{
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        const FontEntry &f = m_fonts[i];
        if (f.bold == bold && qFuzzyCompare(f.size, size) && f.name == name)
            return int(i);
    }
    // Sizes in twips: the painter is scaled to twips, so layout and painting measure alike.
    QFont font(name);
    font.setPixelSize(std::max(1, qRound(size * kTwipsPerPoint)));
    font.setBold(bold);
    QFontMetricsF metrics(font);
    m_fonts.push_back({name, size, bold, font, metrics, metrics.lineSpacing()});
    return int(m_fonts.size() - 1);
}

void PrintDoc::setTableSep(QChar column, QChar row)
{
    if (column == row)
        throw ZhqError(ErrNo::InvalidCall, tr("表格的欄分隔字元與列結束字元不可相同。"));
    m_sepCol = column;
    m_sepRow = row;
}

std::vector<PrintDocItem> &PrintDoc::target()
{
    if (m_overlayPage > 0)
        return m_pages[size_t(m_overlayPage - 1)].overlay;
    return m_pages.back().items;
}

void PrintDoc::requireOutput(const QString &what) const
{
    if (!m_open && m_overlayPage == 0)
        throw ZhqError(ErrNo::InvalidCall, tr("報表文件尚未開始,無法%1。").arg(what));
}

void PrintDoc::newPage()
{
    // Draws the column lines on the page being left. The table itself stays valid, so its next row
    // opens a new segment on the new page.
    closeSegment();
    m_pages.emplace_back();
    m_x = m_marginLeft;
    m_y = m_marginTop;
    emit pagesChanged();
}

// Because m_y at the top margin is accepted, the check made after newPage succeeds whatever the
// height, and a break cannot repeat without end.
bool PrintDoc::fits(qreal height) const
{
    // Overlays never break; an item taller than a page goes on a fresh page as it is.
    return m_overlayPage > 0 || m_y + height <= pageBottom() || m_y <= m_marginTop;
}

qreal PrintDoc::textHeight(int font, const QString &text, qreal width, int flags) const
{
    const FontEntry &f = m_fonts[size_t(font)];
    if (text.isEmpty())
        return f.lineHeight;
    const QRectF r = f.metrics.boundingRect(QRectF(0, 0, std::max<qreal>(width, 1), 1e9), flags, text);
    return std::max(f.lineHeight, r.height());
}

void PrintDoc::Paragraph(const QString &text)
{
    requireOutput(tr("列印文字"));
    closeSegment();
    const int font = currentFont();
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The same flags measure and paint the text, so that it wraps alike both times.
    const int flags = alignFlag(m_align) | Qt::AlignTop | Qt::TextWordWrap;
    // With the cursor at or past the right edge the text takes the full width from contentLeft
    // instead. A lambda, because newPage moves m_x.
    auto width = [this] { return m_x < contentRight() ? contentRight() - m_x : contentRight() - contentLeft(); };
    const qreal height = textHeight(font, t, width(), flags);
    if (!fits(height))
        newPage();
    if (!t.isEmpty()) {
        PrintDocItem item;
        item.kind = PrintDocItem::Text;
        item.flags = flags;
        item.font = font;
        item.rect = QRectF(m_x < contentRight() ? m_x : contentLeft(), m_y, width(), height);
        item.text = t;
        target().push_back(std::move(item));
    }
    m_y += height;
    m_x = m_marginLeft;
}

// With "|" between columns and ";" ending rows, the format "<1000|>800|^1200;" gives a
// left-aligned, a right-aligned and a centred column of those widths in twips; an entry without a
// mark is left-aligned. Only the first row of format and of heading counts. With append but no
// table yet, a new table starts and the format is needed.
void PrintDoc::AddTable(const QString &format, const QString &heading, const QString &body,
                        int headingShade, int bodyShade, bool append)
{
    requireOutput(tr("列印表格"));
    const QList<QStringView> bodyRows = splitRows(body, m_sepRow);
    const QList<QStringView> headingRows = splitRows(heading, m_sepRow);
    const QStringList headingCells = headingRows.isEmpty() ? QStringList()
                                                           : splitCells(headingRows.first(), m_sepCol);

    if (append && m_table.valid) {
        // The heading was printed when the table began; it now only heads continued pages.
        if (!headingCells.isEmpty()) {
            m_table.heading = headingCells;
            m_table.headingShade = headingShade;
        }
    } else {
        const QList<QStringView> formatRows = splitRows(format, m_sepRow);
        if (formatRows.isEmpty())
            throw ZhqError(ErrNo::InvalidCall, tr("表格格式是空的。"));
        // Filled apart from m_table, so that a bad width throws while the previous table is still
        // whole.
        std::vector<Column> columns;
        for (QStringView entry : formatRows.first().split(m_sepCol)) {
            entry = entry.trimmed();
            int flags = Qt::AlignLeft;
            if (entry.startsWith(QLatin1Char('<'))) {
                entry = entry.mid(1);
            } else if (entry.startsWith(QLatin1Char('>'))) {
                flags = Qt::AlignRight;
                entry = entry.mid(1);
            } else if (entry.startsWith(QLatin1Char('^'))) {
                flags = Qt::AlignHCenter;
                entry = entry.mid(1);
            }
            bool ok = false;
            const double width = entry.trimmed().toDouble(&ok);
            if (!ok || width < 0)
                throw ZhqError(ErrNo::InvalidCall, tr("表格格式錯誤: \"%1\" 的欄寬不是 twips 數字。").arg(format));
            columns.push_back({width, flags});
        }
        // Must come before m_table is replaced: the column lines are drawn from the old columns
        // and segment.
        closeSegment();
        m_table = Table{};
        m_table.valid = true;
        m_table.columns = std::move(columns);
        qreal total = 0;
        for (const Column &c : m_table.columns)
            total += c.width;
        const qreal room = contentRight() - contentLeft();
        // Columns of 6000 twips in a room of 9000 start 1500 in when centred. A centred or
        // right-aligned table wider than the room starts left of it, but no further than the
        // paper's edge at 0.
        m_table.left = m_align == AlignCenter  ? contentLeft() + (room - total) / 2
                       : m_align == AlignRight ? contentRight() - total
                                               : contentLeft();
        m_table.left = std::max<qreal>(0, m_table.left);
        m_table.heading = headingCells;
        m_table.headingShade = headingShade;
        if (!headingCells.isEmpty())
            putRow(headingCells, headingShade, true);
    }
    for (QStringView row : bodyRows)
        putRow(splitCells(row, m_sepCol), bodyShade, false);
    m_x = m_marginLeft;
}

// Cuts text into the lines a cell shows, at its own line breaks first and then by width. Empty
// lines are kept, so they count in the row's height.
QStringList PrintDoc::breakLines(int font, const QString &text, qreal width) const
{
    const FontEntry &f = m_fonts[size_t(font)];
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines;
    for (const QString &paragraph : t.split(u'\n')) {
        if (f.metrics.horizontalAdvance(paragraph) <= width) {
            lines.append(paragraph);
            continue;
        }
        // At a word break where there is one, anywhere else (a long number, a code, Chinese).
        QTextLayout layout(paragraph, f.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before textLength is asked, as it decides what the line
            // takes.
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // Spaces at a break are cut off, or they would push a right-aligned or centred line
            // out of place; the paragraph's last line keeps its own.
            if (line.textStart() + line.textLength() < paragraph.size())
                while (!piece.isEmpty() && piece.back().isSpace())
                    piece.chop(1);
            lines.append(piece);
        }
        layout.endLayout();
    }
    return lines;
}

// Measuring every cell cost a fifth of a report's time; most cells fit with room to spare.
// True when a bound on the advance says the text fits; false means it has to be measured.
// Printable ASCII is bounded by its widest character in this face, measured alone and after an
// ideograph (a digit among Chinese is laid out with the Han script's face); wide CJK by the em.
// Any other character (tabs, accents, symbols, surrogates) is left to the measurement.
bool PrintDoc::fitsUnmeasured(int font, QStringView text, qreal width)
{
    FontEntry &f = m_fonts[size_t(font)];
    if (f.narrowBound < 0) {
        const QString ideograph = QStringLiteral("中");
        const qreal ideographWidth = f.metrics.horizontalAdvance(ideograph);
        qreal widest = 0;
        for (char16_t u = 0x20; u < 0x7F; ++u) {
            const QString c(QChar{u});
            widest = std::max({widest, f.metrics.horizontalAdvance(c),
                               f.metrics.horizontalAdvance(ideograph + c) - ideographWidth});
        }
        f.narrowBound = widest * kBoundHeadroom;
        // At 12 pt with ideographs 240 wide the bound is 255 each: in a width of 1000 three (765)
        // pass, while a fourth (1020) sends the text to be measured, where its 960 fits.
        f.wideBound = std::max<qreal>(f.font.pixelSize(), ideographWidth) * kBoundHeadroom;
    }
    qreal bound = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F)
            bound += f.narrowBound;
        else if (isWideCjk(u))
            bound += f.wideBound;
        else
            return false;
        if (bound > width)
            return false;
    }
    return true;
}

// Tries the cheapest answer first: the bound, then the measured width of a single line, then
// smaller sizes for a number, then breaking into lines. A text with a line break fails the bound,
// as control characters are not counted there.
PrintDoc::CellLayout PrintDoc::layoutCell(int font, const QString &text, qreal width)
{
    if (fitsUnmeasured(font, text, width))
        return {font, {text}};
    // Copies, since fontFor below may add to m_fonts and a reference into it might not survive.
    const QString name = m_fonts[size_t(font)].name;
    const qreal size = m_fonts[size_t(font)].size;
    const bool bold = m_fonts[size_t(font)].bold;
    const bool oneLine = !text.contains(u'\n') && !text.contains(u'\r');
    const qreal natural = oneLine ? m_fonts[size_t(font)].metrics.horizontalAdvance(text) : 0;
    if (oneLine && natural <= width)
        return {font, {text}};
    // A number keeps its digits together: smaller rather than broken, while it stays legible.
    if (oneLine && isNumber(text)) {
        const qreal smallest = std::min(size, kMinNumberPoints);
        // Starts from the size that proportion gives, rounded down to a quarter point: 12 pt,
        // natural 1300 and width 1000 give 9.23, so 9 pt. Advances do not shrink exactly in
        // proportion, so each size is measured, and the loop goes down until one fits. natural is
        // above width here, so it is not zero.
        for (qreal points = std::floor(size * width / natural * 4) / 4; points >= smallest; points -= 0.25) {
            const int smaller = fontFor(name, points, bold);
            if (m_fonts[size_t(smaller)].metrics.horizontalAdvance(text) <= width)
                return {smaller, {text}};
        }
        const int smaller = fontFor(name, smallest, bold);
        return {smaller, breakLines(smaller, text, width)};
    }
    return {font, breakLines(font, text, width)};
}

// Measures all cells first, as the row's height decides whether it fits the page; then adds the
// shade, the texts and the rule below. Cells beyond the last column are ignored and missing ones
// stay blank.
void PrintDoc::putRow(const QStringList &cells, int shade, bool isHeading)
{
    const int font = currentFont();
    const size_t n = m_table.columns.size();

    // Every cell shows all of its text: it wraps (or a number shrinks) and the row grows.
    qreal textH = m_fonts[size_t(font)].lineHeight;
    std::vector<CellLayout> layouts(n);
    for (size_t i = 0; i < n && i < size_t(cells.size()); ++i) {
        const QString &text = cells[int(i)];
        if (text.isEmpty())
            continue;
        // A column of 1000 leaves 870 for text: 60 of padding on each side and 10 of slack.
        const qreal inner = std::max<qreal>(1, m_table.columns[i].width - 2 * kCellPadX - kFitSlack);
        layouts[i] = layoutCell(font, text, inner);
        textH = std::max(textH, layouts[i].lines.size() * m_fonts[size_t(layouts[i].font)].lineHeight);
    }
    const qreal rowH = textH + 2 * kCellPadY;

    if (!fits(rowH)) {
        newPage();
        // The heading's own putRow cannot break the page, since m_y is at the top margin;
        // isHeading keeps a heading from printing itself above itself.
        if (!isHeading && !m_table.heading.isEmpty())
            putRow(m_table.heading, m_table.headingShade, true);
    }

    std::vector<PrintDocItem> &items = target();
    qreal total = 0;
    for (const Column &c : m_table.columns)
        total += c.width;
    const qreal left = m_table.left;
    if (!m_table.segmentOpen) {
        m_table.segmentOpen = true;
        // The sign tells the lists apart: -3 is the overlay of page 3, 3 its own items.
        m_table.segmentPage = m_overlayPage > 0 ? -m_overlayPage : PageCount();
        m_table.segmentTop = m_y;
        items.push_back({PrintDocItem::Line, 0, -1, -1, kRuleRgb, QRectF(QPointF(left, m_y), QPointF(left + total, m_y)), {}});
    }
    // Items are painted in list order, so the shade has to go in before the texts.
    if (shade != NoShade)
        items.push_back({PrintDocItem::Fill, 0, -1, -1, itemRgb(shade), QRectF(left, m_y, total, rowH), {}});
    qreal x = left;
    for (size_t i = 0; i < n; ++i) {
        const Column &c = m_table.columns[i];
        const CellLayout &cell = layouts[i];
        const qreal lineH = cell.font >= 0 ? m_fonts[size_t(cell.font)].lineHeight : 0;
        // Every cell's lines sit in the middle of the row, as a single line does.
        const qreal blockTop = m_y + kCellPadY + (textH - cell.lines.size() * lineH) / 2;
        // With textH 600 and two lines of 240, blockTop is 60 below the padding. Blank lines add
        // no item but keep their place, as l still counts them.
        for (qsizetype l = 0; l < cell.lines.size(); ++l) {
            if (cell.lines[l].isEmpty())
                continue;
            PrintDocItem item;
            item.kind = PrintDocItem::Text;
            item.font = cell.font;
            item.text = cell.lines[l];
            if (cell.lines.size() == 1) {
                item.flags = c.flags | Qt::AlignVCenter;
                item.rect = QRectF(x + kCellPadX, m_y + kCellPadY, c.width - 2 * kCellPadX, textH);
            } else {
                item.flags = c.flags | Qt::AlignTop;
                item.rect = QRectF(x + kCellPadX, blockTop + l * lineH, c.width - 2 * kCellPadX, lineH);
            }
            items.push_back(std::move(item));
        }
        x += c.width;
    }
    m_y += rowH;
    items.push_back({PrintDocItem::Line, 0, -1, -1, kRuleRgb, QRectF(QPointF(left, m_y), QPointF(left + total, m_y)), {}});
    m_table.segmentBottom = m_y;
}

// Draws the lines at both sides and between the columns, one more than there are columns, from the
// segment's top to its last row. Calling it with no segment open does nothing, so callers need not
// check.
void PrintDoc::closeSegment()
{
    if (!m_table.segmentOpen)
        return;
    m_table.segmentOpen = false;
    const int p = m_table.segmentPage;
    std::vector<PrintDocItem> &items = p < 0 ? m_pages[size_t(-p - 1)].overlay : m_pages[size_t(p - 1)].items;
    qreal x = m_table.left;
    for (size_t i = 0; i <= m_table.columns.size(); ++i) {
        items.push_back({PrintDocItem::Line, 0, -1, -1, kRuleRgb,
                         QRectF(QPointF(x, m_table.segmentTop), QPointF(x, m_table.segmentBottom)), {}});
        if (i < m_table.columns.size())
            x += m_table.columns[i].width;
    }
}

void PrintDoc::StartOverlay(int page)
{
    if (page < 1 || page > PageCount())
        throw ZhqError(ErrNo::InvalidCall, tr("沒有第 %1 頁 (共 %2 頁)。").arg(page).arg(PageCount()));
    // Rows appended on the overlay then start a segment of their own there, with the same columns.
    closeSegment();
    // Going straight from one overlay to another keeps the cursor saved at the first, which is the
    // main text's.
    if (m_overlayPage == 0) {
        m_savedX = m_x;
        m_savedY = m_y;
    }
    m_overlayPage = page;
}

void PrintDoc::EndOverlay()
{
    if (m_overlayPage == 0)
        return;
    closeSegment();
    m_overlayPage = 0;
    m_x = m_savedX;
    m_y = m_savedY;
}

// The corners are in twips from the page's corner and may come in any order. The cursor does not
// move, and a null picture adds nothing.
void PrintDoc::DrawPicture(const QImage &picture, qreal x1, qreal y1, qreal x2, qreal y2)
{
    requireOutput(tr("繪圖"));
    if (picture.isNull())
        return;
    int index = -1;
    // Copies of a QImage share their cacheKey, so a logo drawn on each page is stored once.
    for (size_t i = 0; i < m_pictures.size(); ++i)
        if (m_pictures[i].cacheKey() == picture.cacheKey())
            index = int(i);
    if (index < 0) {
        m_pictures.push_back(picture);
        index = int(m_pictures.size() - 1);
    }
    PrintDocItem item;
    item.kind = PrintDocItem::Picture;
    item.picture = index;
    item.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    target().push_back(std::move(item));
}

const std::vector<PrintDocItem> &PrintDoc::PageItems(int page) const
{
    return page >= 1 && page <= PageCount() ? m_pages[size_t(page - 1)].items : kNoItems;
}

const std::vector<PrintDocItem> &PrintDoc::OverlayItems(int page) const
{
    return page >= 1 && page <= PageCount() ? m_pages[size_t(page - 1)].overlay : kNoItems;
}

QStringList PrintDoc::PageTexts(int page) const
{
    QStringList texts;
    for (const auto *list : {&PageItems(page), &OverlayItems(page)})
        for (const PrintDocItem &item : *list)
            if (item.kind == PrintDocItem::Text)
                texts.append(item.text);
    return texts;
}

void PrintDoc::RenderPage(QPainter &painter, int page) const
{
    if (page < 1 || page > PageCount())
        return;
    const QPaintDevice *device = painter.device();
    painter.save();
    // Item units become device pixels: at 1200 dpi 1440 twips are 1200 pixels. This multiplies a
    // transform the caller has set, and restore at the end gives that back.
    painter.scale(device->logicalDpiX() / 1440.0, device->logicalDpiY() / 1440.0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPen textPen(Qt::black);
    int font = -1;
    // Pen and font are set again just when they change; that holds because fillRect and drawImage
    // leave both alone.
    enum { None, TextPen, RulePen } pen = None;
    quint32 penRgb = 0;
    for (const auto *list : {&m_pages[size_t(page - 1)].items, &m_pages[size_t(page - 1)].overlay}) {
        for (const PrintDocItem &item : *list) {
            switch (item.kind) {
            case PrintDocItem::Text:
                if (pen != TextPen) {
                    painter.setPen(textPen);
                    pen = TextPen;
                }
                if (item.font != font) {
                    font = item.font;
                    painter.setFont(m_fonts[size_t(font)].font);
                }
                painter.drawText(item.rect, item.flags, item.text);
                break;
            case PrintDocItem::Line:
                if (pen != RulePen || penRgb != item.rgb) {
                    painter.setPen(QPen(QColor::fromRgb(item.rgb), kRuleWidth));
                    pen = RulePen;
                    penRgb = item.rgb;
                }
                painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
                break;
            case PrintDocItem::Fill:
                painter.fillRect(item.rect, QColor::fromRgb(item.rgb));
                break;
            case PrintDocItem::Picture:
                painter.drawImage(item.rect, m_pictures[size_t(item.picture)]);
                break;
            }
        }
    }
    painter.restore();
}

namespace {
// deviceFailed: whether the device gave up while the pages went out.
void paintPages(const PrintDoc &doc, QPagedPaintDevice &device, int from, int to, const QString &failure,
                int openErrNo, const std::function<bool()> &deviceFailed)
{
    // Checked before begin, which would already open the output.
    if (doc.PageCount() == 0)
        throw ZhqError(ErrNo::Printer, PrintDoc::tr("報表沒有可列印的頁面。"));
    from = std::clamp(from, 1, doc.PageCount());
    // to below 1 means the last page. Of five pages, 4 to 9 prints 4 and 5, and 3 to 2 prints 3.
    to = to < 1 ? doc.PageCount() : std::clamp(to, from, doc.PageCount());
    QPainter painter;
    if (!painter.begin(&device))
        throw ZhqError(openErrNo, failure);
    for (int page = from; page <= to; ++page) {
        // begin has already opened the first page, so newPage is called only between pages.
        if (page > from && !device.newPage())
            throw ZhqError(ErrNo::Printer, failure);
        doc.RenderPage(painter, page);
    }
    // end comes first because it flushes the output; a failure may not show until then.
    if (!painter.end() || deviceFailed())
        throw ZhqError(ErrNo::Printer, failure);
}

void paintPages(const PrintDoc &doc, QPrinter &printer, int from, int to, const QString &failure)
{
    // Puts the origin at the paper's corner, as the margins are already in the items' positions.
    printer.setFullPage(true);
    paintPages(doc, printer, from, to, failure,
               printer.outputFormat() == QPrinter::PdfFormat ? ErrNo::FileAccess : ErrNo::Printer,
               [&printer] { return printer.printerState() == QPrinter::Error; });
}
}

void PrintDoc::PrintPages(QPrinter &printer, int from, int to) const
{
    const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    paintPages(*this, printer, from, to, tr("無法列印到 %1。").arg(where));
}

bool PrintDoc::PrintDialog(QPrinter &printer, QWidget *parent) const
{
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, std::max(1, PageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}

void PrintDoc::PrintChosenPages(QPrinter &printer) const
{
    // The whole document, unless the printer's range says otherwise; a page range whose first page
    // is 0 counts as none given.
    int from = 1, to = -1;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        if (printer.fromPage() > 0) {
            from = printer.fromPage();
            to = std::max(from, printer.toPage());
        }
        break;
    case QPrinter::CurrentPage:
        from = to = PreviewPage();
        break;
    default:
        break;
    }
    PrintPages(printer, from, to);
}

void PrintDoc::WritePdf(const QString &path, const QString &title) const
{
    // The PDF engine does not notice a failed write: the pages are made in memory and go to
    // the disk through a temporary file, so a full disk is reported and an earlier file of
    // that name stays whole.
    const QString failure = tr("無法寫入檔案 %1。").arg(path);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer before the buffer is read.
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        // The page is kept in twips and QPageSize takes points: 11906 by 16838 twips become 595.3
        // by 841.9.
        writer.setPageSize(QPageSize(QSizeF(m_pageWidth / kTwipsPerPoint, m_pageHeight / kTwipsPerPoint),
                                     QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("ZHQ701"));
        paintPages(*this, writer, 1, PageCount(), failure, ErrNo::FileAccess, [] { return false; });
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !writeWhole(file, buffer.data()))
        throw ZhqError(ErrNo::FileAccess, failure + u' ' + file.errorString());
}
