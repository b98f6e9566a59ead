/*
 * Keeps a tab bar, a stack of pages and the list m_available in step, index for index. A choice,
 * by finger or by setCurrentPage, goes through the bar's currentChanged to onBarChanged, which
 * either puts the bar back or turns the stack and emits switched. m_syncing is set while
 * setCaptions, setPageAvailable or a refusal moves the bar, so that these moves are not taken for
 * choices.
 */
#include "controls/indextab.h"

#include "controls/twips.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
// Tabs are chosen by finger.
class FingerTabBar final : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        return QTabBar::tabSizeHint(index).expandedTo(QSize(kFingerPixels, kFingerPixels));
    }
};
}

IndexTab::IndexTab(QWidget *parent)
    : QWidget(parent), m_bar(new FingerTabBar(this)), m_stack(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar->setExpanding(false);
    m_bar->setDrawBase(true);
    m_stack->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    layout->addWidget(m_bar);
    layout->addWidget(m_stack, 1);
    connect(m_bar, &QTabBar::currentChanged, this, &IndexTab::onBarChanged);
}

void IndexTab::setCaptions(const QString &captions)
{
    m_syncing = true;
    while (m_bar->count() > 0)
        m_bar->removeTab(0);
    while (m_stack->count() > 0) {
        QWidget *w = m_stack->widget(0);
        m_stack->removeWidget(w);
        // removeWidget just takes the page out of the stack; deleting it also deletes the controls
        // placed on it.
        delete w;
    }
    m_available.clear();
    // An empty text still gives one page with a blank caption, and "A|B|" gives three.
    const QStringList names = captions.split(QLatin1Char('|'));
    for (const QString &name : names) {
        m_bar->addTab(name);
        auto *page = new QWidget;
        // The count is taken before the page is added, so the names start at elapage0.
        page->setObjectName(QStringLiteral("elapage%1").arg(m_stack->count()));
        m_stack->addWidget(page);
        m_available.append(true);
    }
    m_current = names.isEmpty() ? -1 : 0;
    m_bar->setCurrentIndex(m_current);
    m_stack->setCurrentIndex(m_current);
    m_syncing = false;
}

QString IndexTab::captions() const
{
    QStringList names;
    for (int i = 0; i < m_bar->count(); ++i)
        names << m_bar->tabText(i);
    return names.join(QLatin1Char('|'));
}

int IndexTab::pageCount() const
{
    return m_stack->count();
}

QWidget *IndexTab::page(int index) const
{
    return m_stack->widget(index);
}

bool IndexTab::isPageAvailable(int index) const
{
    return index >= 0 && index < m_available.size() && m_available[index];
}

bool IndexTab::setCurrentPage(int index)
{
    if (!isPageAvailable(index))
        return false;
    // Choosing the page already current succeeds without a signal.
    if (index != m_current)
        m_bar->setCurrentIndex(index);  // reported through onBarChanged
    return true;
}

void IndexTab::setPageAvailable(int index, bool available)
{
    if (index < 0 || index >= m_available.size())
        return;
    m_available[index] = available;
    // QTabBar moves away from a tab that it disables; the current page is ours to keep.
    m_syncing = true;
    m_bar->setTabEnabled(index, available);
    m_bar->setCurrentIndex(m_current);
    m_syncing = false;
}

void IndexTab::onBarChanged(int index)
{
    if (m_syncing || index == m_current)
        return;
    if (!isPageAvailable(index)) {
        m_syncing = true;
        m_bar->setCurrentIndex(m_current);
        m_syncing = false;
        return;
    }
    const int old = m_current;
    // The page and the stack change before the signal, so a slot that asks for currentPage gets
    // the new one.
    m_current = index;
    m_stack->setCurrentIndex(index);
    emit switched(old, index);
}
