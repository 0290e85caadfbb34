#pragma once

#include "SmartTables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Marking rows: the lines of "PM", "P.M.", "NH", "N.H." or "harm." markings with dashes, dots,
// blanks and bars that stand above a staff and are no string lines.

// The column of the first cell of line that is no blank, its size if there is none.
inline size_t FirstNonBlank(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return i;
}

// The spans of a marking row; none when cells are not one.
std::vector<TRowSpan> MarkingRow(std::string_view cells);

// Whether line (a text line, not yet cells) is a marking row.
bool IsMarkingRowText(std::string_view line);

inline bool IsMarkingRow(std::string_view line)
{
    // Most lines are string lines or text: a marking row starts with a marking or a blank.
    const size_t first = FirstNonBlank(line);
    if (first == line.size())
        return false;
    const char c = static_cast<char>(line[first] | 0x20);
    if (c != 'p' && c != 'n' && c != 'h')
        return false;
    return IsMarkingRowText(line);
}

// The spans of the marking rows right above a block whose first line is firstLine, from the last
// two lines before it that were no string lines (above, with their numbers aboveNo).
std::vector<TRowSpan> SpansAbove(const std::array<std::string_view, 2>& above,
    const std::array<int64_t, 2>& aboveNo, int64_t firstLine);
