#pragma once
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>

class QFont;
class QWidget;

// The main window's client at the design size; the main window fills the screen, and windows
// that scale with the screen zoom by the factors it gets there.
inline constexpr QSize kScreenDesignTwips(10905, 8040);
// The available screen against kScreenDesignTwips: (1, 1) at the design size or without a screen.
QSizeF ScreenZoom();

// Places widgets at positions given in twips for a design client size and keeps them there,
// scaled, whatever size the window takes: x and width follow the client width, y and height
// the client height; fonts follow the smaller of the two factors.
//
// Apply the size the window opens at before adding: each widget then gets its place and its
// zoomed font as it is added, and never lays out text at the design size (every face and
// size a widget measures in costs a font engine at start-up).
class DesignLayout
{
public:
    // basePoints: the design size of the form's font, which widgets added without a font of
    // their own inherit.
    DesignLayout(QSize designTwips, qreal basePoints);

    // rect is in twips, relative to the widget's parent. Without designFont the widget keeps
    // the face it has at basePoints, zoomed (for widgets with no font of their own); with it,
    // it takes designFont at that font's size, zoomed.
    void add(QWidget *widget, const QRect &rect);
    void add(QWidget *widget, const QRect &rect, const QFont &designFont);
    // Re-places every widget for a client of this many pixels.
    void apply(QSize clientPixels);
    // designFont at the point size it has on screen after the last apply (its design size
    // before any). A font sized in pixels comes back as it is, and does not zoom.
    QFont zoomed(const QFont &designFont, const QWidget *onScreen) const;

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
    void place(const Entry &e) const;
    qreal zoomedPoints(qreal designPoints, const QWidget *onScreen) const;

    QSize m_design;
    qreal m_basePoints;
    QList<Entry> m_entries;
    double m_sx = 0;
    double m_sy = 0;
};
