#include "TabReader.h"

namespace {

constexpr uint16_t StringsPerStaff = 6;

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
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
    int64_t length = 0;
    bool skip = false;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = bytes[i];
        // A stray continuation byte with no character before it in the line stands alone.
        if (IsContinuation(c) && length > 0)
            continue;
        const int64_t index = length++;
        // The first character is the string's name and never a fret.
        if (index == 0)
            continue;
        if (skip) {
            skip = false;
            continue;
        }
        if (!IsDigit(c))
            continue;
        const auto tens = static_cast<uint16_t>(c - '0');
        if (i + 1 < size && IsDigit(bytes[i + 1])) {
            onFret(totalLength + index, stringNo,
                static_cast<uint16_t>(tens * 10 + (bytes[i + 1] - '0')));
            skip = true;
        } else {
            onFret(totalLength + index, stringNo, tens);
        }
    }
    return length;
}

}

int64_t ReadTablature(std::string_view text, TFretSink onFret)
{
    int64_t totalLength = 0;
    int64_t staffWidth = 0;
    uint16_t stringNo = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;

        if (line.find("--") == std::string_view::npos)
            continue;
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
    return totalLength;
}
