/*
 * Places a window on the full area of its screen, keeping 375 twips free at the bottom for a task
 * bar. Both functions measure the frame geometry, so the window needs its final size before the
 * call.
 */
#include "placement.h"

#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
QRect screenRect(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}
}

void PlaceAtCentre(QWidget *window)
{
    const QRect screen = screenRect(window);
    const QSize outer = window->frameGeometry().size();
    const int taskBar = TwipsToPixelsY(375);
    // Centring in the height less the bar moves the window up by half the bar.
    window->move(screen.x() + (screen.width() - outer.width()) / 2,
                 screen.y() + (screen.height() - outer.height() - taskBar) / 2);
}

void PlaceAtBottomRight(QWidget *window)
{
    const QRect screen = screenRect(window);
    const QSize outer = window->frameGeometry().size();
    const int taskBar = TwipsToPixelsY(375);
    window->move(screen.x() + screen.width() - outer.width(),
                 screen.y() + screen.height() - outer.height() - taskBar);
}
