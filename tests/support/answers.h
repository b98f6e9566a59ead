#pragma once
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <deque>
#include <functional>

#include "support/modaldriver.h"

// Answers every modal window that comes up, in order, with the next of the actions given,
// the way a user would: by keys and clicks, which a greyed window does not take. Notes each
// window's class and whether it took input; a window without an action is closed and noted.
class Answers
{
public:
    using Action = std::function<void(QWidget *)>;

    Answers()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || m_answering.contains(w))
                return;
            m_answering << w;
            QString note = QString::fromLatin1(w->metaObject()->className());
            if (!w->isEnabled()) {
                note += QStringLiteral(" greyed");
                // Closed all the same, so that a fault shows as a failure and not as a hang.
                w->setEnabled(true);
            }
            Action action;
            if (m_actions.empty()) {
                seen << note + QStringLiteral(" unexpected");
                action = [](QWidget *unexpected) { unexpected->close(); };
            } else {
                seen << note;
                action = std::move(m_actions.front());
                m_actions.pop_front();
            }
            // From the event loop, not from this timer, which does not fire again while its
            // slot runs: a window that comes up inside the action (a notice of the button it
            // clicked) is answered too.
            QTimer::singleShot(0, &m_timer, [this, raw = w, w = QPointer<QWidget>(w), action = std::move(action)] {
                if (w)
                    action(w);
                m_answering.removeOne(raw);
            });
        });
        m_timer.start();
    }

    void expect(Action action) { m_actions.push_back(std::move(action)); }
    // Every action given has run to its end.
    bool allAnswered() const { return m_actions.empty() && m_answering.isEmpty(); }
    // Forgets the actions not taken (after a step that showed fewer windows than expected).
    void clear() { m_actions.clear(); }

    QStringList seen;

private:
    std::deque<Action> m_actions;
    QTimer m_timer;
    QList<QWidget *> m_answering;
};

inline void pressReturn(QWidget *w)
{
    QTest::keyClick(keyTarget(w), Qt::Key_Return);
}
