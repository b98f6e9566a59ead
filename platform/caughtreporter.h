#pragma once
#include <QString>
#include <exception>

// How a routine on the controls floor reports a failure it caught, as it cannot reach the
// station's error report: the station installs ErrReport here when it is built. Until then a
// failure is only beeped and shown.
using CaughtReporter = void (*)(const QString &location, const std::exception &e);
void setCaughtReporter(CaughtReporter reporter);
void ReportCaught(const QString &location, const std::exception &e);
