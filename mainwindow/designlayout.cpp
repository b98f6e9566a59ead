/*
 * Scales a twip-based design to the client's pixels. add records each widget's rectangle and
 * starting font size; apply derives the two pixel-per-twip factors that the zoom methods read,
 * then places and sizes from those records, so repeated resizes don't compound.
 */
#include "designlayout.h"
#include "twips.h"

#include <QFont>
#include <QWidget>
#include <cmath>

DesignLayout::DesignLayout(QSize designTwips)
    : m_design(designTwips)
{
}

void DesignLayout::add(QWidget *widget, const QRect &rect)
{
    // Set the widget's font before this call: apply scales the size captured here.
    m_entries.append({widget, rect, widget->font().pointSizeF()});
}

QRect DesignLayout::designRect(const QWidget *widget) const
{
    for (const Entry &e : m_entries)
        if (e.widget == widget)
            return e.twips;
    return {};
}

double DesignLayout::zoomX() const
{
    // 1.0 until apply has first set a factor.
    return m_sx > 0 ? m_sx / PixelsPerTwipX() : 1.0;
}

double DesignLayout::zoomY() const
{
    return m_sy > 0 ? m_sy / PixelsPerTwipY() : 1.0;
}

void DesignLayout::apply(QSize clientPixels)
{
    // An empty size keeps the previous factors and geometry.
    if (m_design.isEmpty() || clientPixels.isEmpty())
        return;
    m_sx = double(clientPixels.width()) / m_design.width();
    m_sy = double(clientPixels.height()) / m_design.height();
    for (const Entry &e : m_entries) {
        QWidget *w = e.widget;
        // QPointer turns null once its widget is destroyed.
        if (!w)
            continue;
        const int left = int(std::lround(e.twips.x() * m_sx));
        const int top = int(std::lround(e.twips.y() * m_sy));
        // Edges are rounded, not widths, so neighbours meet: at 0.1, x 14 and width 14 span pixels
        // 1 to 3, where the next widget starts.
        const int right = int(std::lround((e.twips.x() + e.twips.width()) * m_sx));
        const int bottom = int(std::lround((e.twips.y() + e.twips.height()) * m_sy));
        w->setGeometry(left, top, right - left, bottom - top);
        if (e.pointSize > 0) {
            // At the design size one twip is 1/1440 inch on the widget's screen.
            const double designPxPerTwip = w->logicalDpiY() / 1440.0;
            // At 96 dpi, factors of 0.1 give 0.1 / (1/15) = 1.5, so 12 points become 18.
            const double f = std::min(m_sx, m_sy) / designPxPerTwip;
            QFont font = w->font();
            font.setPointSizeF(std::max(6.0, e.pointSize * f));
            w->setFont(font);
        }
    }
}
