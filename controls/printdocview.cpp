#include "controls/printdocview.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QScroller>

#include "controls/printdoc.h"

namespace {
constexpr int kGap = 12;   // pixels of desk around the page
}

PrintDocView::PrintDocView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    // The page is dragged by the finger (a flick runs on); nothing on it is clicked.
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    for (auto policy : {QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::VerticalOvershootPolicy})
        props.setScrollMetric(policy, QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(props);
}

void PrintDocView::setDocument(PrintDoc *doc)
{
    // Without this the previous document's signals would go on repainting and scrolling the view.
    if (m_doc)
        disconnect(m_doc, nullptr, this, nullptr);
    m_doc = doc;
    if (doc) {
        connect(doc, &PrintDoc::pagesChanged, this, [this] { viewport()->update(); });
        // Another page starts at its top, whereas pagesChanged only repaints and keeps the scroll
        // position.
        connect(doc, &PrintDoc::previewPageChanged, this, [this] {
            relayout();
            verticalScrollBar()->setValue(0);
            viewport()->update();
        });
    }
    relayout();
}

void PrintDocView::setFitWholePage(bool fit)
{
    m_fitWholePage = fit;
    relayout();
    viewport()->update();
}

// A twip is 1/1440 inch: at 96 DPI and zoom 100 that is 1/15 pixel, so a page 11906 twips wide
// takes about 794 pixels. Fitting ignores the zoom and lets the tighter direction decide; max(1,
// ...) keeps the scale positive in a window smaller than its gaps.
qreal PrintDocView::pixelsPerTwip() const
{
    if (!m_doc)
        return logicalDpiX() / 1440.0;
    if (m_fitWholePage) {
        const qreal w = std::max(1, viewport()->width() - 2 * kGap) / qreal(m_doc->PageWidth());
        const qreal h = std::max(1, viewport()->height() - 2 * kGap) / qreal(m_doc->PageHeight());
        return std::min(w, h);
    }
    return logicalDpiX() / 1440.0 * m_doc->Zoom() / 100.0;
}

QSizeF PrintDocView::pagePixels() const
{
    if (!m_doc)
        return {};
    const qreal s = pixelsPerTwip();
    return {m_doc->PageWidth() * s, m_doc->PageHeight() * s};
}

void PrintDocView::relayout()
{
    const QSizeF page = pagePixels();
    const QSize area = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, int(page.width()) + 2 * kGap - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(page.height()) + 2 * kGap - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void PrintDocView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PrintDocView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    if (!m_doc || m_doc->PageCount() == 0)
        return;
    const QSizeF page = pagePixels();
    // A page that fits is centred; a wider one starts one gap in and shifts left with the bar.
    const qreal left = page.width() + 2 * kGap < viewport()->width()
                           ? (viewport()->width() - page.width()) / 2
                           : kGap - horizontalScrollBar()->value();
    const qreal top = kGap - verticalScrollBar()->value();
    const QRectF paper(left, top, page.width(), page.height());
    painter.fillRect(paper.translated(4, 4), QColor(0x40, 0x40, 0x40));
    painter.fillRect(paper, Qt::white);
    // Clipped before the translation, while paper is still in viewport coordinates.
    painter.setClipRect(paper);
    painter.translate(paper.topLeft());
    // RenderPage turns twips into pixels through the viewport's DPI; the rest is our zoom.
    const qreal zoom = pixelsPerTwip() / (viewport()->logicalDpiX() / 1440.0);
    painter.scale(zoom, zoom);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_doc->RenderPage(painter, m_doc->PreviewPage());
}
