#pragma once

#include "TabReader.h"

#include <cstdint>
#include <string_view>
#include <vector>

// A block of string lines that was not read because it is no staff of six, by its first line
// (1-based) and its number of lines.
struct TSkippedBlock
{
    int64_t Line;
    int64_t Lines;
    bool operator==(const TSkippedBlock&) const = default;
};

// What a smart reading found.
struct TSmartReading
{
    // The column after the song's last time column, 0 for a text without a staff.
    int64_t TotalLength = 0;
    int64_t Frets = 0;
    int64_t Staffs = 0;
    std::vector<TSkippedBlock> Skipped;
};

// Reads tablature as it is found on the web (UTF-8, lines ending at LF, CR LF or CR) and calls
// onFret(column, stringNo, fret) for every fret, staff by staff, string by string and left to
// right.
//
// A string line is made of dashes, bar lines ('|', ':'), digits, blanks, the technique symbols
// h p b r s / \ ~ v ^ t, muted notes (x, X) and parentheses, with at least one dash; it may start
// with blanks and a string name (e B G D A E in any case, optionally followed by ')' or ':') and
// end in a repeat count after its last bar line (x3, 3x, [8x], (3x)). A line holding any other
// character (a non-ASCII one too) is no string line. Six consecutive string lines are a staff,
// strings 1..6 from the top; bracket lines (no name, only dashes, bars and at most one number)
// and lines of dashes around or between staffs are left out of a longer block when that makes
// staffs of it; any other block that is no run of staffs is skipped and reported.
//
// A column (one character, a tab too) takes time unless every line of the staff holds a bar
// symbol, a blank or nothing there; names and repeat counts hold nothing. The first time column
// is column 1 and each staff goes on right after the last time column of the one before. Digits
// are read from the left, two at a time when they make 10 to 24, else one, each fret at the
// column of its first digit. Exceptions thrown by onFret pass through and end the reading.
TSmartReading ReadSmartTablature(std::string_view text, TFretSink onFret);
