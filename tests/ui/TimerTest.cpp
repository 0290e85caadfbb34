#include "Timer.h"
#include "DueTime.h"
#include "UiTest.h"

#include <functional>
#include <vector>

namespace {

constexpr int64_t Ms = 1'000'000;

// Grid ticks taken and how late each was handled.
using TTaken = QList<QPair<int, qint64>>;

struct TTickSeen
{
    int64_t DueNs; // the due time of a message sent by the handler
    int64_t HandledNs;
};

// A timer on the fake clock that records every tick.
struct TTimerRig
{
    TTimerRig()
        : Timer(Clock)
    {
        Timer.SetInterval(1);
        Timer.OnTimer = [this] {
            Ticks.push_back({ MessageDueNs(), Clock.NowNs() });
            if (InHandler)
                InHandler(Ticks.size());
        };
    }

    TFakeClock Clock;
    TTimer Timer;
    std::vector<TTickSeen> Ticks;
    std::function<void(size_t count)> InHandler;
};

}

class TimerTest : public QObject
{
    Q_OBJECT

private slots:
    // Ticks fall on a grid counted from the moment the timer is enabled: an interval below the
    // system tick gives 64 ticks a second, scaled by the speed; each deadline comes from the
    // origin, so a period that is not a whole number of nanoseconds does not drift. A message sent
    // by the handler is due at the tick's deadline.
    void ticksFallOnTheGridFromTheOrigin_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("tempo"); // quarter notes a minute, 120 the interval's own rate
        QTest::addColumn<qint64>("period");
        QTest::addColumn<int>("tick");
        QTest::addColumn<qint64>("tickNs"); // where tick falls after the origin
        QTest::newRow("1 ms: 64 Hz")
            << 1 << 100 << 120 << qint64(15'625'000) << 64 << qint64(1000 * Ms);
        QTest::newRow("15 ms: 64 Hz")
            << 15 << 100 << 120 << qint64(15'625'000) << 64 << qint64(1000 * Ms);
        QTest::newRow("16 ms") << 16 << 100 << 120 << qint64(16 * Ms) << 125 << qint64(2000 * Ms);
        QTest::newRow("50 %") << 1 << 50 << 120 << qint64(31'250'000) << 32 << qint64(1000 * Ms);
        QTest::newRow("200 %") << 1 << 200 << 120 << qint64(7'812'500) << 128 << qint64(1000 * Ms);
        QTest::newRow("7 %: no drift")
            << 1 << 7 << 120 << qint64(223'214'285) << 7 << qint64(1562 * Ms + 500'000);
        // A tempo's rate is exact, not rounded to a whole percent: 36 pixels a second.
        QTest::newRow("90 BPM at 75 %")
            << 1 << 75 << 90 << qint64(27'777'777) << 36 << qint64(1000 * Ms);
        QTest::newRow("240 BPM at 100 %")
            << 1 << 100 << 240 << qint64(7'812'500) << 128 << qint64(1000 * Ms);
    }
    void ticksFallOnTheGridFromTheOrigin()
    {
        QFETCH(int, interval);
        QFETCH(int, speed);
        QFETCH(int, tempo);
        QFETCH(qint64, period);
        QFETCH(int, tick);
        QFETCH(qint64, tickNs);
        TTimerRig rig;
        rig.Timer.SetInterval(interval);
        if (tempo == 120)
            rig.Timer.SetSpeed(speed);
        else
            rig.Timer.SetRate(int64_t { speed } * tempo, 100 * 120);
        QCOMPARE(rig.Timer.PeriodNs(), period);
        const int64_t origin = rig.Clock.Now;
        rig.Timer.SetEnabled(true);
        rig.Clock.RunUntil(origin + tickNs);
        QCOMPARE(rig.Ticks.size(), size_t(tick));
        QCOMPARE(rig.Ticks.front().DueNs, origin + period);
        QCOMPARE(rig.Ticks.back().DueNs, origin + tickNs);
        for (size_t i = 0; i < rig.Ticks.size(); ++i) {
            QCOMPARE(rig.Ticks[i].HandledNs, rig.Ticks[i].DueNs);
            const int64_t step = rig.Ticks[i].DueNs - (i == 0 ? origin : rig.Ticks[i - 1].DueNs);
            QVERIFY2(step == period || step == period + 1, qPrintable(QString::number(step)));
        }
        QCOMPARE(TickDueNs(), int64_t(0));
    }

