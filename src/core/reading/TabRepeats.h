#pragma once

#include "MidiOut.h"
#include "SmartTabReader.h"
#include "TabMarks.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The count a staff's tail, or a line of its own, states, in any case: "x3", "3x", "[8x]",
// "(3x)", "x 4", "Repeat 2x", "[Repeat 3 Times]", "repeat twice", "Play three times", "play 4x",
// "2 mal", "bis" (2 to 99); none for any other text ("repeat the intro riff later").
std::optional<int> RepeatCount(std::string_view tail);

// The count a heading states in words for the section it heads, after its words and a separator:
// "PART A - Repeat Twice", "Intro (play 2x)", "Chorus: 3 times"; none for any other line, and
// for a bare count ("Intro -- 2x").
std::optional<int> HeadingCount(std::string_view line);

// A stretch of time columns [From, To) of a smart reading.
struct TColumnRange
{
    int64_t From = 0;
    int64_t To = 0;
    bool operator==(const TColumnRange&) const = default;
};

// The most notes writing out repeats may give: the largest song the program is made to hold, some
// twice what the largest tab it takes (16 MB) holds written once. Counts such as x99 on every
// staff could otherwise ask for tens of gigabytes.
constexpr int64_t MaxWrittenOutNotes = 2'000'000;
// The most time columns a song written out may last: what the board can place.
constexpr int64_t MaxWrittenOutColumns = MaxPosition / 8;

// The order a smart reading's time columns are played in, repeats written out: a staff with a
// count N after its last bar, or alone on the line right below its sixth, is played N times in a
// row; a section between repeat signs (from a bar line that begins one, anywhere in a staff, to a
// bar line that ends one; from the song's start, or the end of the section before, when no sign
// begins it) is played twice, or N times when its end is a staff's last bar and that staff has a
// count. Ranges follow one another in play order, those that go on where the one before stopped
// joined; the sections written out are counted in Sections, and the staffs the ranges reach into,
// each range's own, in Staffs. Throws Exception, as WriteOutRepeats does, for an order longer
// than MaxWrittenOutColumns or of more than MaxWrittenOutNotes ranges.
struct TPlayOrder
{
    std::vector<TColumnRange> Ranges;
    int64_t Sections = 0;
    int64_t Staffs = 0;
};
TPlayOrder PlayOrder(std::string_view text, const TSmartReading& reading);

// The notes, bar lines and length of a smart reading laid out in the play order: the notes and
// bars (time columns, as TSmartReading::Bars) of each range again at each of its turns, each turn
// right after the one before; notes in time order. Throws Exception, before it lays out anything,
// when that would give more than maxNotes notes (MaxWrittenOutNotes, or fewer: the fuzz target's)
// or MaxWrittenOutColumns columns.
struct TWrittenOut
{
    std::vector<TReadNote> Notes;
    std::vector<int64_t> Bars;
    int64_t TotalLength = 0;
};
TWrittenOut WriteOutRepeats(const std::vector<TReadNote>& notes, const TSmartReading& reading,
    const TPlayOrder& order, int64_t maxNotes = MaxWrittenOutNotes);
