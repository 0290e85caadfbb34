#include "PlayLoop.h"

#include <utility>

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
