/*
 * Hands a caught exception to the one installed reporter, or beeps and shows a message box while
 * that pointer is null.
 */
#include "caughtreporter.h"
#include "uihost.h"

namespace {
CaughtReporter g_reporter = nullptr;
}

void setCaughtReporter(CaughtReporter reporter)
{
    g_reporter = reporter;
}

void ReportCaught(const QString &location, const std::exception &e)
{
    if (g_reporter) {
        // Runs outside the try below, so an exception the reporter throws reaches the caller.
        g_reporter(location, e);
        return;
    }
    try {
        ui().beep();
        ui().messageBox(location + QStringLiteral(": ") + QString::fromUtf8(e.what()), MsgIcon::Exclamation,
                        MsgButtons::Ok);
    } catch (const std::exception &) {
        // Reporting a failure must not raise another one.
    }
}
