#pragma once

#include "SmartCells.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// The tables the first pass of the smart reader fills as it finds a block's string lines, and
// the later passes read staffs, bars and frets from.

// Columns of a block's lines, appended a line at a time; room for a line's columns is made before
// it is read, so that adding one is a plain store.
class TColumnPool
{
public:
    void MakeRoom(size_t columns)
    {
        if (Columns.size() < Used + columns)
            Columns.resize(std::max(Used + columns, 2 * Columns.size()));
    }
    void Push(uint32_t column) { Columns[Used++] = column; }
    // Pushes from + n for each bit n of bits, lowest first.
    void PushBits(uint32_t bits, size_t from)
    {
        // Kept in locals, which the stores into the pool cannot be taken to change.
        uint32_t* const columns = Columns.data() + Used;
        size_t pushed = 0;
        for (; bits; bits &= bits - 1)
            columns[pushed++]
                = static_cast<uint32_t>(from + static_cast<size_t>(std::countr_zero(bits)));
        Used += pushed;
    }
    size_t Size() const { return Used; }
    const uint32_t* Data() const { return Columns.data(); }
    void Truncate(size_t size) { Used = size; }
    void Clear() { Used = 0; }

private:
    std::vector<uint32_t> Columns;
    size_t Used = 0;
};

// One body of a string line: a staff's line, with the name in front of it.
struct TPart
{
    size_t Start; // the first column after the name and its blanks
    size_t ContentStart; // the first column that holds a cell of the staff
    size_t End; // the column after the body
    size_t TailStart; // the text after the body, without blanks around it
    size_t TailEnd;
    uint32_t FirstBar; // the '|' columns of the body, in the reader's bar pool
    uint32_t BarCount;
    uint32_t FirstDigit; // the digit columns of the segment, tail too, in the digit pool
    uint32_t DigitCount;
    uint32_t FirstCross; // the 'x' and 'X' columns of the segment, in the cross pool
    uint32_t CrossCount;
    bool Dots; // it holds a ':', '*' or 'o', which may stand beside a '|' as a repeat sign
    std::array<char, 3> Name;
    bool Named;
};

// A string line of a block.
struct TLine
{
    // Left unset: a line's parts are filled as they are found.
    TLine() { }

    std::string_view Cells; // one byte a column
    const std::vector<uint32_t>* ByteOf; // the byte offset of each column, null when the same
    size_t Offset; // of the line in the text
    int64_t LineNo;
    std::array<TPart, MaxParts> Parts;
    size_t PartCount;
};

// A stretch of a marking row: the columns [Start, End) a marking covers.
struct TRowSpan
{
    size_t Start;
    size_t End;
    bool PalmMute; // else a harmonic marking
};

// A block of consecutive string lines with the columns of their bars, digits and crosses.
struct TBlock
{
    std::vector<TLine> Lines;
    TColumnPool BarPool;
    TColumnPool DigitPool;
    TColumnPool CrossPool;
    // Cells of the block's lines that hold non-ASCII characters; a deque keeps them in place.
    std::deque<std::string> NormalCells;
    std::deque<std::vector<uint32_t>> NormalBytes;

    // Empties the block for the next one, keeping the room made.
    void Clear()
    {
        Lines.clear();
        BarPool.Clear();
        DigitPool.Clear();
        CrossPool.Clear();
        if (!NormalCells.empty()) {
            NormalCells.clear();
            NormalBytes.clear();
        }
    }
};
