/*
 * Turns a smart reading into rhythm. RhythmStaffs gathers the following for each staff: the text
 * columns of its body, its bar lines (text columns that take no time), the note starts found from
 * the reported frets, and the non-blank rows next to it. ColumnTimes hands these to EstimateRhythm
 * together with the header text, then maps every time column to a board position. Both rely on
 * TextColumns, which links each time column of a staff to the first text column that takes time
 * with its number, and on CellColumns, indexed from each staff's FirstCell. Staffs are laid end to
 * end, so each one's positions start where the previous one's length ends.
 */
#include "ReadingRhythm.h"

#include "BoardTime.h"
#include "TextLines.h"
#include "Utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>

namespace {

// A line's characters one per code point, as the reader counts columns: a non-ASCII one as
// '\x80'.
std::string CodePoints(std::string_view line)
{
    // Reserving the byte count is enough, as a line has at most as many code points as bytes;
    // indexing the result by a text column gives that column's character, which RhythmStaffs reads
    // to find brackets beside a fret.
    std::string characters;
    characters.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        if (static_cast<unsigned char>(line[i]) < 0x80) {
            characters.push_back(line[i++]);
            continue;
        }
        // Advancing by at least one byte keeps the loop going even if NextCharacter reports a
        // length of 0.
        i += std::max<size_t>(NextCharacter(line.substr(i)).first, 1);
        characters.push_back('\x80');
    }
    return characters;
}

// The time columns a staff spans: from its first to the next staff's first.
int64_t StaffColumns(const TSmartReading& reading, size_t staffNo)
{
    // The last staff runs to TotalLength, the column after the song's last time column. Example:
    // staffs starting at columns 1 and 41 with TotalLength 73 span 40 and 32 columns.
    const int64_t next = staffNo + 1 < reading.StaffList.size()
        ? reading.StaffList[staffNo + 1].FirstColumn
        : reading.TotalLength;
    return next - reading.StaffList[staffNo].FirstColumn;
}

// The text column of each time column of a staff: the first that takes time with its number.
std::vector<int64_t> TextColumns(const TSmartReading& reading, size_t staffNo)
{
    const TSmartStaff& staff = reading.StaffList[staffNo];
    const int64_t count = StaffColumns(reading, staffNo);
    // Slots start at -1, which callers read as a time column with no text column of its own; a
    // negative span yields an empty vector rather than a huge size.
    std::vector<int64_t> text(static_cast<size_t>(std::max<int64_t>(count, 0)), -1);
    const auto cells = static_cast<size_t>(staff.TextEnd - staff.TextBegin);
    const int32_t* cell = reading.CellColumns.data() + staff.FirstCell;
    for (size_t i = 0; i < cells; ++i) {
        // A cell takes no time when the next cell has the same time column; the last cell takes
        // time only when its column lies inside the staff. Example: cells {0, 0, 1} at text
        // columns 10 to 12 give time column 0 text column 11 and time column 1 text column 12,
        // while 10 takes no time.
        const bool takesTime = i + 1 < cells ? cell[i + 1] != cell[i] : cell[i] < count;
        // Only the first text column found for a time column is kept, and cells outside the
        // staff's span are ignored.
        if (takesTime && cell[i] >= 0 && cell[i] < count && text[static_cast<size_t>(cell[i])] < 0)
            text[static_cast<size_t>(cell[i])] = staff.TextBegin + static_cast<int64_t>(i);
    }
    return text;
}

}

