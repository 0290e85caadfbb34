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

// A stretch of time columns [From, To) of a smart reading.
struct TColumnRange
{
    int64_t From = 0;
    int64_t To = 0;
    bool operator==(const TColumnRange&) const = default;
};

// The order a smart reading's time columns are played in, repeats written out: a staff with a
// count N after its last bar, or alone on the line right below its sixth, is played N times in a
// row; a section between repeat signs (from a bar line that begins one, anywhere in a staff, to a
// bar line that ends one; from the song's start, or the end of the section before, when no sign
// begins it) is played twice, or N times when its end is a staff's last bar and that staff has a
// count. Ranges follow one another in play order, those that go on where the one before stopped
// joined; the sections written out are counted in Sections, and the staffs the ranges reach into,
// each range's own, in Staffs.
struct TPlayOrder
{
    std::vector<TColumnRange> Ranges;
    int64_t Sections = 0;
    int64_t Staffs = 0;
};
TPlayOrder PlayOrder(std::string_view text, const TSmartReading& reading);

// The notes, bar lines and length of a smart reading laid out in the play order: the notes and
// bars (time columns, as TSmartReading::Bars) of each range again at each of its turns, each turn
// right after the one before; notes in time order.
struct TWrittenOut
{
    std::vector<TReadNote> Notes;
    std::vector<int64_t> Bars;
    int64_t TotalLength = 0;
};
TWrittenOut WriteOutRepeats(
    const std::vector<TReadNote>& notes, const TSmartReading& reading, const TPlayOrder& order);
