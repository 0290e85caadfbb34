#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The practice loop's marks A and B on the board, and where playback goes on because of them.
class TPlayLoop
{
public:
    std::optional<int32_t> Start() const { return A; }
    std::optional<int32_t> End() const { return B; }

    // Marks A (or B) at a position. When both are marked and B would come before A, the two
    // swap, so A is always the earlier.
    void MarkStart(int32_t position);
    void MarkEnd(int32_t position);
    void Clear();
    // Marks the passage between the bar lines nearest from and to (bars: board positions,
    // ascending), A the earlier; from and to themselves without bar lines. Leaves the marks as
    // they are and returns false when both ends fall on one place.
    bool MarkSpan(const std::vector<int32_t>& bars, int32_t from, int32_t to);
    // Marks the bar that holds position: A at the bar line at or before it (the song's start, 0,
    // before the first), B at the next one (the song's end after the last). Without bar lines A
    // goes to position, and B to end unless it already lies after position. Leaves the marks as
    // they are and returns false when that is no passage.
    bool MarkBar(const std::vector<int32_t>& bars, int32_t position, int32_t end);

    // Both marks set, A before B: a passage to loop.
    bool Marked() const { return A && B && *A < *B; }

    // Where a playback that has just sounded position goes on instead of the next position, or
    // none: with looping on, at B or past it (looping was turned on there) back to A, and at the
    // board's end back to A (or to the start without a passage).
    std::optional<int32_t> Target(int32_t position, bool atBoardEnd, bool looping) const;
    // Where a playback started at position begins: with looping on and a passage marked, at A
    // when position lies outside A..B (before A, or at B or past it); none otherwise.
    std::optional<int32_t> PlayFrom(int32_t position, bool looping) const;

private:
    void Order();
    // A and B both anew, start before end; false, marking nothing, when start is not before end.
    bool MarkPassage(int32_t start, int32_t end);

    std::optional<int32_t> A;
    std::optional<int32_t> B;
};
