#pragma once

// Pauses the thread for the whole milliseconds in seconds (0.2 gives 200 ms); processes no
// window messages meanwhile.
void Wait(double seconds);
