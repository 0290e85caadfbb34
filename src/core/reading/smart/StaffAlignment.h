#pragma once

#include "SmartReading.h"
#include "SmartTables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Which lines of a block make staffs: six consecutive string lines that are aligned (same body
// start, ends within EndSlack columns, bar lines in the same columns but for one).

// Whether the parts partNo of six lines are aligned with each other.
bool PartsAligned(const TColumnPool& bars, const TLine* lines, size_t partNo);

// The best way to read a block from a line on.
struct TBestStaffs
{
    int64_t Staffs = 0;
    int64_t SameShapes = 0;
    int Ways = 1; // ways to read that many staffs as regular, 2 standing for more than one
    bool TakeStaff = false; // a staff starts at the line
};

// Fills best (one for each line of the block, and one past them) with the one way to read the
// block's aligned runs of six lines that makes the most staffs and, of those, the most regular
// ones; best[0].Ways > 1 when there is more than one such way.
void ChooseStaffs(const TBlock& block, std::vector<TBestStaffs>& best);

// Reports the whole block as skipped: its six lines align in more than one way.
void SkipAmbiguous(const TBlock& block, std::vector<TSkippedBlock>& skipped);

// Reports count lines of the block from first on, which no staff took, unless they are one or
// two without a name: brackets, headings and lines of dashes.
void SkipLeftOut(
    const TBlock& block, size_t first, size_t count, std::vector<TSkippedBlock>& skipped);
