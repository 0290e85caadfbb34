/*
 * Holds the loop marks A and B, each possibly unset. Single marks reorder after each change so a
 * set A never lies after B, while whole passages are cleared and set anew, snapped to bar lines
 * when given. Target and PlayFrom only read the marks, and redirect playback only with looping on.
 */
#include "PlayLoop.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The bar line nearest position, the earlier of two as near; position itself without bar lines.
int32_t NearestBar(const std::vector<int32_t>& bars, int32_t position)
{
    const auto after = std::ranges::lower_bound(bars, position);
    if (after == bars.begin())
        return bars.empty() ? position : *after;
    const int32_t before = *std::prev(after);
    // Ties go to the earlier bar: bars 0 and 32 with position 16 give 0. The 64-bit differences
    // cannot overflow.
    if (after == bars.end() || int64_t { position } - before <= int64_t { *after } - position)
        return before;
    return *after;
}

}

void TPlayLoop::MarkStart(int32_t position)
{
    A = position;
    Order();
}

void TPlayLoop::MarkEnd(int32_t position)
{
    B = position;
    Order();
}

void TPlayLoop::Clear()
{
    A.reset();
    B.reset();
}

bool TPlayLoop::MarkPassage(int32_t start, int32_t end)
{
    if (start >= end)
        return false;
    // Without clearing, an old B lying before start would swap into A on MarkStart and then be
    // overwritten by MarkEnd.
    Clear();
    MarkStart(start);
    MarkEnd(end);
    return true;
}

bool TPlayLoop::MarkSpan(const std::vector<int32_t>& bars, int32_t from, int32_t to)
{
    const int32_t a = NearestBar(bars, from);
    const int32_t b = NearestBar(bars, to);
    return MarkPassage(std::min(a, b), std::max(a, b));
}

bool TPlayLoop::MarkBar(const std::vector<int32_t>& bars, int32_t position, int32_t end)
{
    if (bars.empty())
        return MarkPassage(position, B && *B > position ? *B : end);
    // A bar line at position starts its bar: bars 0, 128, 256 and position 128 give 128..256.
    const auto next = std::ranges::upper_bound(bars, position);
    return MarkPassage(
        next == bars.begin() ? 0 : *std::prev(next), next == bars.end() ? end : *next);
}

void TPlayLoop::Order()
{
    if (A && B && *B < *A)
        std::swap(A, B);
}

std::optional<int32_t> TPlayLoop::Target(int32_t position, bool atBoardEnd, bool looping) const
{
    if (!looping)
        return std::nullopt;
    if (Marked() && position >= *B)
        return A;
    if (atBoardEnd)
        return Marked() ? *A : 0;
    return std::nullopt;
}

std::optional<int32_t> TPlayLoop::PlayFrom(int32_t position, bool looping) const
{
    if (looping && Marked() && (position < *A || position >= *B))
        return A;
    return std::nullopt;
}
