#pragma once
#include <QList>
#include <QString>
#include <QWidget>

class QStackedWidget;
class QTabBar;

// A tab control: captions given as one "|"-separated text, one page widget per caption,
// a current page and per-page availability. An unavailable page cannot be chosen, neither by
// the user nor by setCurrentPage. Every change of the current page is reported with the page
// left and the page chosen; the owner decides what else happens.
class IndexTab : public QWidget
{
    Q_OBJECT
public:
    explicit IndexTab(QWidget *parent = nullptr);

    // Replaces all pages: one empty page per caption, all available, page 0 current.
    void setCaptions(const QString &captions);
    QString captions() const;
    int pageCount() const;
    QWidget *page(int index) const;

    int currentPage() const { return m_current; }
    // False (and nothing changes) for an unavailable or missing page.
    bool setCurrentPage(int index);

    bool isPageAvailable(int index) const;
    // Making the current page unavailable keeps it current until another page is chosen.
    void setPageAvailable(int index, bool available);

    QTabBar *tabBar() const { return m_bar; }

signals:
    void switched(int oldPage, int newPage);

private:
    void onBarChanged(int index);

    QTabBar *m_bar;
    QStackedWidget *m_stack;
    QList<bool> m_available;
    int m_current = -1;
    bool m_syncing = false;
};
