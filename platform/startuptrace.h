#pragma once
#include <QLoggingCategory>

// The start-up trace: each step of the program's start marks itself at debug level in the
// category "zhq.startup", which is off unless its rules turn it on (QT_LOGGING_RULES=
// "zhq.startup.debug=true", or ZHQ_STARTUP_TRACE=1, which the start-up probe maps to that rule).
// The probe writes each mark, with its times, for the start-up benchmark.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)
