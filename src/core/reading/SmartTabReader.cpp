#include "SmartTabReader.h"

#include "MarkingRows.h"
#include "SmartCells.h"
#include "SmartTables.h"
#include "StaffAlignment.h"
#include "StaffBars.h"
#include "StaffFrets.h"
#include "StringLines.h"
#include "TextLines.h"

#include <algorithm>

// The reader runs in stages over each block of string lines: StringLines finds the lines' bodies
// with their bar, digit and cross columns (SmartTables), StaffAlignment chooses the staffs,
// StaffBars numbers their time columns and bar lines, MarkingRows reads the rows above them and
// StaffFrets their frets and marks.

namespace {

// How many bytes of text the reader first makes room for a staff and for a fret for.
constexpr size_t BytesPerStaff = 256;
constexpr size_t BytesPerFret = 16;

class TSmartReader
{
public:
    explicit TSmartReader(std::string_view text, TFretSink onFret)
        : Text(text)
        , OnFret(onFret)
        , NonAsciiAt(FindNonAscii(text, 0))
    {
        // Room made up front spares most texts the moves of growing lists (a staff is some
        // hundreds of bytes); room never written costs no memory.
        Reading.StaffList.reserve(text.size() / BytesPerStaff);
        Reading.Marks.reserve(text.size() / BytesPerFret);
        Reading.CellColumns.reserve(text.size() / StringsPerStaff);
    }

    void Read()
    {
        ForEachLine(Text, [this](std::string_view line) {
            ++LineNo;
            if (IsMarkingRow(line) || !AddStringLine(line)) {
                EndBlock();
                Above = { Above[1], line };
                AboveNo = { AboveNo[1], LineNo };
                return;
            }
            if (Block.Lines.size() == 1) {
                BlockAbove = Above;
                BlockAboveNo = AboveNo;
            }
        });
        EndBlock();
        Reading.Marks.resize(MarksUsed);
        Reading.Frets = static_cast<int64_t>(MarksUsed); // one for each fret
        if (Reading.Staffs > 0)
            Reading.TotalLength = NextColumn;
    }

    TSmartReading Reading;

private:
    // Whether line, which follows the lines asked about before, holds a non-ASCII character; the
    // text is searched for them once, front to back.
    bool HoldsNonAscii(std::string_view line)
    {
        const auto from = static_cast<size_t>(line.data() - Text.data());
        if (NonAsciiAt < from)
            NonAsciiAt = FindNonAscii(Text, from);
        return NonAsciiAt < from + line.size();
    }

    // Adds line to the block when it is a string line.
    bool AddStringLine(std::string_view line)
    {
        const bool nonAscii = HoldsNonAscii(line);
        // A body holds dashes, which in a line of ASCII characters are ASCII dashes, or else
        // bars a column apart.
        if (!nonAscii && !HoldsAsciiDash(line) && line.find('|') == std::string_view::npos)
            return false;
        return ::AddStringLine(
            Block, line, static_cast<size_t>(line.data() - Text.data()), LineNo, nonAscii);
    }

    // Reads the block's aligned runs of six lines as staffs, in the one way that makes the most
    // staffs and, of those, the most regular ones.
    void EndBlock()
    {
        const size_t count = Block.Lines.size();
        if (count > 0) {
            ChooseStaffs(Block, Best);
            if (Best[0].Ways > 1) {
                SkipAmbiguous(Block, Reading.Skipped);
            } else {
                size_t leftOut = 0;
                for (size_t i = 0; i < count;) {
                    if (Best[i].TakeStaff) {
                        SkipLeftOut(Block, i - leftOut, leftOut, Reading.Skipped);
                        leftOut = 0;
                        ReadStaffs(&Block.Lines[i]);
                        i += StringsPerStaff;
                    } else {
                        ++leftOut;
                        ++i;
                    }
                }
                SkipLeftOut(Block, count - leftOut, leftOut, Reading.Skipped);
            }
        }
        Block.Clear();
    }

    // Reads the staff of six lines and the staffs beside it on the same lines.
    void ReadStaffs(const TLine* lines)
    {
        // Bodies to the right on some of the lines only are read as their tails.
        size_t parts = MaxParts;
        for (size_t s = 0; s < StringsPerStaff; ++s)
            parts = std::min(parts, lines[s].PartCount);
        ReadStaff(lines, 0, parts == 1);
        for (size_t partNo = 1; partNo < parts; ++partNo) {
            if (PartsAligned(Block.BarPool, lines, partNo))
                ReadStaff(lines, partNo, partNo + 1 == parts);
            else
                Reading.Skipped.push_back({ lines[0].LineNo, static_cast<int64_t>(StringsPerStaff),
                    "6 lines right of a staff, not aligned" });
        }
    }

