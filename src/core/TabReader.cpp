#include "TabReader.h"

#include <cstring>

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

// The end of the line that starts at start: the next CR or LF, or end.
const char* LineEnd(const char* start, const char* end, bool hasCarriageReturns)
{
    if (!hasCarriageReturns) {
        const void* found = std::memchr(start, '\n', static_cast<size_t>(end - start));
        return found ? static_cast<const char*>(found) : end;
    }
    while (start != end && *start != '\n' && *start != '\r')
        ++start;
    return start;
}

}

int64_t ReadTablature(std::string_view text, TFretSink onFret)
{
    int64_t totalLength = 0;
    int64_t staffWidth = 0;
    uint16_t stringNo = 0;
    const char* const end = text.data() + text.size();
    // Most texts end their lines with LF alone; those are split with the faster memchr.
    const bool hasCarriageReturns = text.find('\r') != std::string_view::npos;
    const char* start = text.data();
    for (;;) {
        const char* lineEnd = LineEnd(start, end, hasCarriageReturns);
        const std::string_view line(start, static_cast<size_t>(lineEnd - start));

        if (line.find("--") != std::string_view::npos) {
            ++stringNo;
            const int64_t length = ReadLine(line, totalLength, stringNo, onFret);
            if (length > staffWidth)
                staffWidth = length;
            if (stringNo == StringsPerStaff) {
                totalLength += staffWidth;
                stringNo = 0;
                staffWidth = 0;
            }
        }

        if (lineEnd == end)
            return totalLength;
        start = lineEnd + 1;
        if (*lineEnd == '\r' && start != end && *start == '\n')
            ++start;
    }
}
