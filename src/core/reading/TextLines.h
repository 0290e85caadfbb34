#pragma once

#include <cstring>
#include <string_view>

// Calls onLine(line) for every line of text, first to last, without its end (LF, CR LF or CR).
// A text ending in a line end has an empty last line; the empty text is one empty line.
template <typename F> void ForEachLine(std::string_view text, F&& onLine)
{
    const char* start = text.data();
    const char* const end = start + text.size();
    // Most texts end their lines with LF alone; those are split with the faster memchr.
    const bool hasCarriageReturns = text.find('\r') != std::string_view::npos;
    for (;;) {
        const char* lineEnd = start;
        if (!hasCarriageReturns) {
            // memchr is not to be handed the empty text's null pointer.
            const void* found = start == end
                ? nullptr
                : std::memchr(start, '\n', static_cast<size_t>(end - start));
            lineEnd = found ? static_cast<const char*>(found) : end;
        } else {
            while (lineEnd != end && *lineEnd != '\n' && *lineEnd != '\r')
                ++lineEnd;
        }
        onLine(std::string_view(start, static_cast<size_t>(lineEnd - start)));
        if (lineEnd == end)
            return;
        start = lineEnd + 1;
        if (*lineEnd == '\r' && start != end && *start == '\n')
            ++start;
    }
}
