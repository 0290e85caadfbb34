/*
 * Tests TPlayLoop, the A/B passage that playback can loop over. Marks are set with MarkStart,
 * MarkEnd, MarkSpan or MarkBar, and each keeps A at or before B by swapping them when needed.
 * Target then says where playback jumps when it reaches a position, and PlayFrom says where a new
 * play begins. Each test rebuilds the loop from a list of mark steps and compares positions as
 * text, so an unset mark shows as "none".
 */
#include "PlayLoop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// One step on the marks: 'A' or 'B' at a position, or 'C' to clear both.
struct TMarkStep
{
    // 'A' calls MarkStart, 'B' calls MarkEnd, and any other letter clears both marks.
    char Mark;
    // Ignored for a clear step.
    int32_t Position;
};

// Each call starts from an empty loop, so a case's result depends only on its own steps, applied
// in order.
TPlayLoop LoopAfter(const std::vector<TMarkStep>& steps)
{
    TPlayLoop loop;
    for (const TMarkStep& step : steps) {
        if (step.Mark == 'A')
            loop.MarkStart(step.Position);
        else if (step.Mark == 'B')
            loop.MarkEnd(step.Position);
        else
            loop.Clear();
    }
    return loop;
}

// Printing both sides this way lets an unset optional and a value be compared and shown in one
// failure message.
std::string Text(std::optional<int32_t> position)
{
    return position ? std::to_string(*position) : "none";
}

