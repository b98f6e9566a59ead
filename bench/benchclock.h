#pragma once
#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <functional>

// The clock of the benchmarks: one run of f in nanoseconds, and the median of runs in ms.
inline qint64 timed(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

inline double medianMs(QList<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return double(ns[ns.size() / 2]) / 1e6;
}
