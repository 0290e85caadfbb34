#include "Timer.h"

#include "Application.h"
#include "DueTime.h"

#include <algorithm>

TTimer::TTimer()
{
    Trigger.setSingleShot(true);
    Trigger.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Trigger, &QTimer::timeout, [this] { Fire(); });
}

int64_t TTimer::PeriodNs() const
{
    return DeadlineNs(1) - DeadlineNs(0);
}

int64_t TTimer::DeadlineNs(int64_t tick) const
{
    // Each deadline is computed from the origin, not from the one before: no rounding adds up.
    const int64_t unscaled = std::max<int64_t>(int64_t { IntervalMs } * 1'000'000, SystemTickNs);
    return GridOriginNs + tick * unscaled * 100 / SpeedPercent;
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled)
        return;
    IsEnabled = enabled;
    if (!enabled) {
        Trigger.stop();
        return;
    }
    Clock.start();
    GridOriginNs = 0;
    NextTick = 1;
    ScheduleNext();
}

void TTimer::SetInterval(int milliseconds)
{
    IntervalMs = std::max(1, milliseconds);
    if (IsEnabled) {
        SetEnabled(false);
        SetEnabled(true);
    }
}

void TTimer::SetSpeed(int percent)
{
    percent = std::max(1, percent);
    if (percent == SpeedPercent)
        return;
    if (IsEnabled) {
        GridOriginNs = DeadlineNs(NextTick - 1);
        NextTick = 1;
    }
    SpeedPercent = percent;
    if (IsEnabled)
        ScheduleNext();
}

void TTimer::SkipMissed(int64_t now)
{
    // A tick the busy thread could not take in time is still taken, late, as long as its notes
    // can sound on its grid time (they are due at its deadline); deadlines further back are
    // skipped, so that a long stall never plays a burst of notes.
    while (DeadlineNs(NextTick) < now - CatchUpNs)
        ++NextTick;
}

void TTimer::ScheduleNext()
{
    const int64_t now = Clock.nsecsElapsed();
    SkipMissed(now);
    const int64_t waitNs = std::max<int64_t>(DeadlineNs(NextTick) - now, 0);
    Trigger.start(static_cast<int>((waitNs + 999'999) / 1'000'000));
}

void TTimer::Fire()
{
    if (!IsEnabled)
        return;
    SkipMissed(Clock.nsecsElapsed());
    if (Clock.nsecsElapsed() < DeadlineNs(NextTick)) {
        // Woken early by the millisecond rounding of the trigger (or all its ticks were skipped).
        ScheduleNext();
        return;
    }
    // The deadline this tick belongs to, on the clock message due times are read on.
    const int64_t dueNs = MonotonicNs() - (Clock.nsecsElapsed() - DeadlineNs(NextTick));
    ++NextTick;
    ScheduleNext();
    // Messages sent by the handler are due at the deadline, however late it runs.
    TDueTimeScope due(dueNs);
    Tick();
}

void TTimer::Tick() const
{
    if (OnTimer)
        Application().Dispatch(OnTimer);
}
