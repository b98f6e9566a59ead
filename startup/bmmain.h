#pragma once

// The start-up order. True when the main window is shown and the event loop should run.
bool Main();
