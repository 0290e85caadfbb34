#include "KeyCompare.h"

#include <algorithm>

namespace {

unsigned char Fold(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

}

int CompareKeys(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (a[i] == b[i])
            continue;
        const unsigned char x = Fold(a[i]);
        const unsigned char y = Fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

uint64_t KeyRank(int32_t position)
{
    // Text order of digit strings: pad every string on the right with zeros to ten digits and
    // compare the padded numbers; where they tie, one string is the other plus trailing zeros, and
    // the shorter (the prefix) comes first. A "-" sorts before every digit.
    const bool negative = position < 0;
    uint64_t magnitude = negative ? uint64_t { 0 } - static_cast<uint64_t>(int64_t { position })
                                  : static_cast<uint64_t>(position);
    int digits = 1;
    for (uint64_t rest = magnitude / 10; rest > 0; rest /= 10)
        ++digits;
    for (int d = digits; d < 10; ++d)
        magnitude *= 10;
    const uint64_t rank = magnitude * 16 + static_cast<uint64_t>(digits);
    return negative ? rank : rank | (uint64_t { 1 } << 63);
}
