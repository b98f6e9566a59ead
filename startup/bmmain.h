#pragma once

class fmZHQ701;

// The start-up order. True when the main window is shown and the event loop should run;
// false when this copy ends (another copy runs, or start-up failed).
bool Main();

// The main window once Main has created it, else null.
fmZHQ701 *MainWindow();

// The main window deleted, the message catalogue closed, then resetDatabaseForTests(): every
// setting the program keeps for the process back as at start. The single-instance lock stays
// with the process. For tests.
void resetStartupForTests();
