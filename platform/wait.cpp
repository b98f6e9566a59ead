/*
 * Sleeps for the given seconds, rounded to the nearest millisecond.
 */
#include "platform/wait.h"

#include <chrono>
#include <cmath>
#include <thread>

void Wait(double seconds)
{
    // Negated so that NaN returns too.
    if (!(seconds > 0))
        return;
    const auto ms = std::llround(seconds * 1000.0);
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
