#pragma once

#include <QtGlobal>

class QString;

// Start-up timing for the start-up benchmark; both do nothing unless their variable is set.
// Times are CLOCK_MONOTONIC nanoseconds, comparable with those of the process that started us.

// Writes every mark of the start-up trace (startuptrace.h), however its rules turned it on, as
// "trace <ns> <cpu-ns> <step>" to stderr, cpu-ns being the processor time the process has used
// so far; other messages go on to the handler installed before. ZHQ_STARTUP_TRACE=1 turns the
// trace on, as the rule "zhq.startup.debug=true" would. Call first, before any mark.
void InstallStartupTrace();

// ZHQ_STARTUP_PROBE=1: once the first expose of the top-level widget named windowName has
// painted and flushed the window, writes "first-paint <ns>" to stdout and ends the process at
// once (no clean-up: the benchmark starts every run on a fresh station). Call before the
// window is shown; needs the application object.
void InstallFirstPaintProbe(const QString &windowName);

qint64 MonotonicNs();
