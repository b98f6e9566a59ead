#pragma once

class fmZHQ701;

// The start-up order. True when the main window is shown and the event loop should run;
// false when this copy ends (another copy runs, or start-up failed).
bool Main();

// The main window once Main has created it, else null.
fmZHQ701 *MainWindow();
