#include "TabRepeats.h"

#include "Errors.h"
#include "Utf8.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr int MaxRepeat = 99;

// The text of a staff's tails, all six lines.
std::vector<std::string_view> TailsOf(std::string_view text, const TSmartStaff& staff)
{
    std::vector<std::string_view> tails;
    for (const TTextRange& range : staff.Tails)
        if (range.Size > 0 && range.Offset >= 0
            && static_cast<uint64_t>(range.Offset + range.Size) <= text.size())
            tails.push_back(
                text.substr(static_cast<size_t>(range.Offset), static_cast<size_t>(range.Size)));
    return tails;
}

// The line right after the one the range lies in, without its line end; empty at the text's end.
std::string_view LineAfter(std::string_view text, const TTextRange& range)
{
    if (range.Offset < 0 || range.Size < 0
        || static_cast<uint64_t>(range.Offset + range.Size) > text.size())
        return {};
    size_t at = text.find_first_of("\r\n", static_cast<size_t>(range.Offset + range.Size));
    if (at == std::string_view::npos)
        return {};
    at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    return text.substr(at, end - at);
}

// The count after a staff's last bar, or alone on the line right below it; below only the last
// of staffs side by side, and not where the next staff starts.
std::optional<int> StaffCount(
    std::string_view text, const std::vector<TSmartStaff>& staffs, size_t index)
{
    const TSmartStaff& staff = staffs[index];
    for (std::string_view tail : TailsOf(text, staff))
        if (const std::optional<int> count = RepeatCount(tail))
            return count;
    constexpr int64_t StaffLines = 6;
    if (index + 1 < staffs.size()
        && (staffs[index + 1].Line == staff.Line
            || staffs[index + 1].Line == staff.Line + StaffLines))
        return std::nullopt;
    return RepeatCount(LineAfter(text, staff.Tails.back()));
}

// The offset where the line holding offset starts.
size_t LineStartOf(std::string_view text, size_t offset)
{
    const size_t end = text.find_last_of("\r\n", offset == 0 ? 0 : offset - 1);
    return end == std::string_view::npos || offset == 0 ? 0 : end + 1;
}

// The lines between a staff and the one before it (all lines before the first), nearest first,
// at most limit of them.
std::vector<std::string_view> LinesAbove(
    std::string_view text, const std::vector<TSmartStaff>& staffs, size_t index, size_t limit)
{
    std::vector<std::string_view> lines;
    const TSmartStaff& staff = staffs[index];
    if (staff.Tails[0].Offset < 0 || static_cast<uint64_t>(staff.Tails[0].Offset) > text.size())
        return lines;
    int64_t lineNo = staff.Line;
    const int64_t stop = index > 0 ? staffs[index - 1].Line + 6 : 1;
    size_t start = LineStartOf(text, static_cast<size_t>(staff.Tails[0].Offset));
    while (lineNo > stop && start > 0 && lines.size() < limit) {
        // Past the line end (CR LF or one character) before start.
        size_t end = start - 1;
        if (end > 0 && text[end] == '\n' && text[end - 1] == '\r')
            --end;
        start = LineStartOf(text, end);
        lines.push_back(text.substr(start, end - start));
        --lineNo;
    }
    return lines;
}

