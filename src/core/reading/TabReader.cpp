#include "TabReader.h"

#include "TextLines.h"

namespace {

constexpr uint16_t StringsPerStaff = 6;

bool IsDigit(unsigned char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// A UTF-8 continuation byte belongs to the character before it.
bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Reads one tablature line at column totalLength; returns its length in characters.
int64_t ReadLine(std::string_view line, int64_t totalLength, uint16_t stringNo, TFretSink onFret)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const size_t size = line.size();
    // The first character is the string's name and never read. A character's index is its byte
    // offset less the continuation bytes before it; the first character's own count from here.
    size_t i = 1;
    while (i < size && IsContinuation(bytes[i]))
        ++i;
    size_t continuations = i - 1;
    for (; i < size; ++i) {
        const unsigned char c = bytes[i];
        if (IsDigit(c)) {
            const int64_t column = totalLength + static_cast<int64_t>(i - continuations);
            const auto units = static_cast<uint16_t>(c - '0');
            if (i + 1 < size && IsDigit(bytes[i + 1])) {
                onFret(column, stringNo, static_cast<uint16_t>(units * 10 + (bytes[i + 1] - '0')));
                ++i; // the second digit belongs to this fret
            } else {
                onFret(column, stringNo, units);
            }
        } else if (IsContinuation(c)) {
            ++continuations;
        }
    }
    return static_cast<int64_t>(size - continuations);
}

}

int64_t ReadTablature(std::string_view text, TFretSink onFret)
{
    int64_t totalLength = 0;
    int64_t staffWidth = 0;
    uint16_t stringNo = 0;
    ForEachLine(text, [&](std::string_view line) {
        if (line.find("--") == std::string_view::npos)
            return;
        ++stringNo;
        const int64_t length = ReadLine(line, totalLength, stringNo, onFret);
        if (length > staffWidth)
            staffWidth = length;
        if (stringNo == StringsPerStaff) {
            totalLength += staffWidth;
            stringNo = 0;
            staffWidth = 0;
        }
    });
    return totalLength;
}
