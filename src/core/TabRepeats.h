#pragma once

#include "SmartTabReader.h"
#include "TabMarks.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The count a staff's tail states: "x3", "3x", "[8x]", "(3x)", "Repeat 2x", "x 4" (2 to 99);
// none for any other text.
std::optional<int> RepeatCount(std::string_view tail);

// The order a smart reading's staffs are played in, repeats written out: a staff with a count N
// after its last bar, or alone on the line right below its sixth, is played N times in a row; a
// section between repeat signs (a staff whose lines begin with one, to a staff whose lines end with
// one; from the song's start, or the end of the section before, when no sign begins it) is played
// twice, or N times with a count on its last staff. Staff indexes into reading.StaffList; the
// sections written out are counted in Sections.
struct TPlayOrder
{
    std::vector<size_t> Staffs;
    int64_t Sections = 0;
};
TPlayOrder PlayOrder(std::string_view text, const TSmartReading& reading);

// The notes, bar lines and length of a smart reading laid out in the play order: each staff's notes
// and bars (time columns, as TSmartReading::Bars) again at each of its turns, each turn right after
// the one before.
struct TWrittenOut
{
    std::vector<TReadNote> Notes;
    std::vector<int64_t> Bars;
    int64_t TotalLength = 0;
};
TWrittenOut WriteOutRepeats(
    const std::vector<TReadNote>& notes, const TSmartReading& reading, const TPlayOrder& order);
