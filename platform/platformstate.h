#pragma once

// Puts every setting this floor keeps for the whole process back as a fresh start has it:
// Big5 code page, no COM port run-log sink and no last setting, the real program folder and
// name, the system's network answer, the silent UI host, the default reader limits and FTP bounds.
// For tests; the floors above call it from their own reset.
void resetPlatformForTests();
