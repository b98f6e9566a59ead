#pragma once

// Everything the program keeps for the whole process back as at start, floor by floor from the
// top: main window, message catalogue, connection retry pause, station state and log clock,
// code page, COM port, program facts, network answer, UI host (the silent one: create a
// ScriptedUi after this call, not before).
void resetProcessState();