// Whether a line between staffs names a part of the song: a word of four letters or more that is
// no chord ("Verse", "PART B", "Solo"), or a word before a colon.
bool IsHeadingLine(std::string_view line)
{
    if (line.find(':') != std::string_view::npos && line.find('|') == std::string_view::npos)
        return true;
    for (size_t i = 0; i < line.size();) {
        if (!std::isalpha(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        const size_t from = i;
        while (i < line.size() && std::isalpha(static_cast<unsigned char>(line[i])))
            ++i;
        const std::string_view word = line.substr(from, i - from);
        const bool chord = word[0] >= 'A' && word[0] <= 'G'
            && (word.substr(1).starts_with("maj") || word.substr(1).starts_with("min")
                || word.substr(1).starts_with("sus") || word.substr(1).starts_with("dim")
                || word.substr(1).starts_with("aug") || word.substr(1).starts_with("add")
                || word.substr(1).starts_with("bmaj") || word.substr(1).starts_with("#maj"));
        if (word.size() >= 4 && !chord)
            return true;
    }
    return false;
}

// The counts on the line right below a staff that stand under its bars ("x4" under bar 1, "x2"
// under bar 2), as (index in TSmartReading::Bars of the bar line that ends the bar, count); none
// when that line holds a single count (the staff's count) or anything but counts, or when the
// staff's last line does not show its bar lines one for one.
std::vector<std::pair<size_t, int>> BarCounts(
    std::string_view text, const std::vector<TSmartStaff>& staffs, size_t index)
{
    std::vector<std::pair<size_t, int>> counts;
    const TSmartStaff& staff = staffs[index];
    const TTextRange& last = staff.Tails.back();
    if (staff.BarCount < 2 || last.Offset < 0 || static_cast<uint64_t>(last.Offset) > text.size()
        || (index + 1 < staffs.size() && staffs[index + 1].Line == staff.Line))
        return counts;
    const std::string_view below = LineAfter(text, last);
    // The counts below, by the column of their first character.
    std::vector<std::pair<size_t, int>> found;
    for (size_t i = 0; i < below.size();) {
        if (below[i] == ' ' || below[i] == '\t') {
            ++i;
            continue;
        }
        const size_t from = i;
        while (i < below.size() && below[i] != ' ' && below[i] != '\t')
            ++i;
        const std::optional<int> count = RepeatCount(below.substr(from, i - from));
        if (!count)
            return counts;
        found.emplace_back(from, *count);
    }
    if (found.size() < 2)
        return counts;
    // The columns of the bar lines of the staff's last line: runs of bar symbols.
    const size_t lineStart = LineStartOf(text, static_cast<size_t>(last.Offset));
    const std::string_view line
        = text.substr(lineStart, static_cast<size_t>(last.Offset) - lineStart);
    if (std::any_of(line.begin(), line.end(), [](char c) { return c & 0x80; }))
        return counts;
    std::vector<size_t> barColumns;
    for (size_t c = line.find('|'); c < line.size(); c = line.find('|', c + 1))
        if (c == 0 || (line[c - 1] != '|' && line[c - 1] != ':'))
            barColumns.push_back(c);
    if (barColumns.size() != staff.BarCount)
        return counts;
    for (const auto& [column, count] : found) {
        const auto bar = std::lower_bound(barColumns.begin(), barColumns.end(), column);
        if (bar == barColumns.begin() || bar == barColumns.end())
            continue;
        const size_t k = static_cast<size_t>(bar - barColumns.begin());
        if (counts.empty() || counts.back().first < staff.FirstBar + k)
            counts.emplace_back(staff.FirstBar + k, count);
    }
    return counts;
}

// The most lines above a staff searched for its heading.
constexpr size_t HeadingLines = 8;

// Each staff's count, and the column its repeat starts at: the staff's own count (StaffCount),
// else a count alone on the line right above it, else for the last staff of a section whose
// heading states a count ("PART A - Repeat twice") and none of whose staffs has one, the heading's
// count from the section's first column. A section runs from its heading to the next one.
struct TStaffCounts
{
    std::vector<std::optional<int>> Counts;
    std::vector<int64_t> From;
    std::vector<std::pair<size_t, int>> Bars; // BarCounts of every staff, ascending
};
TStaffCounts StaffCounts(std::string_view text, const std::vector<TSmartStaff>& staffs)
{
    TStaffCounts counts;
    counts.Counts.resize(staffs.size());
    counts.From.resize(staffs.size());
    // The open heading's count, first staff and whether a staff of it has its own count.
    int headed = 0;
    size_t headFirst = 0;
    bool headOwn = false;
    const auto closeHeading = [&](size_t last) {
        if (headed > 0 && !headOwn) {
            counts.Counts[last] = headed;
            counts.From[last] = staffs[headFirst].FirstColumn;
        }
        headed = 0;
    };
    for (size_t i = 0; i < staffs.size(); ++i) {
        const std::vector<std::pair<size_t, int>> bars = BarCounts(text, staffs, i);
        counts.Bars.insert(counts.Bars.end(), bars.begin(), bars.end());
        counts.Counts[i] = bars.empty() ? StaffCount(text, staffs, i) : std::nullopt;
        counts.From[i] = staffs[i].FirstColumn;
        if (i == 0 || staffs[i].Line != staffs[i - 1].Line) {
            const std::vector<std::string_view> above = LinesAbove(text, staffs, i, HeadingLines);
            // A count alone right above the staff, unless it is right below the one before.
            if (!counts.Counts[i] && !above.empty()
                && (i == 0 || staffs[i].Line > staffs[i - 1].Line + 7))
                counts.Counts[i] = RepeatCount(above.front());
            for (auto line = above.rbegin(); line != above.rend(); ++line) {
                if (const std::optional<int> count = HeadingCount(*line)) {
                    if (i > 0)
                        closeHeading(i - 1);
                    headed = *count;
                    headFirst = i;
                    headOwn = false;
                } else if (headed > 0 && headFirst != i && IsHeadingLine(*line)) {
                    closeHeading(i - 1);
                }
            }
        }
        headOwn = headOwn || (headed > 0 && counts.Counts[i]);
    }
    if (!staffs.empty())
        closeHeading(staffs.size() - 1);
    return counts;
}

}

namespace {

// The words and numbers of text, in lower case: "[Repeat 3x]" gives "repeat", "3", "x"; a '*'
// before or after a number stands for "x".
std::vector<std::string> CountWords(std::string_view text)
{
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto kind = [](char k) {
            return IsDigit(k) ? 1 : std::isalpha(static_cast<unsigned char>(k)) ? 2 : 0;
        };
        if (kind(c) == 0) {
            if (c == '*')
                words.emplace_back("x");
            ++i;
            continue;
        }
        const size_t from = i;
        while (i < text.size() && kind(text[i]) == kind(c))
            ++i;
        std::string word(text.substr(from, i - from));
        for (char& letter : word)
            letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        words.push_back(std::move(word));
    }
    return words;
}

// The count the words from at on state, all of them: "3 x", "x 3", "3 times", "three times",
// "twice", "3 mal", "bis"; 0 for none.
int CountOfWords(const std::vector<std::string>& words, size_t at)
{
    static const char* const Numbers[]
        = { "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten" };
    const auto number = [](const std::string& word) {
        if (!word.empty() && word.size() <= 2 && std::all_of(word.begin(), word.end(), IsDigit))
            return std::stoi(word);
        const auto named = std::find(std::begin(Numbers), std::end(Numbers), word);
        return named == std::end(Numbers) ? 0 : static_cast<int>(named - std::begin(Numbers)) + 2;
    };
    const size_t left = words.size() - at;
    if (left == 1)
        return words[at] == "twice" || words[at] == "bis" ? 2 : words[at] == "thrice" ? 3 : 0;
    if (left != 2)
        return 0;
    const std::string& first = words[at];
    const std::string& second = words[at + 1];
    if (first == "x")
        return IsDigit(second[0]) ? number(second) : 0;
    if (second == "x" && IsDigit(first[0]))
        return number(first);
    if (second == "times" || second == "mal")
        return number(first);
    return 0;
}

}

