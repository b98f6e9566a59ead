#pragma once
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QTextItem>

#include <climits>

#include <algorithm>
#include <vector>

#include "controls/printdoc.h"

// A paint device that draws nothing and keeps every run of text painted on it: its text and
// the rectangle its glyphs advance over, in twips. What a page really draws, measured the way
// the painter measured it, as a text extraction from a PDF cannot tell.
class DrawnText : public QPaintDevice
{
public:
    struct Run
    {
        QString text;
        QRectF rect;
    };

    explicit DrawnText(int dpi = 1440)
        : m_dpi(dpi), m_engine(this)
    {
    }
    ~DrawnText() override = default;

    std::vector<Run> runs;

    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 11906 * m_dpi / 1440;
        case PdmHeight: return 16838 * m_dpi / 1440;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return m_dpi;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(DrawnText *device)
            : QPaintEngine(AllFeatures), m_device(device)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawLines(const QLineF *, int) override {}
        void drawRects(const QRectF *, int) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            const QRectF logical(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            const qreal twips = 1440.0 / m_device->m_dpi;
            const QRectF device = state->transform().mapRect(logical);
            m_device->runs.push_back({item.text(), QRectF(device.topLeft() * twips, device.size() * twips)});
        }
        Type type() const override { return User; }

    private:
        DrawnText *m_device;
    };

    int m_dpi;
    mutable Engine m_engine;
};

// Renders a page as a printer of the given resolution would and checks that every text drawn
// inside a table lies within one cell, clear of the cell's padding (tolerance: one twip), and
// within its row. Returns a line for each text that does not, empty when all fit.
inline QStringList TextsOutsideTheirCells(const PrintDoc &doc, int page, int dpi = 1440, qreal padX = 60)
{
    std::vector<qreal> xs, ys;
    for (const PrintDocItem &item : doc.PageItems(page)) {
        if (item.kind != PrintDocItem::Line)
            continue;
        if (item.rect.left() == item.rect.right())
            xs.push_back(item.rect.left());
        else if (item.rect.top() == item.rect.bottom())
            ys.push_back(item.rect.top());
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    if (xs.size() < 2 || ys.size() < 2)
        return {QStringLiteral("page %1 has no table").arg(page)};

    DrawnText device(dpi);
    QPainter painter(&device);
    doc.RenderPage(painter, page);
    painter.end();

    QStringList misfits;
    constexpr qreal tolerance = 1;
    for (const DrawnText::Run &run : device.runs) {
        const QPointF centre = run.rect.center();
        if (centre.y() < ys.front() || centre.y() > ys.back() || centre.x() < xs.front() || centre.x() > xs.back())
            continue;   // not in the table
        bool fits = false;
        for (size_t c = 0; c + 1 < xs.size() && !fits; ++c)
            for (size_t r = 0; r + 1 < ys.size() && !fits; ++r)
                fits = run.rect.left() >= xs[c] + padX - tolerance && run.rect.right() <= xs[c + 1] - padX + tolerance
                       && run.rect.top() >= ys[r] - tolerance && run.rect.bottom() <= ys[r + 1] + tolerance;
        if (!fits)
            misfits << QStringLiteral("\"%1\" drawn over %2..%3 x %4..%5")
                           .arg(run.text)
                           .arg(run.rect.left())
                           .arg(run.rect.right())
                           .arg(run.rect.top())
                           .arg(run.rect.bottom());
    }
    return misfits;
}
