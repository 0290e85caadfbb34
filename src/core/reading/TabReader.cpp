#include "TabReader.h"

#include "TextLines.h"
#include "Utf8.h"

namespace {

constexpr uint16_t StringsPerStaff = 6;

// Reads one tablature line at column totalLength; returns its length in characters.
int64_t ReadLine(std::string_view line, int64_t totalLength, uint16_t stringNo, TFretSink onFret)
{
    const char* const bytes = line.data();
    const size_t size = line.size();
    // The first character is the string's name and never read. A character's index is its byte
    // offset less the continuation bytes before it; the first character's own count from here.
    size_t i = 1;
    while (i < size && IsContinuationByte(bytes[i]))
        ++i;
    size_t continuations = i - 1;
    for (; i < size; ++i) {
        const char c = bytes[i];
        if (IsDigit(c)) {
            const int64_t column = totalLength + static_cast<int64_t>(i - continuations);
            const auto units = static_cast<uint16_t>(c - '0');
            if (i + 1 < size && IsDigit(bytes[i + 1])) {
                onFret(column, stringNo, static_cast<uint16_t>(units * 10 + (bytes[i + 1] - '0')));
                ++i; // the second digit belongs to this fret
            } else {
                onFret(column, stringNo, units);
            }
        } else if (IsContinuationByte(c)) {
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
