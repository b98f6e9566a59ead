#include "controls/placement.h"

#include "controls/twips.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <qdrawutil.h>

namespace {
const char *const kPending = "zhqPlaceAgainPending";

QRect screenRect(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// Before a window is first shown its frame (title bar, borders) is unknown, so a placement from
// the inner size would leave the frame hanging past the screen's edge. Place it again once the
// window manager has told us the frame; a window hidden before that keeps its first place.
class PlaceAgainWhenFramed final : public QObject
{
public:
    PlaceAgainWhenFramed(QWidget *window, void (*place)(QWidget *))
        : QObject(window), m_window(window), m_place(place)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched != m_window || (e->type() != QEvent::Show && e->type() != QEvent::Hide))
            return false;
        m_window->removeEventFilter(this);
        if (e->type() == QEvent::Show) {
            // The frame is known once the show has been handled.
            QMetaObject::invokeMethod(this, [this] {
                done();
                if (m_window->isVisible())
                    m_place(m_window);
            }, Qt::QueuedConnection);
        } else {
            done();
        }
        return false;
    }

private:
    void done()
    {
        m_window->setProperty(kPending, false);
        deleteLater();
    }

    QWidget *m_window;
    void (*m_place)(QWidget *);
};

void placeAgainIfFrameUnknown(QWidget *window, void (*place)(QWidget *))
{
    if (window->isVisible() || window->frameGeometry().size() != window->size()
        || window->property(kPending).toBool())
        return;
    window->setProperty(kPending, true);
    new PlaceAgainWhenFramed(window, place);
}
}

void PlaceAtCentre(QWidget *window)
{
    const QRect screen = screenRect(window);
    const QSize outer = window->frameGeometry().size();
    const int taskBar = TwipsToPixelsY(375);
    window->move(screen.x() + (screen.width() - outer.width()) / 2,
                 screen.y() + (screen.height() - outer.height() - taskBar) / 2);
    placeAgainIfFrameUnknown(window, &PlaceAtCentre);
}

void PlaceAtBottomRight(QWidget *window)
{
    const QRect screen = screenRect(window);
    const QSize outer = window->frameGeometry().size();
    const int taskBar = TwipsToPixelsY(375);
    window->move(screen.x() + screen.width() - outer.width(),
                 screen.y() + screen.height() - outer.height() - taskBar);
    placeAgainIfFrameUnknown(window, &PlaceAtBottomRight);
}

QWidget *ModalOwner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // A window that has closed can stay "active" where no window manager says otherwise.
    if (QWidget *active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Window)
            return w;
    return nullptr;
}

namespace {
// Paints before the window's own paint handler, which draws nothing over the rim in the
// boxes that use it; their children sit inside.
class OwnFrame final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            auto *w = static_cast<QWidget *>(watched);
            QPainter p(w);
            // A dark line, then the raised edge: clear against the same grey behind the box.
            p.setPen(w->palette().color(QPalette::Shadow));
            p.drawRect(w->rect().adjusted(0, 0, -1, -1));
            qDrawWinPanel(&p, w->rect().adjusted(1, 1, -1, -1), w->palette(), false);
        }
        return false;
    }
};
}

void DrawOwnFrame(QWidget *window)
{
    static const QString name = QStringLiteral("ownFrame");
    if (window->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *frame = new OwnFrame(window);
    frame->setObjectName(name);
    window->installEventFilter(frame);
}
