/*
 * Shows a heading and a scrollable list of names in a modal dialog sized for fingers, with OK as
 * its only button. The constructor lays out the fixed window once, the heading from the top and
 * the button from the bottom, with the list taking what remains. SHOWLIST then refills it for each
 * use and blocks until it is closed; nothing is chosen or returned.
 */
#include "dialogs/frmfilelist.h"

#include "controls/fonts.h"
#include "controls/placement.h"
#include "controls/twips.h"
#include "station/errlog.h"

#include <QLabel>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>

namespace {
// Sizes here are in twips and are converted to pixels where they are used.
constexpr int kClientWidth = 6195;
constexpr int kClientHeight = 5400;
// Keeps clear of the rim DrawOwnFrame paints.
constexpr int kMargin = 120;

// Scroll bars as wide as a fingertip.
class TouchScrollStyle final : public QProxyStyle
{
public:
    // Widens only the scroll bar extent, to at least two thirds of the touch size, and keeps the
    // base style's value where that is larger. The product comes before the division, so a touch
    // size of 50 would give 33.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric == PM_ScrollBarExtent)
            return qMax(base, frmFileList::kTouchPixels * 2 / 3);
        return base;
    }
};

QFont mingFont(bool bold)
{
    QFont f = ScreenFont(QStringLiteral("新細明體"));
    f.setPointSizeF(14.25);
    f.setBold(bold);
    return f;
}
} // namespace

frmFileList::frmFileList(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFileList"));
    setFixedSize(TwipsToPixelsX(kClientWidth), TwipsToPixelsY(kClientHeight));
    DrawOwnFrame(this);

    // The touch size is a lower limit in pixels, for screens where the twips convert to less than
    // a finger needs.
    const int buttonHeight = qMax(kTouchPixels, TwipsToPixelsY(720));
    const int buttonWidth = qMax(TwipsToPixelsX(1875), 2 * kTouchPixels);
    const int margin = TwipsToPixelsX(kMargin);
    const int inner = width() - 2 * margin;

    m_lblHeading = new QLabel(this);
    m_lblHeading->setObjectName(QStringLiteral("lblHeading"));
    m_lblHeading->setFont(mingFont(true));
    // Without this a heading containing markup characters could be read as rich text.
    m_lblHeading->setTextFormat(Qt::PlainText);
    m_lblHeading->setWordWrap(true);
    // Room for two wrapped lines, whatever the heading's length, since the list's position is
    // fixed from this height.
    const int headingHeight = QFontMetrics(m_lblHeading->font()).height() * 2;
    m_lblHeading->setGeometry(margin, margin, inner, headingHeight);

    m_lstFiles = new QListWidget(this);
    m_lstFiles->setObjectName(QStringLiteral("lstFiles"));
    m_lstFiles->setFont(mingFont(false));
    m_lstFiles->setSelectionMode(QAbstractItemView::NoSelection);
    m_lstFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lstFiles->setUniformItemSizes(true);
    // Scrolling by pixel lets the list follow a drag smoothly instead of jumping by whole rows.
    m_lstFiles->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lstFiles->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto *style = new TouchScrollStyle;
    // setStyle does not take ownership, so the dialog becomes the parent and deletes the style
    // with itself.
    style->setParent(this);
    // A style set on a widget does not pass to its children, so both scroll bars are given it as
    // well.
    for (QWidget *w : {static_cast<QWidget *>(m_lstFiles), static_cast<QWidget *>(m_lstFiles->verticalScrollBar()),
                       static_cast<QWidget *>(m_lstFiles->horizontalScrollBar())})
        w->setStyle(style);
    // A finger drags the list along.
    QScroller::grabGesture(m_lstFiles->viewport(), QScroller::LeftMouseButtonGesture);
    const int listTop = margin + headingHeight;
    const int buttonTop = height() - margin - buttonHeight;
    // Fills the space between heading and button, less a gap of half a margin above the button.
    m_lstFiles->setGeometry(margin, listTop, inner, buttonTop - margin / 2 - listTop);

    m_cmdOK = new QPushButton(QStringLiteral("確定"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setFont(mingFont(true));
    m_cmdOK->setAutoDefault(false);
    // Enter presses OK even though the list holds the focus.
    m_cmdOK->setDefault(true);
    m_cmdOK->setGeometry((width() - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight);
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

QString frmFileList::headingText() const
{
    return m_lblHeading->text();
}

QStringList frmFileList::names() const
{
    QStringList out;
    for (int i = 0; i < m_lstFiles->count(); ++i)
        out << m_lstFiles->item(i)->text();
    return out;
}

// Replaces the whole contents, so a reused dialog shows nothing from its last call. An empty list
// of names is allowed.
void frmFileList::fill(const QString &title, const QString &heading, const QStringList &names)
{
    setWindowTitle(title);
    m_lblHeading->setText(heading);
    m_lstFiles->clear();
    const QFontMetrics fm(m_lstFiles->font());
    // A row is at least one touch size high, and higher when the font plus 150 twips of space
    // needs more.
    const int rowHeight = qMax(kTouchPixels, fm.height() + TwipsToPixelsY(150));
    const int pad = 2 * fm.averageCharWidth();
    for (const QString &name : names) {
        // Passing the list as parent both appends the item and hands over its ownership.
        auto *item = new QListWidgetItem(name, m_lstFiles);
        item->setSizeHint(QSize(fm.horizontalAdvance(name) + pad, rowHeight));
    }
    // Gives the arrow keys a starting row; an empty list has none to set.
    if (m_lstFiles->count() > 0)
        m_lstFiles->setCurrentRow(0);
}

void frmFileList::SHOWLIST(const QString &title, const QString &heading, const QStringList &names)
{
    try {
        fill(title, heading, names);
        PlaceAtCentre(this);
        // The keys scroll the list; Enter reaches the default OK through it, Esc the window.
        m_lstFiles->setFocus();
        // OK, Esc and the close button all end here alike, so the result is not looked at.
        exec();
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("frmFileList_ShowList"), e);
    }
}
