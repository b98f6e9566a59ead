/*
 * Hands the whole reset to the startup code's own test hook.
 */
#include "processstate.h"

#include "bmmain.h"

void resetProcessState()
{
    resetStartupForTests();
}
