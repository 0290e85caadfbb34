#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// One fret a tablature reader reported.
struct TFound
{
    int64_t Column;
    uint16_t StringNo;
    uint16_t Fret;
    bool operator==(const TFound&) const = default;
};

inline void PrintTo(const TFound& found, std::ostream* out)
{
    *out << "{" << found.Column << ", " << found.StringNo << ", " << found.Fret << "}";
}

// A fret sink for a tablature reader that keeps every fret reported, in order.
inline auto CollectInto(std::vector<TFound>& frets)
{
    return [&frets](int64_t column, uint16_t stringNo, uint16_t fret) {
        frets.push_back({ column, stringNo, fret });
    };
}

// The lines joined, each followed by end.
inline std::string Lines(std::initializer_list<std::string_view> lines, std::string_view end = "\n")
{
    std::string text;
    for (const std::string_view line : lines) {
        text += line;
        text += end;
    }
    return text;
}
