#pragma once
#include <QColor>
#include <QFrame>
#include <QString>

// A layout panel with a caption and a progress fill that floods the panel from the left.
// The status line of the main window is one; a click on it is reported, the owner decides.
class ElasticPanel : public QFrame
{
    Q_OBJECT
public:
    explicit ElasticPanel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    Qt::Alignment captionAlignment() const { return m_alignment; }
    void setCaptionAlignment(Qt::Alignment alignment);

    // 0 to 100; values outside are clamped.
    int floodPercent() const { return m_flood; }
    void setFloodPercent(int percent);
    QColor floodColor() const { return m_floodColor; }
    void setFloodColor(const QColor &color);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_flood = 0;
    QColor m_floodColor;
    bool m_pressed = false;
};
