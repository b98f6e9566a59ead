#include "platform/startuptrace.h"

// Info and above only by default: the debug marks cost nothing unless asked for.
Q_LOGGING_CATEGORY(lcStartup, "zhq.startup", QtInfoMsg)
