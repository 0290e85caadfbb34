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

}

std::optional<int> RepeatCount(std::string_view tail)
{
    // Blanks and brackets around the count say nothing.
    std::string words;
    for (char c : tail)
        if (c != ' ' && c != '\t' && c != '[' && c != ']' && c != '(' && c != ')' && c != '|'
            && c != '-')
            words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (words.starts_with("repeat"))
        words.erase(0, 6);
    if (words.empty())
        return std::nullopt;
    size_t digits = 0;
    std::string number;
    if (words[0] == 'x' || words[0] == '*') {
        number = words.substr(1);
    } else {
        while (digits < words.size() && IsDigit(words[digits]))
            ++digits;
        if (digits == 0 || words.substr(digits) != "x")
            return std::nullopt;
        number = words.substr(0, digits);
    }
    if (number.empty() || number.size() > 2 || !std::all_of(number.begin(), number.end(), IsDigit))
        return std::nullopt;
    const int count = std::stoi(number);
    if (count < 2 || count > MaxRepeat)
        return std::nullopt;
    return count;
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
    for (size_t i = 0; i < staffs.size(); ++i) {
        const TSmartStaff& staff = staffs[i];
        const int64_t end = staffEnd(i);
        std::optional<int> count = StaffCount(text, staffs, i);
        for (size_t b = staff.FirstBar; b < staff.FirstBar + staff.BarCount; ++b) {
            const int64_t column = reading.Bars[b];
            const uint8_t signs = reading.BarSigns[b];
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
                const int64_t from = std::max(first, staff.FirstColumn);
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
