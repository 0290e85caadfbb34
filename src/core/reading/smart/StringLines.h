#pragma once

#include "SmartTables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The first pass over a block: which lines are string lines and where their bodies, bars, digits
// and crosses lie. In the header: the reader calls it for every line that holds a dash.

// Reads a string name at column i of cells; returns the column after it, or i.
static size_t NameEnd(std::string_view cells, size_t i)
{
    const auto separates = [cells](size_t k) {
        return k == cells.size() || (ClassOf(cells[k]) & (Blank | Bar | Dash)) || cells[k] == ')'
            || cells[k] == '+' || cells[k] == '[';
    };
    const char letter = static_cast<char>(cells[i] | 0x20);
    if (letter < 'a' || letter > 'h')
        return i;
    if (i + 1 < cells.size() && (cells[i + 1] == '#' || cells[i + 1] == 'b') && separates(i + 2))
        return i + 2;
    return separates(i + 1) ? i + 1 : i;
}

// The column after a repeat count ("x7", "12x", "X3") at column k of cells that a blank or the
// line's end follows; k when none stands there.
static size_t CountEnd(std::string_view cells, size_t k)
{
    const auto digitsFrom = [cells](size_t at) {
        size_t end = at;
        while (end < cells.size() && end - at < 2 && (ClassOf(cells[end]) & Digit))
            ++end;
        return end;
    };
    const auto followed
        = [cells](size_t at) { return at == cells.size() || (ClassOf(cells[at]) & Blank); };
    if (k >= cells.size())
        return k;
    if (ClassOf(cells[k]) & Cross) {
        const size_t end = digitsFrom(k + 1);
        return end > k + 1 && followed(end) ? end : k;
    }
    const size_t digits = digitsFrom(k);
    if (digits > k && digits < cells.size() && (ClassOf(cells[digits]) & Cross)
        && followed(digits + 1))
        return digits + 1;
    return k;
}

// Whether text follows a run of PartGap blanks somewhere after column k of cells.
static bool BodyMayFollow(std::string_view cells, size_t k)
{
    const size_t gap = cells.find(std::string_view("   ", PartGap), k);
    return gap != std::string_view::npos
        && cells.find_first_not_of(" \t", gap) != std::string_view::npos;
}

