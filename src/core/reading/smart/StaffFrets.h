#pragma once

#include "SmartReading.h"
#include "SmartTables.h"
#include "TabReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A staff's frets, muted notes and the marks around them, read from its lines' cells.

// What a staff's frets are placed and marked by.
struct TStaffCells
{
    const std::vector<int64_t>& TimeColumns; // of each cell from Start on (NumberColumns)
    const std::vector<TRowSpan>& RowSpans; // of the marking rows above the staff
    size_t Start;
};

// Reads the frets of part of line, string stringNo, from the digits the block's pool holds for
// it: calls onFret for each and writes its marks into marks from marksUsed on, making room as it
// goes. Returns the marks used after them.
size_t ReadFrets(const TLine& line, const TPart& part, uint16_t stringNo, const TStaffCells& staff,
    const TColumnPool& digitPool, TFretSink onFret, std::vector<TFretMarks>& marks,
    size_t marksUsed);

// Appends the muted notes ('x' or 'X' between neither letters nor digits) of part of line,
// string stringNo, from the crosses the block's pool holds for it.
void ReadMuted(const TLine& line, const TPart& part, uint16_t stringNo, const TStaffCells& staff,
    const TColumnPool& crosses, std::vector<TMutedNote>& muted);
