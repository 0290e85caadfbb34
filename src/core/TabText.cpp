#include "TabText.h"

#include "BoardTime.h"
#include "IntText.h"
#include "NoteMarks.h"
#include "Tuning.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr char StringNames[] = "eBGDAE";

// Dashes in a row that every line of a staff keeps: one makes a string line for Smart reading,
// plain reading needs two.
constexpr int64_t MinDashes = 2;

// The last digit of a run of digits when a reader that takes two digits at a time only for
// frets 10 to 24 would read it as a fret of its own; -1 when it ends a two-digit fret.
int OpenLastDigit(const std::string& digits)
{
    size_t i = 0;
    int last = -1;
    while (i < digits.size()) {
        const int first = digits[i] - '0';
        if (i + 1 < digits.size()) {
            const int pair = first * 10 + (digits[i + 1] - '0');
            if (pair >= 10 && pair <= 24) {
                i += 2;
                last = -1;
                continue;
            }
        }
        last = first;
        ++i;
    }
    return last;
}

// True when digit after the open digit would join it into one fret.
bool Joins(int open, char digit)
{
    if (open < 0)
        return false;
    const int pair = open * 10 + (digit - '0');
    return pair >= 10 && pair <= 24;
}

struct TPlacedFret
{
    int64_t Column; // 0-based time column of the first character
    std::string Digits; // the fret with its marks ("h7", "<12>", "7b9~", "x")
    bool PalmMute;
};

// A fret with its marks as tab writes it, and how many characters stand before its fret: one
// letter before ('h', 'p' or 'r'), the brackets, a bend with its target and one sign after ('/'
// or '\' by the next fret's pitch, '~', 't', 'L').
std::string MarkedText(uint16_t fret, TNoteMarks marks, int nextFret, size_t& before)
{
    std::string core = marks.Has(ETechnique::Muted) ? std::string("x") : IntToStr(fret);
    if (marks.Has(ETechnique::Harmonic) && !marks.Has(ETechnique::Muted))
        core = "<" + core + ">";
    if (marks.Has(ETechnique::Ghost))
        core = "(" + core + ")";
    std::string text;
    if (marks.Has(ETechnique::HammerOn))
        text = "h";
    else if (marks.Has(ETechnique::PullOff))
        text = "p";
    else if (marks.Has(ETechnique::Release))
        text = "r";
    // The reader places a fret at its first digit; a muted note at its "x".
    before = text.size() + core.find_first_of("0123456789x");
    text += core;
    if (marks.Bend() > 0)
        text += "b" + IntToStr(fret + marks.Bend());
    if (marks.Has(ETechnique::Slide))
        text += nextFret >= 0 && nextFret < fret ? "\\" : "/";
    else if (marks.Has(ETechnique::Vibrato))
        text += "~";
    else if (marks.Has(ETechnique::Tapped))
        text += "t";
    else if (marks.Has(ETechnique::LetRing))
        text += "L";
    return text;
}

// The open last digit of the digits text ends in, -1 when it ends in another character.
int OpenEnd(const std::string& text)
{
    size_t start = text.size();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    return start == text.size() ? -1 : OpenLastDigit(text.substr(start));
}

// The entries of one string at their columns, in order.
std::vector<TPlacedFret> PlaceString(const TFretList& list)
{
    struct TEntryAt
    {
        int64_t Column;
        int32_t Position;
        uint16_t Fret;
        TNoteMarks Marks;
    };
    std::vector<TEntryAt> entries;
    entries.reserve(static_cast<size_t>(list.Count()));
    for (int n = 0; n < list.Count(); ++n) {
        const TFretList::TEntry& entry = list.At(n);
        // Column c (counted from 1) stands for position 8c; a position goes to the nearest.
        const int64_t nearest = NearestColumn(entry.Position);
        entries.push_back({ nearest - 1, entry.Position, entry.Fret.Fret, entry.Fret.Marks });
    }
    std::sort(entries.begin(), entries.end(),
        [](const TEntryAt& a, const TEntryAt& b) { return a.Position < b.Position; });

    std::vector<TPlacedFret> placed;
    placed.reserve(entries.size());
    int64_t free = 0; // the first column the next fret may use
    int open = -1; // the open last digit of the fret just before free, if it touches free
    int64_t staff = -1; // the staff of the fret just placed
    bool dashes = false; // that staff's line holds two dashes in a row before free
    for (size_t i = 0; i < entries.size(); ++i) {
        const TEntryAt& entry = entries[i];
        size_t before = 0;
        std::string digits = MarkedText(
            entry.Fret, entry.Marks, i + 1 < entries.size() ? entries[i + 1].Fret : -1, before);
        int64_t column = std::max(entry.Column - static_cast<int64_t>(before), free);
        // An 'x' touching a letter or digit is no muted note: a dash keeps them apart.
        const auto alphanumeric
            = [](char c) { return std::isalnum(static_cast<unsigned char>(c)); };
        if (column == free && column % TabStaffColumns != 0 && !placed.empty()
            && ((digits[0] == 'x' && alphanumeric(placed.back().Digits.back()))
                || (placed.back().Digits.back() == 'x' && alphanumeric(digits[0]))
                // A 't' right before a fret taps it.
                || (placed.back().Digits.back() == 't'
                    && std::string_view("hpr").find(digits[0]) == std::string_view::npos)))
            ++column;
        // Digits touch only within a staff: a bar line stands between staffs.
        if (column == free && column % TabStaffColumns != 0 && digits[0] >= '0' && digits[0] <= '9'
            && Joins(open, digits[0]))
            ++column;
        const auto width = static_cast<int64_t>(digits.size());
        const int64_t staffStart = column - column % TabStaffColumns;
        const bool sameStaff = column / TabStaffColumns == staff;
        const bool dashesBefore
            = (sameStaff && dashes) || column - std::max(free, staffStart) >= MinDashes;
        const int64_t end = column % TabStaffColumns + width;
        // Readers know a string line by its dashes: a fret that would leave its line without
        // them goes to the next staff, as one that does not fit there does.
        if (end > TabStaffColumns || (!dashesBefore && end + MinDashes > TabStaffColumns)) {
            column = staffStart + TabStaffColumns;
            staff = column / TabStaffColumns;
            dashes = false;
        } else {
            staff = column / TabStaffColumns;
            dashes = dashesBefore;
        }
        free = column + width;
        open = OpenEnd(digits);
        placed.push_back({ column, std::move(digits), entry.Marks.Has(ETechnique::PalmMute) });
    }
    return placed;
}

}