// Reads a body with its name from column i (no blank) of cells up to a run of PartGap blanks.
static bool ReadPart(
    TBlock& block, std::string_view cells, size_t i, TPart& part, size_t& segmentEnd)
{
    const size_t size = cells.size();
    const size_t nameEnd = NameEnd(cells, i);
    part.Named = nameEnd > i;
    part.Name = {};
    for (size_t k = i; k < nameEnd; ++k)
        part.Name[k - i] = cells[k];
    // Blanks after a name only line it up with the others.
    part.Start = nameEnd;
    while (part.Start < size && (ClassOf(cells[part.Start]) & Blank))
        ++part.Start;
    part.ContentStart = part.Start < size && cells[part.Start] == ')' ? part.Start + 1 : part.Start;
    size_t first = part.ContentStart;
    while (first < size && (ClassOf(cells[first]) & Blank))
        ++first;
    // One pass over the segment, which ends at a run of PartGap blanks: the last dash or bar
    // in it ends the body.
    size_t end = first;
    size_t lastMark = size;
    size_t blanks = 0;
    size_t dashes = 0;
    // Without a name, a blank lies only between dashes and bars: no lyrics or counting.
    size_t strayBlank = size;
    // The cells up to here start no run of dashes, digits and bars (text, fillers).
    size_t noRunUntil = first;
    uint8_t before = Dash | Bar; // Dash | Bar after a dash or a bar, else 0
    uint32_t colons = 0; // the ':' of the runs taken
    bool dots = false;
    part.FirstDigit = static_cast<uint32_t>(block.DigitPool.Size());
    part.FirstBar = static_cast<uint32_t>(block.BarPool.Size());
    part.FirstCross = static_cast<uint32_t>(block.CrossPool.Size());
    for (size_t k = first; k < size; ++k) {
        // Most of a string line is dashes, digits and bars, taken Wide cells at a time.
        if (blanks == 0 && k >= noRunUntil) {
            // Takes the first run cells of masks from column k, all dashes, digits or bars.
            const auto take = [&](const TCellMasks& masks, size_t run) {
                const uint32_t marks = masks.Dashes | masks.Bars;
                const uint32_t leading = FirstCells(run);
                colons |= (masks.Bars ^ masks.Pipes) & leading;
                block.DigitPool.PushBits(masks.Digits & leading, k);
                block.BarPool.PushBits(masks.Pipes & leading, k);
                if (marks & leading) {
                    lastMark = k + HighestBit(marks & leading);
                    // Only whether there are one or two dashes counts.
                    const uint32_t dashBits = masks.Dashes & leading;
                    dashes += dashBits & (dashBits - 1) ? 2 : dashBits ? 1 : 0;
                }
            };
            // The dashes and bars of the last Wide cells taken whole, of which the last
            // tells what stands before the cells that follow.
            uint32_t wholeMarks = before ? 1u << (Wide - 1) : 0;
            for (;;) {
                const TCellMasks masks = MasksAt(cells, k);
                const uint32_t plain = masks.Dashes | masks.Bars | masks.Digits;
                // A branch, not a sum: the next cells are read without waiting for these.
                if (plain == FirstCells(Wide)) {
                    take(masks, Wide);
                    wholeMarks = masks.Dashes | masks.Bars;
                    k += Wide;
                    end = k;
                    continue;
                }
                const auto run = static_cast<size_t>(std::countr_one(plain));
                noRunUntil = k + run
                    + static_cast<size_t>(
                        std::countr_zero((plain >> run) | (uint32_t { 1 } << (Wide - run))));
                if (run > 0) {
                    take(masks, run);
                    before = (masks.Dashes | masks.Bars) >> (run - 1) & 1 ? Dash | Bar : 0;
                    k += run;
                    end = k;
                } else {
                    before = wholeMarks >> (Wide - 1) ? Dash | Bar : 0;
                }
                break;
            }
            if (k == size)
                break;
        }
        // A count after a bar and a blank belongs to the body before it, even where another
        // body follows: "|-0-| x7 |-2-|" is two staffs, the first played seven times.
        if (blanks > 0 && (ClassOf(cells[k - blanks - 1]) & Bar)) {
            if (const size_t countEnd = CountEnd(cells, k); countEnd > k) {
                end = countEnd;
                break;
            }
        }
        const uint8_t kind = ClassOf(cells[k]);
        if (kind & Digit)
            block.DigitPool.Push(static_cast<uint32_t>(k));
        else if (kind & Cross)
            block.CrossPool.Push(static_cast<uint32_t>(k));
        if (kind & Blank) {
            if (++blanks == PartGap)
                break;
            continue;
        }
        // A word after a blank that follows a name or a bar is text after the body ("| Repeat
        // -1x"), whatever dashes it holds, unless another body may follow it on the line.
        if (blanks > 0 && (part.Named || (ClassOf(cells[k - blanks - 1]) & Bar)) && k + 2 < size
            && IsLetter(cells[k]) && IsLetter(cells[k + 1]) && IsLetter(cells[k + 2])
            && !BodyMayFollow(cells, k))
            break;
        if (blanks > 0 && !((before & kind) & (Dash | Bar)) && strayBlank == size)
            strayBlank = k - blanks;
        blanks = 0;
        before = kind & (Dash | Bar) ? Dash | Bar : 0;
        end = k + 1;
        if (kind & (Dash | Bar)) {
            lastMark = k;
            dashes += kind & Dash ? 1 : 0;
            if (cells[k] == '|')
                block.BarPool.Push(static_cast<uint32_t>(k));
        }
        dots = dots || IsRepeatDots(cells[k]);
    }
    segmentEnd = end;
    if (lastMark == size)
        return false;
    part.End = lastMark + 1;
    if (!(ClassOf(cells[lastMark]) & Bar))
        while (part.End < end && !(ClassOf(cells[part.End]) & Blank))
            ++part.End;
    part.TailStart = part.End;
    while (part.TailStart < end && (ClassOf(cells[part.TailStart]) & Blank))
        ++part.TailStart;
    part.TailEnd = end;
    part.BarCount = static_cast<uint32_t>(block.BarPool.Size() - part.FirstBar);
    part.DigitCount = static_cast<uint32_t>(block.DigitPool.Size() - part.FirstDigit);
    part.CrossCount = static_cast<uint32_t>(block.CrossPool.Size() - part.FirstCross);
    part.Dots = dots || colons != 0;
    // Bars a column apart leave no room for dashes: "e|5|5|7|" is all digits and bars.
    const bool barsAndDigits = part.Named && part.BarCount >= 3
        && part.BarCount + part.DigitCount == part.End - part.ContentStart;
    return part.End - part.Start >= 4 && (dashes >= (part.Named ? 1u : 2u) || barsAndDigits)
        && (part.Named || strayBlank >= part.End);
}

