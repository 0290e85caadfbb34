#pragma once

#include "SmartTables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A staff's time columns, bar lines and repeat signs.

// The cell of line at column, 0 outside its part's cells.
inline char CellAt(const TLine& line, const TPart& part, size_t column)
{
    return column >= part.ContentStart && column < part.End ? line.Cells[column] : '\0';
}

// Whether the cell at column of a part is a bar symbol where every line has one.
inline bool BarLike(const TLine& line, const TPart& part, size_t column)
{
    const char c = line.Cells[column];
    if (c == '*' || c == 'o')
        return (column > part.ContentStart && line.Cells[column - 1] == '|')
            || (column + 1 < part.End && line.Cells[column + 1] == '|');
    return (ClassOf(c) & (Bar | SoftBar)) != 0;
}

// Numbers the columns [start, end) of the parts partNo of six lines as time columns from
// nextColumn on, into timeColumns (from start on; a column that takes no time has the number of
// the next one, which no digit ever asks for). A column takes time unless every line holds a bar
// symbol, a blank or nothing there; a column of bar symbols is a bar line, appended to bars (the
// time column after it, once) and barSigns (its repeat signs, read when dots tells that the parts
// hold ':', '*' or 'o'); firstBar is the staff's first in bars. Returns the column after the last.
int64_t NumberColumns(const TLine* lines, size_t partNo, size_t start, size_t end, bool dots,
    int64_t nextColumn, size_t firstBar, std::vector<int64_t>& timeColumns,
    std::vector<int64_t>& bars, std::vector<uint8_t>& barSigns);