std::string WriteTabText(const TSongStrings& strings, const TTuning& tuning, uint8_t capo)
{
    std::array<std::string, 6> names;
    for (size_t s = 0; s < names.size(); ++s)
        names[s] = std::string(1, StringNames[s]);
    if (tuning != StandardTuning) {
        size_t width = 1;
        for (uint16_t s = 1; s <= 6; ++s) {
            names[s - 1u] = StringName(tuning, s);
            width = std::max(width, names[s - 1u].size());
        }
        if (names[0] == "E")
            names[0] = "e";
        for (std::string& name : names)
            name.insert(0, width - name.size(), ' ');
    }

    std::vector<std::vector<TPlacedFret>> placed;
    int64_t columns = 1;
    for (const TFretList& list : strings) {
        placed.push_back(PlaceString(list));
        if (!placed.back().empty()) {
            const TPlacedFret& last = placed.back().back();
            columns = std::max(columns, last.Column + static_cast<int64_t>(last.Digits.size()));
        }
    }
    const int64_t staffs = (columns + TabStaffColumns - 1) / TabStaffColumns;

    std::string text = TabHeaderText(tuning, capo);
    const auto lineLength = static_cast<size_t>(TabStaffColumns + 4);
    text.reserve(static_cast<size_t>(staffs) * (6 * lineLength + 1));
    std::vector<size_t> next(strings.size(), 0);
    std::string line;
    std::string palmMutes;
    for (int64_t staff = 0; staff < staffs; ++staff) {
        if (staff > 0)
            text += '\n';
        const int64_t first = staff * TabStaffColumns;
        // A row above the staff marks its palm-muted frets: "PM" and dots, no "--" that plain
        // reading would take for a string line.
        const size_t bodyStart = names[0].size() + 1;
        palmMutes.assign(bodyStart + TabStaffColumns + 2, ' ');
        // The columns where other frets are read, which no "PM" may cover.
        std::vector<bool> taken(palmMutes.size(), false);
        bool anyPalmMute = false;
        for (size_t s = 0; s < strings.size(); ++s)
            for (size_t n = next[s];
                 n < placed[s].size() && placed[s][n].Column < first + TabStaffColumns; ++n) {
                const TPlacedFret& fret = placed[s][n];
                const auto at = static_cast<size_t>(fret.Column - first) + bodyStart;
                if (!fret.PalmMute) {
                    taken[at + fret.Digits.find_first_of("0123456789x")] = true;
                    continue;
                }
                for (size_t c = at; c < at + fret.Digits.size() && c < palmMutes.size(); ++c)
                    palmMutes[c] = '.';
                anyPalmMute = true;
            }
        if (anyPalmMute) {
            for (size_t c = 0; c + 1 < palmMutes.size(); ++c) {
                if (palmMutes[c] != '.' || (c > 0 && palmMutes[c - 1] != ' '))
                    continue;
                // "PM" takes two columns: a run of one moves it left when the right one is read.
                const size_t at = palmMutes[c + 1] == ' ' && taken[c + 1] && c > bodyStart
                        && palmMutes[c - 1] == ' ' && !taken[c - 1]
                    ? c - 1
                    : c;
                palmMutes[at] = 'P';
                palmMutes[at + 1] = 'M';
            }
            palmMutes.erase(palmMutes.find_last_not_of(' ') + 1);
            text += palmMutes + "\n";
        }
        for (size_t s = 0; s < strings.size(); ++s) {
            line.assign(names[s]);
            line += '|';
            line.append(TabStaffColumns, '-');
            line += "|\n";
            const std::vector<TPlacedFret>& frets = placed[s];
            for (; next[s] < frets.size() && frets[next[s]].Column < first + TabStaffColumns;
                 ++next[s]) {
                const TPlacedFret& fret = frets[next[s]];
                line.replace(static_cast<size_t>(fret.Column - first) + names[s].size() + 1,
                    fret.Digits.size(), fret.Digits);
            }
            text += line;
        }
    }
    return text;
}