    TTextRange BytesOf(const TLine& line, size_t start, size_t end) const
    {
        const auto byte = [&line](size_t column) {
            return line.ByteOf ? static_cast<size_t>((*line.ByteOf)[column]) : column;
        };
        const size_t from = byte(start);
        return { static_cast<int64_t>(line.Offset + from), static_cast<int64_t>(byte(end) - from) };
    }

    // Reads the parts partNo of six lines as a staff; the last staff on the lines has as its
    // tails all that follows it.
    void ReadStaff(const TLine* lines, size_t partNo, bool last)
    {
        TSmartStaff& staff = Reading.StaffList.emplace_back();
        staff.Line = lines[0].LineNo;
        staff.FirstColumn = NextColumn;
        staff.FirstBar = Reading.Bars.size();
        size_t start = SIZE_MAX;
        size_t end = 0;
        bool dots = false;
        for (size_t s = 0; s < StringsPerStaff; ++s) {
            const TLine& line = lines[s];
            const TPart& part = line.Parts[partNo];
            start = std::min(start, part.ContentStart);
            end = std::max(end, part.End);
            staff.Names[s] = part.Name;
            dots = dots || part.Dots;
            const TPart& lastPart = line.Parts[last ? line.PartCount - 1 : partNo];
            const size_t tailStart = part.TailStart < part.TailEnd || &part == &lastPart
                ? part.TailStart
                : line.Parts[partNo + 1].Start;
            staff.Tails[s] = BytesOf(line, tailStart, std::max(tailStart, lastPart.TailEnd));
        }
        NextColumn = NumberColumns(lines, partNo, start, end, dots, NextColumn, staff.FirstBar,
            Columns, Reading.Bars, Reading.BarSigns);
        staff.BarCount = Reading.Bars.size() - staff.FirstBar;
        // What the rhythm is read from, kept in the columns' own terms: a staff's lines are some
        // thousands of characters at most.
        staff.TextBegin = static_cast<int64_t>(start);
        staff.TextEnd = static_cast<int64_t>(end);
        staff.FirstCell = Reading.CellColumns.size();
        for (size_t c = 0; c < end - start; ++c)
            Reading.CellColumns.push_back(static_cast<int32_t>(Columns[c] - staff.FirstColumn));
        RowSpans.clear();
        if (lines == Block.Lines.data())
            RowSpans = SpansAbove(BlockAbove, BlockAboveNo, Block.Lines.front().LineNo);
        for (const TRowSpan& span : RowSpans) {
            const size_t first = std::max(span.Start, start);
            const size_t stop = std::min(span.End, end);
            if (first >= stop)
                continue;
            const TColumnSpan columns { Columns[first - start], Columns[stop - 1 - start] };
            (span.PalmMute ? staff.PalmMutes : staff.Harmonics).push_back(columns);
        }
        const TStaffCells cells { Columns, RowSpans, start };
        for (size_t s = 0; s < StringsPerStaff; ++s) {
            const TPart& part = lines[s].Parts[partNo];
            const auto stringNo = static_cast<uint16_t>(s + 1);
            MarksUsed = ReadFrets(
                lines[s], part, stringNo, cells, Block.DigitPool, OnFret, Reading.Marks, MarksUsed);
            if (part.CrossCount > 0)
                ReadMuted(lines[s], part, stringNo, cells, Block.CrossPool, Reading.Muted);
        }
        ++Reading.Staffs;
    }

    std::string_view Text;
    TFretSink OnFret;
    // The first non-ASCII character from the line last asked about on, as an offset in the text.
    size_t NonAsciiAt;
    int64_t LineNo = 0;
    int64_t NextColumn = 1;
    TBlock Block;
    // Reading.Marks holds room for more marks than it holds; these first are written.
    size_t MarksUsed = 0;
    std::vector<int64_t> Columns;
    // The last two lines that were no string lines, with their numbers, and those before the block.
    std::array<std::string_view, 2> Above {};
    std::array<int64_t, 2> AboveNo {};
    std::array<std::string_view, 2> BlockAbove {};
    std::array<int64_t, 2> BlockAboveNo {};
    std::vector<TRowSpan> RowSpans; // of the staff being read
    std::vector<TBestStaffs> Best;
};

}

TSmartReading ReadSmartTablature(std::string_view text, TFretSink onFret)
{
    TSmartReader reader(text, onFret);
    reader.Read();
    return std::move(reader.Reading);
}
