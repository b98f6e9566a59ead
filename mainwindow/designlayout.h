#pragma once
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

// Places widgets at positions given in twips for a design client size and keeps them there,
// scaled, whatever size the window takes: x and width follow the client width, y and height
// the client height; fonts follow the smaller of the two factors.
class DesignLayout
{
public:
    explicit DesignLayout(QSize designTwips);

    // rect is in twips, relative to the widget's parent.
    void add(QWidget *widget, const QRect &rect);
    // Re-places every widget for a client of this many pixels.
    void apply(QSize clientPixels);

    // Pixels per twip of the last apply.
    double scaleX() const { return m_sx; }
    double scaleY() const { return m_sy; }
    // The same against the screen's own pixels per twip: 1 at the design size.
    double zoomX() const;
    double zoomY() const;
    QRect designRect(const QWidget *widget) const;

private:
    struct Entry
    {
        QPointer<QWidget> widget;
        QRect twips;
        qreal pointSize;
    };
    QSize m_design;
    QList<Entry> m_entries;
    double m_sx = 0;
    double m_sy = 0;
};