// Reads the bodies of line; false when it holds none.
static bool ReadParts(TBlock& block, TLine& line)
{
    const std::string_view cells = line.Cells;
    const size_t size = cells.size();
    // A column goes into each pool at most once.
    block.BarPool.MakeRoom(size);
    block.DigitPool.MakeRoom(size);
    block.CrossPool.MakeRoom(size);
    size_t i = 0;
    while (i < size && (ClassOf(cells[i]) & Blank))
        ++i;
    while (i < size && line.PartCount < MaxParts) {
        size_t segmentEnd = 0;
        const size_t barsBefore = block.BarPool.Size();
        const size_t digitsBefore = block.DigitPool.Size();
        const size_t crossesBefore = block.CrossPool.Size();
        if (!ReadPart(block, cells, i, line.Parts[line.PartCount], segmentEnd)) {
            block.BarPool.Truncate(barsBefore);
            block.DigitPool.Truncate(digitsBefore);
            block.CrossPool.Truncate(crossesBefore);
            break;
        }
        TPart& part = line.Parts[line.PartCount];
        ++line.PartCount;
        i = segmentEnd;
        while (i < size && (ClassOf(cells[i]) & Blank))
            ++i;
        // A count standing apart between two bodies is the first one's tail.
        if (const size_t countEnd = CountEnd(cells, i);
            countEnd > i && part.TailStart == part.TailEnd) {
            part.TailStart = i;
            part.TailEnd = countEnd;
            i = countEnd;
            while (i < size && (ClassOf(cells[i]) & Blank))
                ++i;
        }
    }
    if (line.PartCount == 0)
        return false;
    // Whatever follows the last body is its tail.
    TPart& last = line.Parts[line.PartCount - 1];
    if (i < size) {
        size_t end = size;
        while (ClassOf(cells[end - 1]) & Blank)
            --end;
        if (last.TailStart == last.TailEnd)
            last.TailStart = i;
        last.TailEnd = end;
    }
    return true;
}

// Adds line, at offset in the text and numbered lineNo, to the block when it is a string line
// (see ReadSmartTablature): its bodies become parts, with their bars, digits and crosses in the
// block's pools. nonAscii tells that the line holds a non-ASCII character. False, and the block
// as it was, when the line holds no body.
static bool AddStringLine(
    TBlock& block, std::string_view line, size_t offset, int64_t lineNo, bool nonAscii)
{
    // Parts are filled as they are found.
    TLine& found = block.Lines.emplace_back();
    found.Cells = line;
    found.ByteOf = nullptr;
    found.Offset = offset;
    found.LineNo = lineNo;
    found.PartCount = 0;
    if (nonAscii) {
        std::string& cells = block.NormalCells.emplace_back();
        std::vector<uint32_t>& byteOf = block.NormalBytes.emplace_back();
        Normalize(line, cells, byteOf);
        found.Cells = cells;
        found.ByteOf = &byteOf;
    }
    const size_t barsBefore = block.BarPool.Size();
    const size_t digitsBefore = block.DigitPool.Size();
    const size_t crossesBefore = block.CrossPool.Size();
    if (!ReadParts(block, found)) {
        block.BarPool.Truncate(barsBefore);
        block.DigitPool.Truncate(digitsBefore);
        block.CrossPool.Truncate(crossesBefore);
        if (found.ByteOf) {
            block.NormalCells.pop_back();
            block.NormalBytes.pop_back();
        }
        block.Lines.pop_back();
        return false;
    }
    return true;
}
