#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the next modal window: once one is up (checked from the event loop), runs the
// action on it, once. Stops when it goes out of scope.
class ModalDriver
{
public:
    explicit ModalDriver(std::function<void(QWidget *)> action)
        : m_action(std::move(action))
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            m_timer.stop();
            ++fired;
            m_action(w);
        });
        m_timer.start();
    }
    int fired = 0;

private:
    std::function<void(QWidget *)> m_action;
    QTimer m_timer;
};

// Where key presses to a window go: its focused control, else the window.
inline QWidget *keyTarget(QWidget *window)
{
    QWidget *f = window->focusWidget();
    return f ? f : window;
}
