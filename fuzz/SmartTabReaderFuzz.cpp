#include "Errors.h"
#include "SmartTabReader.h"
#include "SongSource.h"
#include "TabMarks.h"
#include "TabRepeats.h"
#include "Utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// The text's lines, without their ends.
std::vector<std::string_view> LinesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    return lines;
}

// The column where an ASCII line's body starts: after blanks, a string name (A..H, a..h, then
// '#' or 'b') and the blanks after it.
size_t BodyStart(std::string_view line)
{
    size_t i = 0;
    size_t column = 0;
    const auto blanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
            ++column;
        }
    };
    blanks();
    const char letter = static_cast<char>(i < line.size() ? line[i] | 0x20 : 0);
    if (letter >= 'a' && letter <= 'h') {
        size_t end = i + 1;
        if (end < line.size() && (line[end] == '#' || line[end] == 'b'))
            ++end;
        const char next = end < line.size() ? line[end] : ' ';
        if (std::string_view(" \t|:-=~)+[").find(next) != std::string_view::npos) {
            column += end - i;
            i = end;
            blanks();
        }
    }
    return column;
}

// Repeats written out: the play order's ranges lie inside the song, and the written-out song is
// their notes and lengths, one range after another.
void CheckWrittenOut(
    std::string_view text, const TSmartReading& reading, const std::vector<TReadNote>& notes)
{
    const TPlayOrder order = PlayOrder(text, reading);
    // A bound of a few hundred notes, so that inputs this size reach it.
    constexpr int64_t maxNotes = 300;
    std::optional<TWrittenOut> out;
    try {
        out = WriteOutRepeats(notes, reading, order, maxNotes);
    } catch (const Exception&) { }
    int64_t length = 0;
    size_t played = 0;
    for (const TColumnRange& range : order.Ranges) {
        if (range.From < 1 || range.From >= range.To || range.To > reading.TotalLength)
            std::abort();
        length += range.To - range.From;
        played += static_cast<size_t>(
            std::count_if(notes.begin(), notes.end(), [&range](const TReadNote& note) {
                return note.Column >= range.From && note.Column < range.To;
            }));
    }
    // Refused exactly when the written-out song would pass the bound.
    if (out.has_value() != (played <= static_cast<size_t>(maxNotes)))
        std::abort();
    if (!out)
        return;
    const int64_t start = order.Ranges.empty() ? 0 : order.Ranges.front().From;
    if (out->TotalLength != start + length || out->Notes.size() != played
        || !std::is_sorted(out->Bars.begin(), out->Bars.end())
        || (order.Sections == 0 && order.Ranges.size() > 1))
        std::abort();
}

}

// Any text: the smart reader neither crashes nor reports a string outside 1..6, a fret outside
// 0..24, a column outside the song or two frets at one (column, string) place; every staff it
// reads stands on six lines of the text whose bodies start in the same column; its counts agree
// with what it reported; writing out its repeats keeps every range's notes; the bytes read as a
// file are UTF-8 text or refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unordered_set<uint64_t> taken;
    std::vector<TReadFret> read;
    int64_t frets = 0;
    int64_t lastColumn = 0;
    const TSmartReading reading
        = ReadSmartTablature(text, [&](int64_t column, uint16_t stringNo, uint16_t fret) {
              if (stringNo < 1 || stringNo > 6 || fret > 24 || column < 1
                  || static_cast<uint64_t>(column) > size)
                  std::abort();
              if (!taken.insert(static_cast<uint64_t>(column) * 8 + stringNo).second)
                  std::abort();
              ++frets;
              read.push_back({ column, stringNo, fret });
              lastColumn = std::max(lastColumn, column);
          });
    if (reading.Frets != frets || (frets > 0 && reading.TotalLength <= lastColumn)
        || reading.Staffs * 6 > static_cast<int64_t>(size) || reading.TotalLength < 0
        || static_cast<int64_t>(reading.Marks.size()) != frets
        || static_cast<int64_t>(reading.StaffList.size()) != reading.Staffs
        || reading.BarSigns.size() != reading.Bars.size()
        || !std::is_sorted(reading.Bars.begin(), reading.Bars.end())
        || std::any_of(reading.BarSigns.begin(), reading.BarSigns.end(),
            [](uint8_t signs) { return (signs & ~(RepeatStart | RepeatEnd)) != 0; }))
        std::abort();
    CheckWrittenOut(text, reading, ReadNotes(read, reading));
    // As a file's bytes: UTF-8 is taken as it is, other text read as Windows-1252 into UTF-8, and
    // only bytes holding a NUL or, not being UTF-8, a control character refused.
    try {
        bool windows1252 = false;
        const std::string decoded = TabTextOf(std::string(text), "fuzz", &windows1252);
        if (!IsUtf8(decoded) || windows1252 == IsUtf8(text) || (!windows1252 && decoded != text))
            std::abort();
    } catch (const Exception&) {
        if (text.find('\0') == std::string_view::npos && IsUtf8(text))
            std::abort();
    }
    for (const TSkippedBlock& block : reading.Skipped)
        if (block.Line < 1 || block.Lines < 1 || block.Reason.empty())
            std::abort();

    const std::vector<std::string_view> lines = LinesOf(text);
    int64_t previousLine = 0;
    for (const TSmartStaff& staff : reading.StaffList) {
        if (staff.Line < 1 || static_cast<size_t>(staff.Line) + 5 > lines.size()
            || staff.FirstBar + staff.BarCount > reading.Bars.size())
            std::abort();
        // The first staff on its lines: no string of it taken from another line.
        const auto first = lines.begin() + staff.Line - 1;
        const bool ascii = std::all_of(first, first + 6, [](std::string_view line) {
            return std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; });
        });
        if (staff.Line != previousLine && ascii) {
            const size_t start = BodyStart(lines[static_cast<size_t>(staff.Line) - 1]);
            for (size_t s = 1; s < 6; ++s)
                if (BodyStart(lines[static_cast<size_t>(staff.Line) - 1 + s]) != start)
                    std::abort();
        }
        previousLine = staff.Line;
        for (const TTextRange& tail : staff.Tails)
            if (tail.Offset < 0 || tail.Size < 0
                || static_cast<uint64_t>(tail.Offset + tail.Size) > size)
                std::abort();
    }
    return 0;
}