std::optional<int> RepeatCount(std::string_view tail)
{
    const std::vector<std::string> words = CountWords(tail);
    if (words.empty())
        return std::nullopt;
    // "Repeat", "play" and the like may lead: "[Repeat 3 Times]", "Play twice", "play 4x".
    const size_t at = words[0] == "repeat" || words[0] == "repeated" || words[0] == "play"
            || words[0] == "played"
        ? 1
        : 0;
    if (at == words.size())
        return std::nullopt;
    const int count = CountOfWords(words, at);
    if (count < 2 || count > MaxRepeat)
        return std::nullopt;
    return count;
}

std::optional<int> HeadingCount(std::string_view line)
{
    // The count ends the line, after a heading's words and a separator: "PART A - Repeat
    // twice", "Intro (play 2x)", "Chorus: 3 times".
    const size_t separator = line.find_last_of("-:([,");
    if (separator == std::string_view::npos)
        return std::nullopt;
    const std::string_view heading = line.substr(0, separator);
    if (std::none_of(heading.begin(), heading.end(),
            [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }))
        return std::nullopt;
    // In words: a bare "2x" beside a heading ("Intro -- 2x") is left to the staffs' own counts.
    const std::vector<std::string> words = CountWords(line.substr(separator + 1));
    if (words.size() <= 2 && std::find(words.begin(), words.end(), "x") != words.end())
        return std::nullopt;
    return RepeatCount(line.substr(separator + 1));
}

namespace {

[[noreturn]] void RefuseWrittenOut()
{
    throw Exception("Writing out the repeats would make the song longer than it can be (at most "
        + GroupedCount(MaxWrittenOutNotes)
        + " notes): read the tab without writing out its repeats");
}

}

