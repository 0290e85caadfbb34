#include "Timer.h"
#include "DueTime.h"
#include "UiTest.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

class TimerTest : public QObject
{
    Q_OBJECT

private slots:
    // The messages a tick sends are due at its deadline on the 64 Hz grid, also when the window
    // thread handles the tick late. A thread busy for a while takes the ticks it missed late, one
    // after another, while they are late by CatchUpNs or less; a longer stall skips the older
    // ones. A message sent outside a tick is due when it is sent.
    void tickMessagesAreDueAtTheirGridDeadline_data()
    {
        QTest::addColumn<int>("busyMs");
        QTest::addColumn<bool>("skips");
        QTest::newRow("busy 40 ms: every tick taken") << 40 << false;
        QTest::newRow("stalled 150 ms: old ticks skipped") << 150 << true;
    }
    void tickMessagesAreDueAtTheirGridDeadline()
    {
        QFETCH(int, busyMs);
        QFETCH(bool, skips);
        TTimer timer;
        timer.SetInterval(1);
        std::vector<int64_t> dues, handled;
        timer.OnTimer = [&] {
            dues.push_back(MessageDueNs());
            handled.push_back(MonotonicNs());
            if (dues.size() == 3) // busy: the ticks after this one are handled late
                std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
            if (dues.size() == 10)
                timer.SetEnabled(false);
        };
        const int64_t start = MonotonicNs();
        timer.SetEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(!timer.Enabled(), 5000);
        QCOMPARE(dues.size(), size_t(10));
        std::vector<int64_t> grid;
        for (size_t i = 0; i < dues.size(); ++i) {
            QVERIFY(dues[i] <= handled[i]);
            const double ticks = double(dues[i] - start) / double(TTimer::SystemTickNs);
            QVERIFY2(
                std::fabs(ticks - std::round(ticks)) < 0.1, qPrintable(QString::number(ticks)));
            grid.push_back(std::llround(ticks));
        }
        QVERIFY(handled[3] - dues[3] > 20'000'000);
        // Late ticks are late by CatchUpNs at most (plus the time to get to them).
        QVERIFY(handled[3] - dues[3] < TTimer::CatchUpNs + 10'000'000);
        // The ticks right after the busy one: consecutive on the grid, or with a hole.
        const int64_t missed = grid[3] - grid[2] - 1;
        QCOMPARE(missed > 0, skips);
        // Before a busy spell the thread takes each tick in turn (a loaded machine may miss one).
        QVERIFY(grid[1] - grid[0] <= 2);

        const int64_t before = MonotonicNs();
        const int64_t due = MessageDueNs();
        QVERIFY(due >= before && due <= MonotonicNs());
    }
};

STRUMLET_TEST_MAIN(TimerTest)
#include "TimerTest.moc"