    // A handler that keeps the thread busy after tick 3: the ticks it missed are taken late, one
    // after another, each due at its own deadline, while they are late by CatchUpNs or less;
    // ticks missed by more are skipped. No tick comes twice.
    void missedTicksAreTakenLateOrSkipped_data()
    {
        QTest::addColumn<qint64>("busyNs");
        // After tick 3: the grid ticks taken and how late each was handled, up to the first one
        // on time.
        QTest::addColumn<TTaken>("taken");
        QTest::newRow("busy 40 ms: every tick taken")
            << qint64(40 * Ms) << TTaken { { 4, 24'375'000 }, { 5, 8'750'000 }, { 6, 0 } };
        QTest::newRow("tick 4 late by CatchUpNs: taken") << qint64(55'625'000)
                                                         << TTaken {
                                                                { 4, TTimer::CatchUpNs },
                                                                { 5, 24'375'000 },
                                                                { 6, 8'750'000 },
                                                                { 7, 0 },
                                                            };
        QTest::newRow("tick 4 late by 1 ns more: skipped")
            << qint64(55'625'001) << TTaken { { 5, 24'375'001 }, { 6, 8'750'001 }, { 7, 0 } };
        QTest::newRow("stalled 150 ms: ticks 4 to 10 skipped")
            << qint64(150 * Ms) << TTaken { { 11, 25'000'000 }, { 12, 9'375'000 }, { 13, 0 } };
    }
    void missedTicksAreTakenLateOrSkipped()
    {
        QFETCH(qint64, busyNs);
        QFETCH(TTaken, taken);
        TTimerRig rig;
        rig.InHandler = [&](size_t count) {
            if (count == 3)
                rig.Clock.Spend(busyNs);
        };
        const int64_t origin = rig.Clock.Now;
        rig.Timer.SetEnabled(true);
        rig.Clock.RunUntil(origin + 400 * Ms);
        TTaken seen;
        for (size_t i = 0; i < rig.Ticks.size(); ++i) {
            const int64_t fromOrigin = rig.Ticks[i].DueNs - origin;
            QCOMPARE(fromOrigin % TTimer::SystemTickNs, int64_t(0));
            const int gridTick = int(fromOrigin / TTimer::SystemTickNs);
            if (i < 3) {
                QCOMPARE(gridTick, int(i) + 1);
                continue;
            }
            if (seen.size() < taken.size())
                seen.append({ gridTick, rig.Ticks[i].HandledNs - rig.Ticks[i].DueNs });
            else
                QCOMPARE(rig.Ticks[i].DueNs - rig.Ticks[i - 1].DueNs, TTimer::SystemTickNs);
        }
        QCOMPARE(seen, taken);
    }

    // A speed change takes effect from the next tick, the new grid starting at the deadline of the
    // last tick: made by the handler, or between ticks.
    void aSpeedChangeStartsTheNewGridAtTheLastTick_data()
    {
        QTest::addColumn<bool>("inHandler");
        QTest::addColumn<int>("speed");
        QTest::addColumn<qint64>("period");
        QTest::newRow("in the handler, to 50 %") << true << 50 << qint64(31'250'000);
        QTest::newRow("between ticks, to 200 %") << false << 200 << qint64(7'812'500);
    }
    void aSpeedChangeStartsTheNewGridAtTheLastTick()
    {
        QFETCH(bool, inHandler);
        QFETCH(int, speed);
        QFETCH(qint64, period);
        TTimerRig rig;
        if (inHandler)
            rig.InHandler = [&](size_t count) {
                if (count == 4)
                    rig.Timer.SetSpeed(speed);
            };
        const int64_t origin = rig.Clock.Now;
        rig.Timer.SetEnabled(true);
        const int64_t tick4 = origin + 4 * TTimer::SystemTickNs;
        rig.Clock.RunUntil(tick4 + 5 * Ms);
        if (!inHandler)
            rig.Timer.SetSpeed(speed);
        rig.Clock.RunUntil(tick4 + 3 * period);
        QCOMPARE(rig.Ticks.size(), size_t(7));
        QCOMPARE(rig.Ticks[3].DueNs, tick4);
        for (int k = 1; k <= 3; ++k)
            QCOMPARE(rig.Ticks[size_t(3 + k)].DueNs, tick4 + k * period);
        QCOMPARE(rig.Timer.PeriodNs(), period);
    }

    // Disabled, the timer is silent; enabled again, or given a new interval while enabled, its
    // grid starts anew at that moment.
    void enablingOrANewIntervalStartsTheGridAnew()
    {
        TTimerRig rig;
        rig.Timer.SetEnabled(true);
        rig.Clock.RunUntil(rig.Clock.Now + 50 * Ms);
        QCOMPARE(rig.Ticks.size(), size_t(3));
        rig.Timer.SetEnabled(false);
        rig.Clock.RunUntil(rig.Clock.Now + 1000 * Ms);
        QCOMPARE(rig.Ticks.size(), size_t(3));

        rig.Clock.Spend(3 * Ms);
        const int64_t restart = rig.Clock.Now;
        rig.Timer.SetEnabled(true);
        rig.Clock.RunUntil(restart + 20 * Ms);
        QCOMPARE(rig.Ticks.size(), size_t(4));
        QCOMPARE(rig.Ticks.back().DueNs, restart + TTimer::SystemTickNs);

        const int64_t change = rig.Clock.Now;
        rig.Timer.SetInterval(100);
        QVERIFY(rig.Timer.Enabled());
        rig.Clock.RunUntil(change + 200 * Ms);
        QCOMPARE(rig.Ticks.size(), size_t(6));
        QCOMPARE(rig.Ticks[4].DueNs, change + 100 * Ms);
        QCOMPARE(rig.Ticks[5].DueNs, change + 200 * Ms);
    }

    // The program's own clock wakes the timer on the event loop, never before the deadline.
    void theMonotonicClockWakesNoEarlierThanAsked()
    {
        TMonotonicClock clock;
        const int64_t atNs = clock.NowNs() + 3 * Ms;
        int64_t wokenNs = 0;
        clock.WakeAt(atNs, [&] { wokenNs = clock.NowNs(); });
        QTRY_VERIFY_WITH_TIMEOUT(wokenNs != 0, 5000);
        QVERIFY(wokenNs >= atNs);
    }

    // A message sent outside a tick is due when it is sent.
    void aMessageOutsideATickIsDueWhenSent()
    {
        const int64_t before = MonotonicNs();
        const int64_t due = MessageDueNs();
        QVERIFY(due >= before && due <= MonotonicNs());
    }
};

STRUMLET_TEST_MAIN(TimerTest)
#include "TimerTest.moc"
