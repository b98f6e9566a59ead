#pragma once
#include <QAbstractScrollArea>
#include <QPointer>

class PrintDoc;

// Shows the page of a print document that the document names as shown, at its zoom or,
// as the second display setting, the whole page fitted into the window. A drag scrolls it.
class PrintDocView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit PrintDocView(QWidget *parent = nullptr);

    void setDocument(PrintDoc *doc);
    PrintDoc *document() const { return m_doc; }
    bool fitWholePage() const { return m_fitWholePage; }
    void setFitWholePage(bool fit);
    // Page size on screen, in pixels.
    QSizeF pagePixels() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    qreal pixelsPerTwip() const;

    QPointer<PrintDoc> m_doc;
    bool m_fitWholePage = false;
};
