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
    // thread handles the tick late; a message sent outside a tick is due when it is sent.
    void tickMessagesAreDueAtTheirGridDeadline()
    {
        TTimer timer;
        timer.SetInterval(1);
        std::vector<int64_t> dues, handled;
        timer.OnTimer = [&] {
            dues.push_back(MessageDueNs());
            handled.push_back(MonotonicNs());
            if (dues.size() == 3) // busy: the next tick is handled about 25 ms late
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            if (dues.size() == 8)
                timer.SetEnabled(false);
        };
        const int64_t start = MonotonicNs();
        timer.SetEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(!timer.Enabled(), 5000);
        QCOMPARE(dues.size(), size_t(8));
        for (size_t i = 0; i < dues.size(); ++i) {
            QVERIFY(dues[i] <= handled[i]);
            const double ticks = double(dues[i] - start) / double(TTimer::SystemTickNs);
            QVERIFY2(
                std::fabs(ticks - std::round(ticks)) < 0.1, qPrintable(QString::number(ticks)));
        }
        QVERIFY(dues[3] > dues[2]);
        QVERIFY(handled[3] - dues[3] > 20'000'000);

        const int64_t before = MonotonicNs();
        const int64_t due = MessageDueNs();
        QVERIFY(due >= before && due <= MonotonicNs());
    }
};

STRUMLET_TEST_MAIN(TimerTest)
#include "TimerTest.moc"
