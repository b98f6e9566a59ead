#pragma once
// The C library's heap as the program sets it up, first thing at start-up (before any thread).
#include <malloc.h>

// Qt's image work runs in a pool of threads, which leave after 30 s idle and come back at the
// next step of the day. Each new thread took a heap of its own (up to eight a core), and those
// heaps kept growing: a soak run whose pool threads left every day grew 7 MB in 90 days, 0.5 MB
// with the threads sharing two heaps, no slower.
inline void SetUpAllocator()
{
    mallopt(M_ARENA_MAX, 2);
}