std::vector<TRhythmStaff> RhythmStaffs(
    std::string_view text, const TSmartReading& reading, const std::vector<TReadFret>& frets)
{
    std::vector<std::string_view> lines;
    ForEachLine(text, [&lines](std::string_view line) { lines.push_back(line); });
    // Marking every staff's six string lines keeps one staff's strings from being taken as a
    // rhythm row of a neighbouring staff.
    std::vector<bool> staffLine(lines.size(), false);
    for (const TSmartStaff& staff : reading.StaffList)
        for (size_t s = 0; s < 6; ++s)
            if (static_cast<size_t>(staff.Line) - 1 + s < lines.size())
                staffLine[static_cast<size_t>(staff.Line) - 1 + s] = true;
    // Frets come staff by staff; each staff's are those from its first time column on.
    std::vector<std::vector<const TReadFret*>> staffFrets(reading.StaffList.size());
    for (const TReadFret& fret : frets) {
        // upper_bound finds the first staff starting after the fret's column, so the staff before
        // it holds the fret; this needs StaffList ascending by FirstColumn. A fret before the
        // first staff's first column belongs to no staff and is dropped.
        const auto after = std::upper_bound(reading.StaffList.begin(), reading.StaffList.end(),
            fret.Column,
            [](int64_t column, const TSmartStaff& staff) { return column < staff.FirstColumn; });
        if (after != reading.StaffList.begin())
            staffFrets[static_cast<size_t>(after - reading.StaffList.begin() - 1)].push_back(&fret);
    }
    std::vector<TRhythmStaff> staffs(reading.StaffList.size());
    for (size_t i = 0; i < staffs.size(); ++i) {
        const TSmartStaff& staff = reading.StaffList[i];
        TRhythmStaff& rhythm = staffs[i];
        rhythm.Begin = staff.TextBegin;
        rhythm.End = staff.TextEnd;
        const int32_t* cell = reading.CellColumns.data() + staff.FirstCell;
        const auto cells = static_cast<size_t>(staff.TextEnd - staff.TextBegin);
        const int64_t count = StaffColumns(reading, i);
        // Every text column that takes no time is a bar line here, kept left to right; ColumnTimes
        // pairs Bars[b] with the rhythm's b-th bar time.
        for (size_t c = 0; c < cells; ++c) {
            const bool takesTime = c + 1 < cells ? cell[c + 1] != cell[c] : cell[c] < count;
            if (!takesTime)
                rhythm.Bars.push_back(staff.TextBegin + static_cast<int64_t>(c));
        }
        const auto first = static_cast<size_t>(staff.Line - 1);
        std::array<std::string, 6> strings;
        // Strings hold one character per code point so text columns index them directly; lines
        // past the end of the text stay empty.
        for (size_t s = 0; s < 6 && first + s < lines.size(); ++s)
            strings[s] = CodePoints(lines[first + s]);
        const std::vector<int64_t> textOf = TextColumns(reading, i);
        std::vector<std::pair<int64_t, int64_t>> starts; // text column, width
        for (const TReadFret* fret : staffFrets[i]) {
            // k is the fret's time column within the staff; a fret whose time column has no text
            // column of its own gives no note start.
            const auto k = static_cast<size_t>(fret->Column - staff.FirstColumn);
            if (k >= textOf.size() || textOf[k] < 0)
                continue;
            const std::string& line = strings[fret->StringNo - 1u];
            int64_t start = textOf[k];
            int64_t width = fret->Fret >= 10 ? 2 : 1;
            const auto at = [&line](int64_t column) {
                return column >= 0 && static_cast<size_t>(column) < line.size()
                    ? line[static_cast<size_t>(column)]
                    : '\0';
            };
            const char before = at(start - 1);
            // A bracketed fret starts at the opening bracket, and its width takes in the closing
            // one when it follows the digits. Example: "(12)" with the 1 at text column 20 gives
            // start 19 and width 2 + 2 = 4; "(7" with the 7 at 20 gives start 19 and width 2.
            if (before == '(' || before == '<' || before == '[') {
                --start;
                width += at(start + width + 1) == ')' || at(start + width + 1) == '>'
                        || at(start + width + 1) == ']'
                    ? 2
                    : 1;
            }
            starts.emplace_back(start, width);
        }
        std::sort(starts.begin(), starts.end());
        // Notes a column apart start together: the widest of them counts.
        for (const auto& [start, width] : starts) {
            if (!rhythm.Starts.empty() && rhythm.Starts.back().Column == start) {
                rhythm.Starts.back().Width = std::max(rhythm.Starts.back().Width, width);
                continue;
            }
            // A start that begins inside the previous start's width is taken as part of that note
            // and dropped: starts (30, 2) and (31, 1) leave only (30, 2). Starts thus stays
            // ascending by column, which ColumnTimes' binary search relies on.
            if (!rhythm.Starts.empty()
                && rhythm.Starts.back().Column + rhythm.Starts.back().Width > start)
                continue;
            rhythm.Starts.push_back({ start, width });
        }
        const auto isRow = [&](size_t line) {
            return line < lines.size() && !staffLine[line]
                && lines[line].find_first_not_of(" \t") != std::string_view::npos;
        };
        // Rows above are taken nearest first, at most two; rows below begin right after the sixth
        // string line, at most three. Each side stops at the first blank line, staff line or end
        // of text, so Rows lists the upper rows going up, then the lower rows going down.
        for (size_t k = 1; k <= 2 && first >= k && isRow(first - k); ++k)
            rhythm.Rows.emplace_back(lines[first - k]);
        for (size_t k = 0; k < 3 && isRow(first + 6 + k); ++k)
            rhythm.Rows.emplace_back(lines[first + 6 + k]);
    }
    return staffs;
}

