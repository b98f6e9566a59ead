/*
 * Passes the reset of process-wide state on to the startup code.
 */
#include "support/processstate.h"

#include "startup/bmmain.h"

void resetProcessState()
{
    resetStartupForTests();
}
