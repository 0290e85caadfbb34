#pragma once

#include "SmartTabReader.h"
#include "TabMarks.h"
#include "TabRhythm.h"

#include <cstdint>
#include <string_view>
#include <vector>

// A smart reading's staffs as the rhythm estimator reads them (TRhythmStaff), from the text
// read and the frets the reader reported: bodies, bar lines and note starts in the columns of
// the staffs' lines; the rows right above (up to two) and below (up to three) each staff, up to
// a blank line or another staff.
std::vector<TRhythmStaff> RhythmStaffs(
    std::string_view text, const TSmartReading& reading, const std::vector<TReadFret>& frets);

// Where a smart reading's time columns are played by the tab's rhythm.
struct TColumnTimes
{
    // The board position (pixels) of each time column 0 to TotalLength: column 1, the first, at
    // 8 where column timing puts it, every other at 8 plus its time (a note start's time exactly,
    // a column between two known times in proportion), whole pixels. Ascends.
    std::vector<int64_t> Positions;
    TTabRhythm Rhythm;
};

// The rhythm of a smart reading of text (EstimateRhythm over RhythmStaffs, the header being the
// text before the first staff) with its time columns' positions; staffs follow one another, each
// lasting its estimated length.
TColumnTimes ColumnTimes(
    std::string_view text, const TSmartReading& reading, const std::vector<TReadFret>& frets);
