#pragma once

#include <cstdint>
#include <optional>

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

    std::optional<int32_t> A;
    std::optional<int32_t> B;
};
