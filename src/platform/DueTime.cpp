/*
 * Keeps a per-thread due time. TDueTimeScope saves the previous value and restores it, so scopes
 * nest; MessageDueNs falls back to the clock when no tick is handled.
 */
#include "DueTime.h"

#include <chrono>

namespace {

// 0: no tick is being handled on this thread.
thread_local int64_t CurrentDueNs = 0;

}

int64_t MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t MessageDueNs()
{
    return CurrentDueNs != 0 ? CurrentDueNs : MonotonicNs();
}

TDueTimeScope::TDueTimeScope(int64_t dueNs)
    : Previous(CurrentDueNs)
{
    CurrentDueNs = dueNs;
}

TDueTimeScope::~TDueTimeScope()
{
    CurrentDueNs = Previous;
}

int64_t TickDueNs()
{
    return CurrentDueNs;
}
