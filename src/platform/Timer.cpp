#include "Timer.h"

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
    return std::max<int64_t>(int64_t { IntervalMs } * 1'000'000, SystemTickNs);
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
    NextDeadlineNs = PeriodNs();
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

void TTimer::ScheduleNext()
{
    const int64_t now = Clock.nsecsElapsed();
    if (NextDeadlineNs <= now) {
        // Skip the deadlines that went by while the thread was busy.
        const int64_t period = PeriodNs();
        NextDeadlineNs += ((now - NextDeadlineNs) / period + 1) * period;
    }
    const int64_t waitNs = NextDeadlineNs - now;
    Trigger.start(static_cast<int>((waitNs + 999'999) / 1'000'000));
}

void TTimer::Fire()
{
    if (!IsEnabled)
        return;
    if (Clock.nsecsElapsed() < NextDeadlineNs) {
        // Woken early by the millisecond rounding of the trigger.
        ScheduleNext();
        return;
    }
    // The deadline this tick belongs to, on the clock message due times are read on.
    const int64_t dueNs = MonotonicNs() - (Clock.nsecsElapsed() - NextDeadlineNs);
    NextDeadlineNs += PeriodNs();
    ScheduleNext();
    if (OnTimer) {
        // Messages sent by the handler are due at the deadline, however late it runs.
        TDueTimeScope due(dueNs);
        OnTimer();
    }
}
