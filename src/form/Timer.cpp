#include "Timer.h"

#include "Application.h"
#include "DueTime.h"

#include <algorithm>
#include <numeric>

TMonotonicClock::TMonotonicClock()
{
    Trigger.setSingleShot(true);
    Trigger.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Trigger, &QTimer::timeout, [this] {
        if (Wake)
            Wake();
    });
}

int64_t TMonotonicClock::NowNs() const
{
    return MonotonicNs();
}

void TMonotonicClock::WakeAt(int64_t atNs, std::function<void()> wake)
{
    Wake = std::move(wake);
    const int64_t waitNs = std::max<int64_t>(atNs - NowNs(), 0);
    Trigger.start(static_cast<int>((waitNs + 999'999) / 1'000'000));
}

void TMonotonicClock::CancelWake()
{
    Trigger.stop();
}

TTimer::TTimer(TTimerClock* clock)
    : OwnClock(clock ? nullptr : std::make_unique<TMonotonicClock>())
    , Clock(clock ? *clock : *OwnClock)
{ }

TTimer::~TTimer()
{
    Clock.CancelWake();
}

int64_t TTimer::PeriodNs() const
{
    return DeadlineNs(1) - DeadlineNs(0);
}

int64_t TTimer::DeadlineNs(int64_t tick) const
{
    // Each deadline is computed from the origin, not from the one before: no rounding adds up.
    const int64_t unscaled = std::max<int64_t>(int64_t { IntervalMs } * 1'000'000, SystemTickNs);
    // tick x unscaled x denominator / numerator, rounded down, without the product's overflow.
    const int64_t span = tick * unscaled;
    return GridOriginNs + span / RateNumerator * RateDenominator
        + span % RateNumerator * RateDenominator / RateNumerator;
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled)
        return;
    IsEnabled = enabled;
    if (!enabled) {
        Clock.CancelWake();
        return;
    }
    GridOriginNs = Clock.NowNs();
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
    SetRate(std::max(1, percent), 100);
}

void TTimer::SetRate(int64_t numerator, int64_t denominator)
{
    numerator = std::max<int64_t>(1, numerator);
    denominator = std::max<int64_t>(1, denominator);
    const int64_t divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
    if (numerator == RateNumerator && denominator == RateDenominator)
        return;
    if (IsEnabled) {
        GridOriginNs = DeadlineNs(NextTick - 1);
        NextTick = 1;
    }
    RateNumerator = numerator;
    RateDenominator = denominator;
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
    SkipMissed(Clock.NowNs());
    Clock.WakeAt(DeadlineNs(NextTick), [this] { Fire(); });
}

void TTimer::Fire()
{
    if (!IsEnabled)
        return;
    const int64_t now = Clock.NowNs();
    SkipMissed(now);
    if (now < DeadlineNs(NextTick)) {
        // Woken early (or all the ticks it was woken for were skipped).
        ScheduleNext();
        return;
    }
    // The deadline is on the clock message due times are read on.
    const int64_t dueNs = DeadlineNs(NextTick);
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
