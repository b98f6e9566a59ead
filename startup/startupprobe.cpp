/*
 * Writes monotonic timestamps of start-up through two separate hooks. A message handler turns
 * debug messages of the start-up category into stamped stderr lines, and an application-wide event
 * filter stamps the first exposure of one named window and ends the process there. Both take the
 * time from MonotonicNs, so their figures can be subtracted from one another.
 */
#include "platform/startuptrace.h"
#include "startup/startupprobe.h"

#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

bool envSet(const char *name)
{
    // Unset or non-numeric text counts as 0, so "yes" leaves the switch off.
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
        // Hiding a window can also send Expose, so isExposed drops those events.
        if (!window || !window->isExposed() || !isProbed(window))
            return false;
        // Let the window paint and flush first: the time is when the user sees it.
        static_cast<QObject *>(window)->event(e);
        std::printf("first-paint %lld\n", static_cast<long long>(MonotonicNs()));
        // _Exit does not flush stdio, so a piped line could be lost without this.
        std::fflush(stdout);
        std::_Exit(0);
    }

private:
    bool isProbed(const QWindow *window) const
    {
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
    // Widening before the multiplication keeps it in 64 bits: 2 s and 5 ns give 2000000005.
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

namespace {
QtMessageHandler g_previous = nullptr;

void traceHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg || qstrcmp(context.category, lcStartup().categoryName()) != 0) {
        if (g_previous)
            g_previous(type, context, message);
        return;
    }
    const qint64 ns = MonotonicNs();
    timespec cpu;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "trace %lld %lld %s\n", static_cast<long long>(ns),
                 static_cast<long long>(qint64(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec), qUtf8Printable(message));
}
} // namespace

void InstallStartupTrace()
{
    if (envSet("ZHQ_STARTUP_TRACE"))
        QLoggingCategory::setFilterRules(QStringLiteral("zhq.startup.debug=true"));
    // Installing twice would return traceHandler as its own predecessor, and forwarding would
    // recurse without end.
    if (!g_previous)
        g_previous = qInstallMessageHandler(traceHandler);
}

void InstallFirstPaintProbe(const QString &windowName)
{
    if (envSet("ZHQ_STARTUP_PROBE") && qApp)
        qApp->installEventFilter(new FirstPaintProbe(windowName));
}
