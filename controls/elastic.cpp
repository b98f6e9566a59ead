#include "controls/elastic.h"

#include <QMouseEvent>
#include <QPainter>

ElasticPanel::ElasticPanel(QWidget *parent)
    : QFrame(parent), m_floodColor(QColor(0, 0, 128))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
}

void ElasticPanel::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void ElasticPanel::setCaptionAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ElasticPanel::setFloodPercent(int percent)
{
    // Clamped before comparing, so 150 on a full panel counts as no change.
    percent = qBound(0, percent, 100);
    if (percent == m_flood)
        return;
    m_flood = percent;
    update();
}

void ElasticPanel::setFloodColor(const QColor &color)
{
    m_floodColor = color;
    update();
}

void ElasticPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect inner = contentsRect();
    const QRect textRect = inner.adjusted(3, 0, -3, 0);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(textRect, int(m_alignment), m_caption);
    if (m_flood <= 0)
        return;
    // The flooded part shows the caption inverted, as the store's panels did.
    QRect fill = inner;
    // Integer division rounds down: 25 percent of 203 pixels fills 50.
    fill.setWidth(inner.width() * m_flood / 100);
    p.fillRect(fill, m_floodColor);
    // The second pass uses the same text rectangle, so the white letters fall exactly on the first
    // ones, and the clip can split a letter at the fill's edge.
    p.setClipRect(fill);
    p.setPen(Qt::white);
    p.drawText(textRect, int(m_alignment), m_caption);
}

void ElasticPanel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void ElasticPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the panel gives no click, which lets the user drag off to cancel.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared on every release, so a click needs a new left press.
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}
