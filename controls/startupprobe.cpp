/*
 * Measures start-up from inside the process: trace lines at chosen steps, and one line when a
 * named window first appears. The probe is an event filter on the application, so it sees the
 * expose events of all windows and picks out its own by the widget's object name.
 */
#include "startupprobe.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Needs a non-zero integer; unset, 0 or text such as "yes" counts as off.
bool envSet(const char *name)
{
    return qEnvironmentVariableIntValue(name) != 0;
}

class FirstPaintProbe final : public QObject
{
public:
    explicit FirstPaintProbe(const QString &name) : QObject(qApp), m_name(name) {}

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::Expose)
            return false;
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window || !window->isExposed() || !isProbed(window))
            return false;
        // Let the window paint and flush first: the time is when the user sees it.
        static_cast<QObject *>(window)->event(e);
        std::printf("first-paint %lld\n", static_cast<long long>(MonotonicNs()));
        // _Exit need not flush stdio buffers, so the line could be lost without this.
        std::fflush(stdout);
        std::_Exit(0);
    }

private:
    bool isProbed(const QWindow *window) const
    {
        // Maps the native window back to its widget, as the name is set on the widget.
        for (const QWidget *w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window)
                return w->objectName() == m_name;
        return false;
    }

    QString m_name;
};

} // namespace

qint64 MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void StartupTrace(const char *step)
{
    // Read once, at the first call; later changes to the variable have no effect.
    static const bool on = envSet("ZHQ_STARTUP_TRACE");
    if (!on)
        return;
    timespec cpu;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "trace %lld %lld %s\n", static_cast<long long>(MonotonicNs()),
                 static_cast<long long>(qint64(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec), step);
}

void InstallFirstPaintProbe(const QString &windowName)
{
    if (envSet("ZHQ_STARTUP_PROBE") && qApp)
        qApp->installEventFilter(new FirstPaintProbe(windowName));
}
