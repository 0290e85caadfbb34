#include "StaffBars.h"

#include "SmartReading.h"

#include <algorithm>
#include <bit>

namespace {

// The repeat signs beside the '|' the staff's lines hold in column: dots right after it begin
// a section, dots right before it end one.
uint8_t RepeatSignsBeside(const TLine* lines, size_t partNo, size_t column)
{
    uint8_t signs = 0;
    for (size_t s = 0; s < StringsPerStaff; ++s) {
        const TPart& part = lines[s].Parts[partNo];
        const std::string_view cells = lines[s].Cells;
        if (column < part.ContentStart || column >= part.End || cells[column] != '|')
            continue;
        if (column + 1 < part.End && IsRepeatDots(cells[column + 1]))
            signs |= RepeatStart;
        if (column > part.ContentStart && IsRepeatDots(cells[column - 1]))
            signs |= RepeatEnd;
    }
    return signs;
}

}

int64_t NumberColumns(const TLine* lines, size_t partNo, size_t start, size_t end, bool dots,
    int64_t nextColumn, size_t firstBar, std::vector<int64_t>& timeColumns,
    std::vector<int64_t>& bars, std::vector<uint8_t>& barSigns)
{
    timeColumns.resize(end - start + Wide);
    const TLine& top = lines[0];
    const TPart& topPart = top.Parts[partNo];
    for (size_t c = start; c < end; ++c) {
        // Most columns hold a dash or a digit on the first string, taken Wide at a time.
        if (c >= topPart.ContentStart && c < topPart.End) {
            const TCellMasks masks = MasksAt(top.Cells.substr(0, topPart.End), c);
            if (const auto plain
                = static_cast<size_t>(std::countr_one(masks.Dashes | masks.Digits))) {
                // A local count, which the stores into timeColumns cannot be taken to change.
                const int64_t next = nextColumn;
                // Wide numbers are written, a constant count: those past the plain cells are
                // written again as the columns they stand for are numbered.
                int64_t* const columns = timeColumns.data() + (c - start);
                for (size_t n = 0; n < Wide; ++n)
                    columns[n] = next + static_cast<int64_t>(n);
                nextColumn = next + static_cast<int64_t>(plain);
                c += plain - 1;
                continue;
            }
        }
        // Most other columns are bar lines drawn with '|' across the staff: the first lines
        // with a '|' there take no time and make it a bar line.
        size_t pipes = 0;
        while (pipes < StringsPerStaff) {
            const TPart& part = lines[pipes].Parts[partNo];
            if (c < part.ContentStart || c >= part.End || lines[pipes].Cells[c] != '|')
                break;
            ++pipes;
        }
        bool takesTime = false;
        bool barLine = pipes > 0;
        for (size_t s = pipes; s < StringsPerStaff && !takesTime; ++s) {
            const TLine& line = lines[s];
            const TPart& part = line.Parts[partNo];
            if (c < part.ContentStart || c >= part.End)
                continue;
            const char cell = line.Cells[c];
            const uint8_t kind = ClassOf(cell);
            if (!(kind & (Blank | Bar | SoftBar)))
                takesTime = true;
            else if (!(kind & Blank) && !BarLike(line, part, c))
                takesTime = true;
            else
                barLine = barLine || cell == '|' || cell == '+' || cell == '[' || cell == ']';
        }
        if (!takesTime && barLine) {
            if (bars.size() == firstBar || bars.back() != nextColumn) {
                bars.push_back(nextColumn);
                barSigns.push_back(0);
            }
            if (dots)
                barSigns.back() |= RepeatSignsBeside(lines, partNo, c);
        }
        timeColumns[c - start] = nextColumn;
        nextColumn += takesTime ? 1 : 0;
    }
    return nextColumn;
}
