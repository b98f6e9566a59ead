#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "controls/printdocitem.h"

class QPainter;
class QPrinter;
class QWidget;

// The print document of the reports: a sequence of pages kept as display lists in twips.
// Preview, printer and PDF all go through RenderPage, so they show the same thing.
// Colours are Windows colour values (0x00BBGGRR); NoShade leaves a row unfilled.
class PrintDoc : public QObject
{
    Q_OBJECT

public:
    enum Align { AlignLeft, AlignCenter, AlignRight };
    static constexpr int NoShade = -1;

    explicit PrintDoc(QObject *parent = nullptr);
    ~PrintDoc() override;

    // Document. EndDoc emits endDoc(), in which the owner decorates the finished pages.
    void StartDoc();
    void EndDoc();
    bool IsDocOpen() const { return m_open; }

    // Ends the page; what follows starts at the top of a new one.
    void NewPage();

    // Pages. The page shown is 1-based and always within 1..max(1, PageCount()).
    int PageCount() const { return int(m_pages.size()); }
    int PreviewPage() const;
    void setPreviewPage(int page);
    int PageWidth() const { return m_pageWidth; }
    int PageHeight() const { return m_pageHeight; }
    int MarginLeft() const { return m_marginLeft; }
    int MarginRight() const { return m_marginRight; }
    int MarginTop() const { return m_marginTop; }
    int MarginBottom() const { return m_marginBottom; }
    void setMarginLeft(int twips);
    void setMarginRight(int twips);
    void setMarginTop(int twips);
    void setMarginBottom(int twips);
    int Zoom() const { return m_zoom; }
    void setZoom(int percent);

    // Text.
    QString FontName() const { return m_fontName; }
    qreal FontSize() const { return m_fontSize; }
    bool FontBold() const { return m_fontBold; }
    void setFontName(const QString &name);
    void setFontSize(qreal points);
    void setFontBold(bool bold);
    qreal CurrentX() const { return m_x; }
    qreal CurrentY() const { return m_y; }
    void setCurrentX(qreal twips) { m_x = twips; }
    void setCurrentY(qreal twips) { m_y = twips; }
    Align TextAlign() const { return m_align; }
    void setTextAlign(Align align) { m_align = align; }
    // Prints text (lines broken at "\r\n" or "\n", wrapped at the right margin) from the
    // current position; afterwards the position lies at the left margin below it.
    void Paragraph(const QString &text);

    // Tables: "<1500#>800;" formats, "a#b;" heading and body rows. A cell never loses text:
    // it wraps (at a word break where it can, anywhere else) and its row grows; a number too
    // wide for its column is printed smaller first. Each drawn line is one text item.
    QChar TableSepCol() const { return m_sepCol; }
    QChar TableSepRow() const { return m_sepRow; }
    void setTableSep(QChar column, QChar row);
    // Append adds the body rows to the table printed just before, with its columns; the
    // heading passed then is kept for the top of every page the table continues on.
    void AddTable(const QString &format, const QString &heading, const QString &body,
                  int headingShade = NoShade, int bodyShade = NoShade, bool append = false);

    // Overlays: further output goes over an existing page, without page breaks; the print
    // position is restored when the overlay ends.
    void StartOverlay(int page);
    void EndOverlay();
    bool InOverlay() const { return m_overlayPage > 0; }

    // A picture stretched into the rectangle (x1, y1)-(x2, y2).
    void DrawPicture(const QImage &picture, qreal x1, qreal y1, qreal x2, qreal y2);

    // Printing. Pages from..to (clamped) on the printer, no dialog. Throws on failure.
    void PrintPages(QPrinter &printer, int from = 1, int to = -1) const;
    // The printer dialog, offering all pages, a page range or the page shown; true when the
    // user confirmed it. PrintChosenPages then prints what the dialog chose. Throws on failure.
    bool PrintDialog(QPrinter &printer, QWidget *parent = nullptr) const;
    void PrintChosenPages(QPrinter &printer) const;
    // Every page as a PDF file. Throws when the file cannot be written.
    void WritePdf(const QString &path, const QString &title = QString()) const;

    // Paints page (1-based) with its overlay. The painter's origin is the page's top left;
    // twips become device units through the device's logical DPI, on top of any transform
    // already set (the preview's zoom).
    void RenderPage(QPainter &painter, int page) const;

    // The display list, for the preview and for checks.
    const std::vector<PrintDocItem> &PageItems(int page) const;
    const std::vector<PrintDocItem> &OverlayItems(int page) const;
    const QFont &ItemFont(int index) const { return m_fonts[size_t(index)].font; }
    const QImage &ItemPicture(int index) const { return m_pictures[size_t(index)]; }
    // The texts of a page, page items first, then the overlay (a wrapped cell line by line).
    QStringList PageTexts(int page) const;

signals:
    void endDoc();
    void pagesChanged();
    void previewPageChanged(int page);

private:
    struct FontEntry
    {
        QString name;
        qreal size;
        bool bold;
        QFont font;
        QFontMetricsF metrics;
        qreal lineHeight;
        // Upper bounds of one character's advance, for fitsUnmeasured; narrow < 0 until known.
        qreal narrowBound = -1;
        qreal wideBound = 0;
    };
    struct Column
    {
        qreal width;
        int flags;
    };
    // The table printed last, so that appended rows continue it.
    struct Table
    {
        bool valid = false;
        std::vector<Column> columns;
        qreal left = 0;
        QStringList heading;
        int headingShade = NoShade;
        // The part of the table on the current page: its vertical lines are drawn when it closes.
        bool segmentOpen = false;
        int segmentPage = 0;
        qreal segmentTop = 0, segmentBottom = 0;
    };
    struct Page
    {
        std::vector<PrintDocItem> items;
        std::vector<PrintDocItem> overlay;
    };

    // A cell's text as the lines it is drawn in, and the font they are drawn with.
    struct CellLayout
    {
        int font = -1;
        QStringList lines;
    };

    int currentFont();
    int fontFor(const QString &name, qreal size, bool bold);
    std::vector<PrintDocItem> &target();
    void requireOutput(const QString &what) const;
    void newPage();
    qreal contentLeft() const { return m_marginLeft; }
    qreal contentRight() const { return m_pageWidth - m_marginRight; }
    qreal pageBottom() const { return m_pageHeight - m_marginBottom; }
    bool fits(qreal height) const;
    qreal textHeight(int font, const QString &text, qreal width, int flags) const;
    QStringList breakLines(int font, const QString &text, qreal width) const;
    bool fitsUnmeasured(int font, QStringView text, qreal width);
    CellLayout layoutCell(int font, const QString &text, qreal width);
    void putRow(const QStringList &cells, int shade, bool isHeading);
    void closeSegment();

    std::vector<Page> m_pages;
    std::vector<FontEntry> m_fonts;
    std::vector<QImage> m_pictures;
    Table m_table;

    bool m_open = false;
    int m_previewPage = 1;
    int m_pageWidth = 11906;   // A4
    int m_pageHeight = 16838;
    int m_marginLeft = 1080, m_marginRight = 1080, m_marginTop = 1440, m_marginBottom = 1440;
    int m_zoom = 100;

    QString m_fontName = QStringLiteral("標楷體");
    qreal m_fontSize = 10;
    bool m_fontBold = false;
    int m_fontIndex = -1;
    qreal m_x = 0, m_y = 0;
    Align m_align = AlignLeft;
    QChar m_sepCol = QLatin1Char('#'), m_sepRow = QLatin1Char(';');

    int m_overlayPage = 0;
    qreal m_savedX = 0, m_savedY = 0;
};
