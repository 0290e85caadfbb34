#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// The window's timer. An interval below the system tick (15.625 ms) ticks on a drift-free 64 Hz
// grid, as the original platform's message timer did: playback was designed for 64 pixels a
// second. Deadlines come from a monotonic clock, so late wake-ups do not add up; a deadline
// missed altogether (the thread was busy) is skipped, never delivered twice. MIDI messages sent
// by OnTimer are due at the deadline of the tick (see DueTime.h).
class TTimer
{
public:
    TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return IsEnabled; }
    void SetEnabled(bool enabled);
    int Interval() const { return IntervalMs; }
    void SetInterval(int milliseconds);
    // Time between ticks in nanoseconds.
    int64_t PeriodNs() const;

    std::function<void()> OnTimer;

    // The system tick: 1/64 s.
    static constexpr int64_t SystemTickNs = 15'625'000;

private:
    void ScheduleNext();
    void Fire();

    QTimer Trigger;
    QElapsedTimer Clock;
    bool IsEnabled = false;
    int IntervalMs = 1000;
    int64_t NextDeadlineNs = 0;
};
