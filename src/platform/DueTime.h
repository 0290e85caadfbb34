#pragma once

#include <cstdint>

// When a MIDI message is due. A message sent while a timer tick is handled is due at the tick's
// deadline on the timer's grid, however late the tick is handled; any other message is due when
// it is sent. The built-in synth sounds each note a constant latency after its due time.

// The monotonic clock due times are read on, in nanoseconds.
int64_t MonotonicNs();

// The due time of a message sent now from this thread: the deadline of the tick being handled,
// else MonotonicNs().
int64_t MessageDueNs();

// The deadline of the tick being handled on this thread, or 0 when none is.
int64_t TickDueNs();

// Makes dueNs the due time of the messages this thread sends while the scope lives.
class TDueTimeScope
{
public:
    explicit TDueTimeScope(int64_t dueNs);
    ~TDueTimeScope();
    TDueTimeScope(const TDueTimeScope&) = delete;
    TDueTimeScope& operator=(const TDueTimeScope&) = delete;

private:
    int64_t Previous;
};
