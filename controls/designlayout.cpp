#include "controls/designlayout.h"
#include "controls/twips.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

DesignLayout::DesignLayout(QSize designTwips, qreal basePoints)
    : m_design(designTwips), m_basePoints(basePoints)
{
}

QSizeF ScreenZoom()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {1.0, 1.0};
    const QSize area = screen->availableGeometry().size();
    return {area.width() / (kScreenDesignTwips.width() * PixelsPerTwipX()),
            area.height() / (kScreenDesignTwips.height() * PixelsPerTwipY())};
}

void DesignLayout::add(QWidget *widget, const QRect &rect)
{
    m_entries.append({widget, rect, m_basePoints});
    place(m_entries.last());
}

void DesignLayout::add(QWidget *widget, const QRect &rect, const QFont &designFont)
{
    // Set before placing, because place() takes the face from the widget and changes only its
    // point size.
    widget->setFont(zoomed(designFont, widget));
    m_entries.append({widget, rect, designFont.pointSizeF()});
    place(m_entries.last());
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
    return m_sx > 0 ? m_sx / PixelsPerTwipX() : 1.0;
}

double DesignLayout::zoomY() const
{
    return m_sy > 0 ? m_sy / PixelsPerTwipY() : 1.0;
}

qreal DesignLayout::zoomedPoints(qreal designPoints, const QWidget *onScreen) const
{
    if (m_sx <= 0 || m_sy <= 0)
        return designPoints;
    // At the design size one twip is 1/1440 inch on the widget's screen.
    const double designPxPerTwip = onScreen->logicalDpiY() / 1440.0;
    // With 0.1 and 0.08 pixels per twip on a 96 dpi screen, 0.08 / (96 / 1440) gives 1.2, so 12
    // points become 14.4. The result never falls below 6 points.
    const double f = std::min(m_sx, m_sy) / designPxPerTwip;
    return std::max(6.0, designPoints * f);
}

QFont DesignLayout::zoomed(const QFont &designFont, const QWidget *onScreen) const
{
    QFont font = designFont;
    if (designFont.pointSizeF() > 0)
        font.setPointSizeF(zoomedPoints(designFont.pointSizeF(), onScreen));
    return font;
}

void DesignLayout::place(const Entry &e) const
{
    QWidget *w = e.widget;
    // The pointer is null once the widget has been destroyed; its entry stays in the list and is
    // skipped.
    if (!w || m_sx <= 0 || m_sy <= 0)
        return;
    // Edges are rounded, not widths, so neighbours that share an edge in twips share it in pixels.
    // At 0.1, x 104 and width 104 give edges 10 and 21, and a widget starting at 208 begins at 21
    // too.
    const int left = int(std::lround(e.twips.x() * m_sx));
    const int top = int(std::lround(e.twips.y() * m_sy));
    const int right = int(std::lround((e.twips.x() + e.twips.width()) * m_sx));
    const int bottom = int(std::lround((e.twips.y() + e.twips.height()) * m_sy));
    w->setGeometry(left, top, right - left, bottom - top);
    if (e.pointSize > 0) {
        QFont font = w->font();
        font.setPointSizeF(zoomedPoints(e.pointSize, w));
        w->setFont(font);
    }
}

void DesignLayout::apply(QSize clientPixels)
{
    // An empty size keeps the previous factors and places.
    if (m_design.isEmpty() || clientPixels.isEmpty())
        return;
    m_sx = double(clientPixels.width()) / m_design.width();
    m_sy = double(clientPixels.height()) / m_design.height();
    for (const Entry &e : m_entries)
        place(e);
}
