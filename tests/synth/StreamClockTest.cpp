#include "StreamClock.h"

#include <gtest/gtest.h>

#include <cstdint>

// The stream's clock on plain numbers: 8000 frames a second, so a frame lasts 125 us and a block
// of 80 frames 10 ms.

namespace {

constexpr int64_t Ms = 1'000'000;
constexpr int BlockFrames = 80;
constexpr int64_t BlockNs = 10 * Ms;
constexpr int64_t AnchorNs = 1000 * Ms;

class StreamClock : public testing::Test
{
protected:
    // One block, its first frame heard at playNs; true when it anchored the mapping.
    bool Block(int64_t playNs)
    {
        const bool anchored = Clock.Wake(playNs, BlockFrames);
        Clock.Advance(BlockFrames);
        return anchored;
    }

    TStreamClock Clock { 8000 };
};

// Blocks rendered before the stream says when it plays count; the first block with a known time
// anchors the mapping, and a new stream learns it anew.
TEST_F(StreamClock, TheFirstBlockWithAKnownTimeAnchorsTheMapping)
{
    Clock.Advance(BlockFrames);
    Clock.Advance(BlockFrames);
    EXPECT_FALSE(Clock.Anchored());
    EXPECT_TRUE(Block(AnchorNs));
    EXPECT_EQ(Clock.OriginNs(), AnchorNs - 2 * BlockNs);
    EXPECT_EQ(Clock.FrameAt(AnchorNs), 2 * BlockFrames);
    EXPECT_EQ(Clock.FrameAt(AnchorNs + 60'000), 2 * BlockFrames); // to the nearest frame
    EXPECT_EQ(Clock.FrameAt(AnchorNs + 70'000), 2 * BlockFrames + 1);
    EXPECT_FALSE(Block(AnchorNs + BlockNs));
    EXPECT_EQ(Clock.Frames(), 4 * BlockFrames);

    Clock.Restart();
    EXPECT_FALSE(Clock.Anchored());
    EXPECT_EQ(Clock.Frames(), 0);
    EXPECT_TRUE(Block(5000 * Ms));
    EXPECT_EQ(Clock.OriginNs(), 5000 * Ms);
}

// After the anchor block, the second block is asked for early or late: only an early wake-up
// after a wait, or a stall, moves the mapping at once.
TEST_F(StreamClock, OneBlockMovesTheMappingOnlyWhenEarlyOrStalled)
{
    struct TCase
    {
        const char* Name;
        int64_t WakeNs; // when the second block is asked for, from where the mapping puts it
        int64_t OriginNs; // the origin after it, from the anchor's
    } cases[] = {
        { "on time", 0, 0 },
        { "late 3 ms: a late wake-up", 3 * Ms, 0 },
        { "late by a block and the tolerance: still a late wake-up", BlockNs + Ms, 0 },
        { "1 ns later: the stream stalled", BlockNs + Ms + 1, BlockNs + Ms + 1 },
        { "early 2 ms after a wait", -2 * Ms, -2 * Ms },
        { "asked for in a burst, 1 ms after the first", -9 * Ms, 0 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Clock.Restart();
        ASSERT_TRUE(Block(AnchorNs));
        EXPECT_FALSE(Block(AnchorNs + BlockNs + c.WakeNs));
        EXPECT_EQ(Clock.OriginNs(), AnchorNs + c.OriginNs);
    }
}

// Every block of a two-second window comes late by the same amount: the stream's clock drifts
// from ours. The mapping follows at the end of the window, when the drift is beyond the
// tolerance.
TEST_F(StreamClock, AWholeWindowLateMovesTheMappingAtItsEnd)
{
    struct TCase
    {
        const char* Name;
        int64_t LateNs;
        int64_t OriginNs; // from the anchor's, once the window has ended
    } cases[] = { { "2 ms late: drift", 2 * Ms, 2 * Ms }, { "1 ms late: jitter", Ms, 0 } };
    const int windowBlocks = 2 * 8000 / BlockFrames;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Clock.Restart();
        ASSERT_TRUE(Block(AnchorNs));
        for (int block = 1; block < windowBlocks; ++block)
            Block(AnchorNs + block * BlockNs + c.LateNs);
        EXPECT_EQ(Clock.OriginNs(), AnchorNs);
        Block(AnchorNs + windowBlocks * BlockNs + c.LateNs);
        EXPECT_EQ(Clock.OriginNs(), AnchorNs + c.OriginNs);
        EXPECT_EQ(Clock.FrameAt(AnchorNs + c.OriginNs), 0);
    }
}

}
