#pragma once

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

// What a timer reads the time on and is woken by; one timer a clock.
class TTimerClock
{
public:
    virtual ~TTimerClock() = default;
    // Now in nanoseconds, on the clock message due times are read on (DueTime.h).
    virtual int64_t NowNs() const = 0;
    // Calls wake once, at atNs or soon after; replaces the wake-up asked for before.
    virtual void WakeAt(int64_t atNs, std::function<void()> wake) = 0;
    // Forgets the wake-up asked for, if any.
    virtual void CancelWake() = 0;
};

// The monotonic clock (MonotonicNs), woken by a precise Qt timer on the thread's event loop (to
// the millisecond, never early).
class TMonotonicClock : public TTimerClock
{
public:
    TMonotonicClock();
    int64_t NowNs() const override;
    void WakeAt(int64_t atNs, std::function<void()> wake) override;
    void CancelWake() override;

private:
    QTimer Trigger;
    std::function<void()> Wake;
};

// The window's timer, whose handler runs through the application's dispatch. An interval below
// the system tick (15.625 ms) ticks on a drift-free 64 Hz grid, as the original platform's
// message timer did: playback was designed for 64 pixels a second. Deadlines come from a
// monotonic clock, so late wake-ups do not add up. A tick the thread was too busy to take at its
// deadline is taken late (its notes are still due at the deadline) when it is late by CatchUpNs
// or less; one missed by more is skipped. No tick is delivered twice. A speed other than 100
// percent scales the rate: at S percent the grid has 64 x S / 100 ticks a second. MIDI messages
// sent by OnTimer are due at the deadline of the tick (see DueTime.h).
class TTimer
{
public:
    // A timer on clock, which must outlive it; on the monotonic clock when clock is null.
    explicit TTimer(TTimerClock* clock = nullptr);
    explicit TTimer(TTimerClock& clock)
        : TTimer(&clock)
    { }
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return IsEnabled; }
    void SetEnabled(bool enabled);
    int Interval() const { return IntervalMs; }
    void SetInterval(int milliseconds);
    // Rate in percent of the interval's rate (rounded down). A change while enabled takes effect
    // from the next tick: the new grid starts at the deadline of the last tick.
    int Speed() const { return static_cast<int>(RateNumerator * 100 / RateDenominator); }
    void SetSpeed(int percent);
    // Rate as the fraction numerator / denominator of the interval's rate, exactly (both at
    // least 1), as SetSpeed takes effect: 90 quarter notes a minute at 75 % of 120 is
    // SetRate(75 * 90, 100 * 120).
    void SetRate(int64_t numerator, int64_t denominator);
    // Time between ticks in nanoseconds, rounded down.
    int64_t PeriodNs() const;

    std::function<void()> OnTimer;
    // Runs OnTimer as a tick does.
    void Tick() const;

    // The system tick: 1/64 s, one board pixel at full speed (checked against BoardTime.h where
    // both are seen).
    static constexpr int64_t SystemTickNs = 15'625'000;
    // How late a tick may still be taken: what the sound output's latency leaves for it.
    static constexpr int64_t CatchUpNs = 40'000'000;

private:
    // Deadline of the grid's tick number tick, on the clock; tick 0 is the grid's origin.
    int64_t DeadlineNs(int64_t tick) const;
    void SkipMissed(int64_t now);
    void ScheduleNext();
    void Fire();

    std::unique_ptr<TTimerClock> OwnClock;
    TTimerClock& Clock;
    bool IsEnabled = false;
    int IntervalMs = 1000;
    int64_t RateNumerator = 1;
    int64_t RateDenominator = 1;
    int64_t GridOriginNs = 0;
    int64_t NextTick = 1;
};
