/*
 * Tests how TSongTime holds tempo and signature changes: Normalized reduces any list of changes to
 * the one form Valid accepts, SecondsAt and PixelAt convert between pixels and seconds span by
 * span, and the tempo-aware EventTimeToFrame must equal the board's plain overload when no tempo
 * is set.
 */
#include "SongTime.h"

#include <gtest/gtest.h>

namespace {

// Normalized leaves one way to write each song's time, and Valid accepts exactly that way.
TEST(SongTime, NormalizedGivesOneWayToWriteATime)
{
    // The canonical form is sorted by position, with a later entry at one position replacing an
    // earlier one. A repeat of the previous value and a lone default (120, 4/4) are dropped, a
    // default is put at 0 before a later first change, and tempos are clamped to
    // MinTempo..MaxTempo.
    const struct
    {
        TSongTime In;
        TSongTime Out;
    } cases[] = {
        { {}, {} },
        { { { { 0, 120 } }, { { 0, { 4, 4 } } } }, {} },
        { { { { 0, 90 } }, {} }, { { { 0, 90 } }, {} } },
        { { { { 2048, 90 } }, {} }, { { { 0, 120 }, { 2048, 90 } }, {} } },
        { { { { 512, 90 }, { 0, 120 }, { 256, 90 } }, {} }, { { { 0, 120 }, { 256, 90 } }, {} } },
        { { { { 0, 90 }, { 0, 100 }, { 64, 100 } }, {} }, { { { 0, 100 } }, {} } },
        { { {}, { { 0, { 3, 4 } }, { 96, { 3, 4 } }, { 192, { 4, 4 } } } },
            { {}, { { 0, { 3, 4 } }, { 192, { 4, 4 } } } } },
        { { {}, { { 128, { 6, 8 } } } }, { {}, { { 0, { 4, 4 } }, { 128, { 6, 8 } } } } },
        { { { { 0, 20 }, { 64, 2000 } }, {} }, { { { 0, MinTempo }, { 64, MaxTempo } }, {} } },
    };
    for (const auto& c : cases) {
        const TSongTime out = Normalized(c.In);
        EXPECT_EQ(out, c.Out);
        EXPECT_TRUE(out.Valid());
        EXPECT_EQ(out.HasTime(), !c.Out.Tempos.empty() || !c.Out.Signatures.empty());
    }
    // Each time here breaks one of those rules: a lone default, no entry at 0, a repeated value,
    // two entries at one position, a tempo out of range, or a 3/3 or 0/4 signature.
    const TSongTime invalid[] = {
        { { { 0, 120 } }, {} },
        { { { 64, 90 } }, {} },
        { { { 0, 90 }, { 64, 90 } }, {} },
        { { { 0, 90 }, { 64, 100 }, { 64, 110 } }, {} },
        { { { 0, MinTempo - 1 } }, {} },
        { { { 0, MaxTempo + 1 } }, {} },
        { {}, { { 0, { 3, 3 } } } },
        { {}, { { 0, { 0, 4 } } } },
        { {}, { { 0, { 4, 4 } } } },
    };
    for (const TSongTime& time : invalid)
        EXPECT_FALSE(time.Valid()) << (time.Tempos.empty() ? -1 : time.Tempos[0].Tempo);
}

// The real time of a position goes through every tempo change before it, and PixelAt inverts it.
TEST(SongTime, RealTimeFollowsTheTempos)
{
    const TSongTime none;
    // At tempo T, 64 pixels last 120/T seconds: 0..64 at 120 take 1 s, 64..128 at 60 take 2 s (3.0
    // at 128), and 128 more pixels at 240 take 1 s (4.0 at 256).
    const TSongTime changing { { { 0, 120 }, { 64, 60 }, { 128, 240 } }, {} };
    const struct
    {
        const TSongTime& Time;
        double Pixel;
        double Seconds;
    } cases[] = {
        { none, 64, 1.0 },
        { none, 8, 0.125 },
        { changing, 32, 0.5 },
        { changing, 64, 1.0 },
        { changing, 96, 2.0 },
        { changing, 128, 3.0 },
        { changing, 256, 4.0 },
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SecondsAt(c.Time, c.Pixel), c.Seconds) << c.Pixel;
        EXPECT_DOUBLE_EQ(PixelAt(c.Time, c.Seconds), c.Pixel) << c.Pixel;
    }
    EXPECT_EQ(changing.TempoAt(63), 120);
    EXPECT_EQ(changing.TempoAt(64), 60);
    EXPECT_EQ(changing.TempoAt(1000), 240);
    EXPECT_EQ(TSongTime {}.TempoAt(1000), DefaultTempo);
}

// Frames of event times: exactly the board's rule without tempos, through the map with them.
TEST(SongTime, EventFramesFollowTheTempos)
{
    for (const int64_t time : { 0, 1, 15, 1024, 999'999 })
        for (const int speed : { 10, 75, 100, 1000 })
            EXPECT_EQ(EventTimeToFrame(TSongTime {}, time, 44'100, speed),
                EventTimeToFrame(time, 44'100, speed));
    // 64 pixels at 120 are one second, 44,100 frames; the next 64 at 60 add two seconds, and speed
    // 50 doubles that to six.
    const TSongTime slower { { { 0, 120 }, { 64, 60 } }, {} };
    EXPECT_EQ(EventTimeToFrame(slower, 64 * EventTicksPerPixel, 44'100, 100), 44'100);
    EXPECT_EQ(EventTimeToFrame(slower, 128 * EventTicksPerPixel, 44'100, 100), 3 * 44'100);
    EXPECT_EQ(EventTimeToFrame(slower, 128 * EventTicksPerPixel, 44'100, 50), 6 * 44'100);
}

}