TColumnTimes ColumnTimes(
    std::string_view text, const TSmartReading& reading, const std::vector<TReadFret>& frets)
{
    TColumnTimes times;
    // One position per time column 0 to TotalLength, each first set to its plain column position,
    // so a text with no staff keeps column timing.
    times.Positions.resize(static_cast<size_t>(std::max<int64_t>(reading.TotalLength, 0)) + 1);
    for (size_t c = 0; c < times.Positions.size(); ++c)
        times.Positions[c] = ColumnPosition(static_cast<int64_t>(c));
    if (reading.StaffList.empty())
        return times;
    const std::vector<TRhythmStaff> staffs = RhythmStaffs(text, reading, frets);
    // The header: the text before the first staff's first line.
    size_t headerEnd = 0;
    int64_t lineNo = 0;
    ForEachLine(text, [&](std::string_view line) {
        // headerEnd becomes the byte offset where the first staff's first line begins; if the text
        // has fewer lines, it stays 0 and the header is empty.
        if (++lineNo == reading.StaffList.front().Line)
            headerEnd = static_cast<size_t>(line.data() - text.data());
    });
    times.Rhythm = EstimateRhythm(text.substr(0, headerEnd), staffs);
    // offset is where the current staff's time 0 lies on the board; that staff's times, from 0 to
    // its Length, are added to it.
    int64_t offset = ColumnPosition(1);
    for (size_t i = 0; i < staffs.size(); ++i) {
        const TSmartStaff& staff = reading.StaffList[i];
        const TRhythmStaff& rhythm = staffs[i];
        const TStaffTimes& staffTimes = times.Rhythm.Staffs[i];
        // The text columns whose times are known, ascending: the body's ends, bar lines, starts.
        std::vector<std::pair<int64_t, int64_t>> known;
        // The body's first text column is time 0. stable_sort keeps insertion order for equal
        // columns (this point, then bars, then starts), so timeAt reads the earliest one's time
        // there.
        known.emplace_back(rhythm.Begin, 0);
        for (size_t b = 0; b < rhythm.Bars.size(); ++b)
            known.emplace_back(rhythm.Bars[b], staffTimes.Bars[b]);
        for (size_t n = 0; n < rhythm.Starts.size(); ++n)
            known.emplace_back(rhythm.Starts[n].Column, staffTimes.Starts[n]);
        std::stable_sort(known.begin(), known.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
        // The end point sits at least one column past the last known point, so interpolation never
        // divides by zero, and columns at or past it take the staff's whole Length.
        known.emplace_back(std::max(rhythm.End, known.back().first + 1), staffTimes.Length);
        // A column between two known points takes a time in proportion, rounded to a whole pixel.
        // Example: points (10, 0) and (14, 32) give column 12 a time of 16. A column at or before
        // the first point takes that point's time.
        const auto timeAt = [&known](int64_t column) -> int64_t {
            const auto after = std::lower_bound(known.begin(), known.end(), column,
                [](const auto& point, int64_t c) { return point.first < c; });
            if (after == known.end())
                return known.back().second;
            if (after->first == column || after == known.begin())
                return after->second;
            const auto before = std::prev(after);
            const double share = static_cast<double>(column - before->first)
                / static_cast<double>(after->first - before->first);
            return before->second
                + static_cast<int64_t>(
                    std::llround(static_cast<double>(after->second - before->second) * share));
        };
        const std::vector<int64_t> textOf = TextColumns(reading, i);
        for (size_t k = 0; k < textOf.size(); ++k) {
            const int64_t time
                = textOf[k] < 0 ? static_cast<int64_t>(k) * PixelsPerColumn : timeAt(textOf[k]);
            times.Positions[static_cast<size_t>(staff.FirstColumn) + k] = offset + time;
        }
        // The column after a bar line, unless a note starts there, is where the bar starts.
        const int32_t* cell = reading.CellColumns.data() + staff.FirstCell;
        for (size_t b = 0; b < rhythm.Bars.size(); ++b) {
            // A bar line takes no time, so its cell holds the time column of the text column after
            // it, the first column of the next bar.
            const auto k = static_cast<size_t>(cell[rhythm.Bars[b] - staff.TextBegin]);
            // A note start in that column keeps its interpolated time; only an empty bar start
            // moves to the bar's own time.
            const bool start = k < textOf.size()
                && std::binary_search(rhythm.Starts.begin(), rhythm.Starts.end(),
                    TRhythmStart { textOf[k], 0 },
                    [](const TRhythmStart& x, const TRhythmStart& y) {
                        return x.Column < y.Column;
                    });
            if (k < textOf.size() && !start)
                times.Positions[static_cast<size_t>(staff.FirstColumn) + k]
                    = offset + staffTimes.Bars[b];
        }
        // The next staff begins where this one's estimated length ends, whatever its column count.
        offset += staffTimes.Length;
    }
    // The column after the last holds the song's total end.
    times.Positions.back() = offset;
    // A column's time never runs back before the one before it.
    for (size_t c = 1; c < times.Positions.size(); ++c)
        times.Positions[c] = std::max(times.Positions[c], times.Positions[c - 1]);
    return times;
}
