#include "TabRepeats.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr int MaxRepeat = 99;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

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

TPlayOrder PlayOrder(std::string_view text, const TSmartReading& reading)
{
    TPlayOrder order;
    const std::vector<TSmartStaff>& staffs = reading.StaffList;
    // Staffs from first on are read but not yet placed; open says a repeat sign begins them.
    size_t first = 0;
    bool open = false;
    const auto place = [&](size_t from, size_t to, int turns) {
        for (int turn = 0; turn < turns; ++turn)
            for (size_t s = from; s < to; ++s)
                order.Staffs.push_back(s);
    };
    for (size_t i = 0; i < staffs.size(); ++i) {
        if (staffs[i].RepeatStart) {
            place(first, i, 1);
            first = i;
            open = true;
        }
        const std::optional<int> count = StaffCount(text, staffs, i);
        if (staffs[i].RepeatEnd || (count && open)) {
            // The section, from its sign or from where the last one ended.
            place(first, i + 1, count.value_or(2));
        } else if (count) {
            place(first, i, 1);
            place(i, i + 1, *count);
        } else {
            continue;
        }
        ++order.Sections;
        first = i + 1;
        open = false;
    }
    place(first, staffs.size(), 1);
    return order;
}

TWrittenOut WriteOutRepeats(
    const std::vector<TReadNote>& notes, const TSmartReading& reading, const TPlayOrder& order)
{
    const std::vector<TSmartStaff>& staffs = reading.StaffList;
    const auto staffEnd = [&](size_t s) {
        return s + 1 < staffs.size() ? staffs[s + 1].FirstColumn : reading.TotalLength;
    };
    // The notes of each staff, in the order read.
    std::vector<std::vector<TReadNote>> byStaff(staffs.size());
    for (const TReadNote& note : notes) {
        const auto after = std::upper_bound(staffs.begin(), staffs.end(), note.Column,
            [](int64_t column, const TSmartStaff& staff) { return column < staff.FirstColumn; });
        if (after != staffs.begin())
            byStaff[static_cast<size_t>(after - staffs.begin() - 1)].push_back(note);
    }
    TWrittenOut out;
    int64_t at = staffs.empty() ? 0 : staffs.front().FirstColumn;
    for (size_t s : order.Staffs) {
        const int64_t shift = at - staffs[s].FirstColumn;
        for (TReadNote note : byStaff[s]) {
            note.Column += shift;
            out.Notes.push_back(note);
        }
        const TSmartStaff& staff = staffs[s];
        for (size_t b = staff.FirstBar; b < staff.FirstBar + staff.BarCount; ++b)
            out.Bars.push_back(reading.Bars[b] + shift);
        at += staffEnd(s) - staffs[s].FirstColumn;
    }
    out.TotalLength = at;
    return out;
}