TPlayOrder PlayOrder(std::string_view text, const TSmartReading& reading)
{
    TPlayOrder order;
    const std::vector<TSmartStaff>& staffs = reading.StaffList;
    if (staffs.empty())
        return order;
    const auto staffEnd = [&](size_t s) {
        return s + 1 < staffs.size() ? staffs[s + 1].FirstColumn : reading.TotalLength;
    };
    int64_t columns = 0;
    const auto place = [&order, &columns](int64_t from, int64_t to, int turns) {
        if (from >= to)
            return;
        columns += (to - from) * turns;
        if (columns > MaxWrittenOutColumns
            || order.Ranges.size() + static_cast<size_t>(turns) > MaxWrittenOutNotes)
            RefuseWrittenOut();
        for (int turn = 0; turn < turns; ++turn) {
            if (!order.Ranges.empty() && order.Ranges.back().To == from)
                order.Ranges.back().To = to;
            else
                order.Ranges.push_back({ from, to });
        }
    };
    // Columns from first on are read but not yet placed; open says a repeat sign begins them.
    int64_t first = staffs.front().FirstColumn;
    bool open = false;
    const auto endSection = [&](int64_t to, int turns) {
        if (first < to) {
            place(first, to, turns);
            ++order.Sections;
        }
        first = to;
        open = false;
    };
    const TStaffCounts counts = StaffCounts(text, staffs);
    auto barCount = counts.Bars.begin();
    for (size_t i = 0; i < staffs.size(); ++i) {
        const TSmartStaff& staff = staffs[i];
        const int64_t end = staffEnd(i);
        std::optional<int> count = counts.Counts[i];
        for (size_t b = staff.FirstBar; b < staff.FirstBar + staff.BarCount; ++b) {
            const int64_t column = reading.Bars[b];
            const uint8_t signs = reading.BarSigns[b];
            // A count under the bar this bar line ends, outside sections of repeat signs.
            if (barCount != counts.Bars.end() && barCount->first == b) {
                const int turns = barCount++->second;
                const int64_t barStart = reading.Bars[b - 1];
                if (!open && first <= barStart) {
                    place(first, barStart, 1);
                    first = barStart;
                    endSection(column, turns);
                }
            }
            if (signs & RepeatEnd) {
                // A count after the staff goes with the section its last bar ends.
                const bool counted = count && column == end;
                endSection(column, counted ? *count : 2);
                if (counted)
                    count.reset();
            }
            if (signs & RepeatStart) {
                place(first, column, 1);
                first = column;
                open = true;
            }
        }
        if (count) {
            // The section a sign began, or else the staff, as much of it as is still to place.
            if (!open) {
                const int64_t from = std::max(first, counts.From[i]);
                place(first, from, 1);
                first = from;
            }
            endSection(end, *count);
        }
    }
    place(first, reading.TotalLength, 1);
    // The staffs each range reaches into.
    const auto staffAt = [&staffs](int64_t column) {
        return static_cast<int64_t>(
            std::upper_bound(staffs.begin(), staffs.end(), column,
                [](int64_t c, const TSmartStaff& staff) { return c < staff.FirstColumn; })
            - staffs.begin());
    };
    for (const TColumnRange& range : order.Ranges)
        order.Staffs += staffAt(range.To - 1) - staffAt(range.From) + 1;
    return order;
}

TWrittenOut WriteOutRepeats(const std::vector<TReadNote>& notes, const TSmartReading& reading,
    const TPlayOrder& order, int64_t maxNotes)
{
    std::vector<TReadNote> sorted = notes;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const TReadNote& a, const TReadNote& b) { return a.Column < b.Column; });
    const auto firstAt = [&sorted](int64_t column) {
        return std::lower_bound(sorted.begin(), sorted.end(), column,
            [](const TReadNote& n, int64_t c) { return n.Column < c; });
    };
    // Counted before anything is laid out, so that a refusal costs no memory.
    int64_t noteCount = 0;
    int64_t columns = 0;
    for (const TColumnRange& range : order.Ranges) {
        noteCount += firstAt(range.To) - firstAt(range.From);
        columns += range.To - range.From;
        if (noteCount > std::min(maxNotes, MaxWrittenOutNotes) || columns > MaxWrittenOutColumns)
            RefuseWrittenOut();
    }
    // Bar columns ascend, staff after staff.
    const std::vector<int64_t>& bars = reading.Bars;
    TWrittenOut out;
    out.Notes.reserve(static_cast<size_t>(noteCount));
    int64_t at = order.Ranges.empty() ? 0 : order.Ranges.front().From;
    for (const TColumnRange& range : order.Ranges) {
        const int64_t shift = at - range.From;
        for (auto note = firstAt(range.From); note != sorted.end() && note->Column < range.To;
             ++note) {
            out.Notes.push_back(*note);
            out.Notes.back().Column += shift;
        }
        // The bar lines at both of its ends too.
        for (auto bar = std::lower_bound(bars.begin(), bars.end(), range.From);
             bar != bars.end() && *bar <= range.To; ++bar)
            if (out.Bars.empty() || out.Bars.back() != *bar + shift)
                out.Bars.push_back(*bar + shift);
        at += range.To - range.From;
    }
    out.TotalLength = at;
    return out;
}