// Marked is true only when both marks are set and A lies strictly before B. Setting a mark past
// the other swaps them: A at 100 and B at 300, then A at 500, leaves 300 to 500.
TEST(PlayLoop, MarksKeepAFirst)
{
    const struct
    {
        const char* Name;
        std::vector<TMarkStep> Steps;
        std::optional<int32_t> Start;
        std::optional<int32_t> End;
        bool Marked;
    } cases[] = {
        { "nothing marked", {}, std::nullopt, std::nullopt, false },
        { "A alone", { { 'A', 100 } }, 100, std::nullopt, false },
        { "B alone", { { 'B', 100 } }, std::nullopt, 100, false },
        { "A then B", { { 'A', 100 }, { 'B', 300 } }, 100, 300, true },
        { "B then A", { { 'B', 300 }, { 'A', 100 } }, 100, 300, true },
        { "B before A swaps", { { 'A', 300 }, { 'B', 100 } }, 100, 300, true },
        { "A after B swaps", { { 'B', 100 }, { 'A', 300 } }, 100, 300, true },
        { "A moved past B swaps", { { 'A', 100 }, { 'B', 300 }, { 'A', 500 } }, 300, 500, true },
        { "B moved before A swaps", { { 'A', 100 }, { 'B', 300 }, { 'B', 50 } }, 50, 100, true },
        { "A on B is no passage", { { 'A', 200 }, { 'B', 200 } }, 200, 200, false },
        { "A marked again", { { 'A', 100 }, { 'A', 150 }, { 'B', 300 } }, 150, 300, true },
        { "Clear", { { 'A', 100 }, { 'B', 300 }, { 'C', 0 } }, std::nullopt, std::nullopt, false },
        { "marks after Clear", { { 'A', 100 }, { 'B', 300 }, { 'C', 0 }, { 'B', 50 } },
            std::nullopt, 50, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPlayLoop loop = LoopAfter(c.Steps);
        EXPECT_EQ(Text(loop.Start()), Text(c.Start));
        EXPECT_EQ(Text(loop.End()), Text(c.End));
        EXPECT_EQ(loop.Marked(), c.Marked);
    }
}

// Target gives no value when playback simply goes on. With looping and a passage, reaching or
// passing B, or the board's end, goes back to A; 301 still returns 100, for looping turned on past
// B. With no passage, or with A on B, only the board's end jumps, to 0.
TEST(PlayLoop, WherePlaybackGoesOn)
{
    const std::vector<TMarkStep> passage { { 'A', 100 }, { 'B', 300 } };
    const struct
    {
        const char* Name;
        std::vector<TMarkStep> Marks;
        int32_t Position;
        bool AtBoardEnd;
        bool Looping;
        std::optional<int32_t> Target;
    } cases[] = {
        { "without looping B is passed", passage, 300, false, false, std::nullopt },
        { "without looping the end stops", passage, 900, true, false, std::nullopt },
        { "at B back to A", passage, 300, false, true, 100 },
        { "just before B on", passage, 299, false, true, std::nullopt },
        { "past B (looping turned on there) back to A", passage, 301, false, true, 100 },
        { "at A on", passage, 100, false, true, std::nullopt },
        { "at the end back to A", passage, 900, true, true, 100 },
        { "B at the end back to A", passage, 300, true, true, 100 },
        { "no passage: on", {}, 300, false, true, std::nullopt },
        { "no passage: the end to the start", {}, 900, true, true, 0 },
        { "A alone: on at A", { { 'A', 100 } }, 100, false, true, std::nullopt },
        { "A alone: the end to the start", { { 'A', 100 } }, 900, true, true, 0 },
        { "B alone: on at B", { { 'B', 300 } }, 300, false, true, std::nullopt },
        { "A on B: on", { { 'A', 200 }, { 'B', 200 } }, 200, false, true, std::nullopt },
        { "A on B: the end to the start", { { 'A', 200 }, { 'B', 200 } }, 900, true, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPlayLoop loop = LoopAfter(c.Marks);
        EXPECT_EQ(Text(loop.Target(c.Position, c.AtBoardEnd, c.Looping)), Text(c.Target));
    }
}

// A play that starts outside the passage, before A or at or past B, begins at A. One started
// inside it stays where it is, and so does any start when looping is off or no passage is marked.
TEST(PlayLoop, WherePlaybackStarts)
{
    const std::vector<TMarkStep> passage { { 'A', 100 }, { 'B', 300 } };
    const struct
    {
        const char* Name;
        std::vector<TMarkStep> Marks;
        int32_t Position;
        bool Looping;
        std::optional<int32_t> Start;
    } cases[] = {
        { "before A: at A", passage, 0, true, 100 },
        { "at A: there", passage, 100, true, std::nullopt },
        { "inside: there", passage, 200, true, std::nullopt },
        { "at B: at A", passage, 300, true, 100 },
        { "past B: at A", passage, 700, true, 100 },
        { "without looping: there", passage, 0, false, std::nullopt },
        { "no passage: there", { { 'A', 100 } }, 0, true, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Text(LoopAfter(c.Marks).PlayFrom(c.Position, c.Looping)), Text(c.Start));
    }
}

// Each end of the drag snaps to its nearest bar line, and an end midway between two goes to the
// earlier one: 200 lies between 100 and 300 and snaps to 100. The drag 210 to 390 sends both ends
// to 300 (90 away against 110), so MarkSpan returns false and the old marks at 600 and 700 stay.
// Without bar lines the raw points are used, ordered, unless they are equal.
TEST(PlayLoop, DragSnapsToTheNearestBarLines)
{
    const std::vector<int32_t> bars { 100, 300, 500 };
    const std::vector<TMarkStep> marked { { 'A', 600 }, { 'B', 700 } };
    const struct
    {
        const char* Name;
        std::vector<int32_t> Bars;
        int32_t From;
        int32_t To;
        bool Marks;
        int32_t Start;
        int32_t End;
    } cases[] = {
        { "right to left: A the earlier", bars, 480, 120, true, 100, 500 },
        { "each end to its nearest", bars, 190, 420, true, 100, 500 },
        { "half way: the earlier", bars, 200, 400, true, 100, 300 },
        { "before the first and after the last", bars, 20, 950, true, 100, 500 },
        { "both ends nearest one bar line", bars, 210, 390, false, 600, 700 },
        { "without bar lines: the points", {}, 420, 150, true, 150, 420 },
        { "without bar lines, not moved", {}, 300, 300, false, 600, 700 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlayLoop loop = LoopAfter(marked);
        EXPECT_EQ(loop.MarkSpan(c.Bars, c.From, c.To), c.Marks);
        EXPECT_EQ(Text(loop.Start()), Text(c.Start));
        EXPECT_EQ(Text(loop.End()), Text(c.End));
    }
}

// The last argument, 900, is the board's end. A point on a bar line takes the bar that starts
// there, a point before the first line takes 0 to that line, and a point after the last takes that
// line to 900. Without bar lines, A goes to the point and a B after it stays, else B moves to 900.
// A point at 900 itself changes nothing and returns false.
TEST(PlayLoop, BarAroundAPoint)
{
    const std::vector<int32_t> bars { 100, 300, 500 };
    const std::vector<TMarkStep> marked { { 'A', 10 }, { 'B', 600 } };
    const struct
    {
        const char* Name;
        std::vector<int32_t> Bars;
        std::vector<TMarkStep> Marks;
        int32_t Position;
        bool Marked;
        int32_t Start;
        int32_t End;
    } cases[] = {
        { "between two bar lines", bars, marked, 200, true, 100, 300 },
        { "on a bar line: the bar it starts", bars, marked, 300, true, 300, 500 },
        { "before the first: from the start", bars, marked, 50, true, 0, 100 },
        { "after the last: to the end", bars, marked, 700, true, 500, 900 },
        { "on a last bar line at the end: no change", { 100, 900 }, marked, 900, false, 10, 600 },
        { "without bar lines: to the end", {}, {}, 250, true, 250, 900 },
        { "without bar lines: B after stays", {}, marked, 250, true, 250, 600 },
        { "without bar lines: B before goes", {}, { { 'B', 200 } }, 250, true, 250, 900 },
        { "without bar lines at the end: no change", {}, marked, 900, false, 10, 600 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlayLoop loop = LoopAfter(c.Marks);
        EXPECT_EQ(loop.MarkBar(c.Bars, c.Position, 900), c.Marked);
        EXPECT_EQ(Text(loop.Start()), Text(c.Start));
        EXPECT_EQ(Text(loop.End()), Text(c.End));
    }
}

} // namespace
