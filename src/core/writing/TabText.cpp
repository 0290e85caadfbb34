#include "TabText.h"

#include "BoardTime.h"
#include "Errors.h"
#include "IntText.h"
#include "NoteMarks.h"
#include "Tuning.h"
#include "Utf8.h"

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

// Where the text's staffs and bar lines stand, in 0-based time columns; a bar line stands right
// before its column. Without bar lines every staff has TabStaffColumns columns and a bar at each
// edge. With them, a staff holds whole bars up to about TabStaffColumns columns (a longer bar is
// split), its edges are bar lines only where the song has them, the last bar line ends a staff
// unless frets follow it, and staffs of TabStaffColumns follow.
class TStaffLayout
{
public:
    struct TStaff
    {
        int64_t Index;
        int64_t Start;
        int64_t End;
    };

    // lastColumn is the column of the song's last fret.
    TStaffLayout(const std::vector<int32_t>& bars, int64_t lastColumn)
    {
        for (const int32_t position : bars) {
            // Column c (counted from 1) stands for position 8c; a position goes to the nearest.
            const int64_t column = std::max<int64_t>(NearestColumn(position) - 1, 0);
            if (Bars.empty() || Bars.back() < column)
                Bars.push_back(column);
        }
        if (Bars.empty())
            return;
        const int64_t last = Bars.back();
        int64_t start = 0;
        while (start < last) {
            Starts.push_back(start);
            int64_t end = start + TabStaffColumns;
            if (last <= end + ShortStaff) {
                // What follows the last bar line goes on in the same staff.
                end = lastColumn >= last ? end : last;
            } else {
                const auto below = std::upper_bound(Bars.begin(), Bars.end(), end);
                if (below != Bars.begin() && *(below - 1) >= start + TabStaffColumns / 2)
                    end = *(below - 1);
            }
            // A staff keeps room for two dashes in a row: a short one takes in the next bars.
            while (!HasRoom(start, end) && end - start < TabStaffColumns) {
                const auto next = std::upper_bound(Bars.begin(), Bars.end(), end);
                end = next != Bars.end() ? *next : end + MinDashes;
            }
            start = end;
        }
        Rest = start;
    }

    bool HasBars() const { return !Bars.empty(); }

    TStaff StaffAt(int64_t index) const
    {
        const auto count = static_cast<int64_t>(Starts.size());
        if (index >= count) {
            const int64_t start = Rest + (index - count) * TabStaffColumns;
            return { index, start, start + TabStaffColumns };
        }
        const auto n = static_cast<size_t>(index);
        return { index, Starts[n], n + 1 < Starts.size() ? Starts[n + 1] : Rest };
    }

    TStaff StaffOf(int64_t column) const
    {
        if (column >= Rest)
            return StaffAt(static_cast<int64_t>(Starts.size()) + (column - Rest) / TabStaffColumns);
        return StaffAt(std::upper_bound(Starts.begin(), Starts.end(), column) - Starts.begin() - 1);
    }

    // How many staffs hold the first columns time columns and every bar line.
    int64_t StaffCount(int64_t columns) const
    {
        const auto count = static_cast<int64_t>(Starts.size());
        return columns <= Rest ? std::max<int64_t>(count, 1)
                               : count + (columns - Rest + TabStaffColumns - 1) / TabStaffColumns;
    }

    // Whether a bar line stands at a staff's edge at column.
    bool EdgeBar(int64_t column) const
    {
        return Bars.empty() || std::binary_search(Bars.begin(), Bars.end(), column);
    }

    // The bar lines inside a staff, after its first column.
    std::pair<std::vector<int64_t>::const_iterator, std::vector<int64_t>::const_iterator> InnerBars(
        const TStaff& staff) const
    {
        return { std::upper_bound(Bars.begin(), Bars.end(), staff.Start),
            std::lower_bound(Bars.begin(), Bars.end(), staff.End) };
    }

    // Whether column starts a bar or a staff: nothing in the text touches it from the left.
    bool PartStart(int64_t column) const
    {
        return StaffOf(column).Start == column
            || std::binary_search(Bars.begin(), Bars.end(), column);
    }

    // The end of the part of a staff between bar lines that column lies in, for frets: a staff
    // without a closing bar line keeps its last column a dash, or readers would take what follows
    // its last bar line for text after the staff.
    int64_t PartEnd(int64_t column) const
    {
        const int64_t end = StaffOf(column).End;
        const auto next = std::upper_bound(Bars.begin(), Bars.end(), column);
        if (next != Bars.end() && *next < end)
            return *next;
        return EdgeBar(end) ? end : end - 1;
    }

    // Whether columns from to to (not included) hold two in a row with no bar line between.
    bool HasRoom(int64_t from, int64_t to) const
    {
        int64_t at = from;
        for (auto bar = std::upper_bound(Bars.begin(), Bars.end(), from);
             bar != Bars.end() && *bar < to; ++bar) {
            if (*bar - at >= MinDashes)
                return true;
            at = *bar;
        }
        return to - at >= MinDashes;
    }

private:
    // A staff that would leave fewer columns than this before the last bar line takes them in.
    static constexpr int64_t ShortStaff = TabStaffColumns / 5;

    std::vector<int64_t> Bars;
    std::vector<int64_t> Starts; // of the staffs up to the last bar line
    int64_t Rest = 0; // where the staffs after the last bar line start
};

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
    while (start > 0 && IsDigit(text[start - 1]))
        --start;
    return start == text.size() ? -1 : OpenLastDigit(text.substr(start));
}

// The entries of one string at their columns, in order.
std::vector<TPlacedFret> PlaceString(const TFretList& list, const TStaffLayout& layout)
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
        if (column == free && !layout.PartStart(column) && !placed.empty()
            && ((digits[0] == 'x' && alphanumeric(placed.back().Digits.back()))
                || (placed.back().Digits.back() == 'x' && alphanumeric(digits[0]))
                // A 't' right before a fret taps it.
                || (placed.back().Digits.back() == 't'
                    && std::string_view("hpr").find(digits[0]) == std::string_view::npos)))
            ++column;
        // Digits touch only within a part of a staff: a bar line stands between parts.
        if (column == free && !layout.PartStart(column) && IsDigit(digits[0])
            && Joins(open, digits[0]))
            ++column;
        const auto width = static_cast<int64_t>(digits.size());
        // A fret never runs into a bar line: it goes to the next part that holds it.
        const auto fitInPart = [&layout, width](int64_t& at) {
            for (int64_t end; at + width > (end = layout.PartEnd(at));)
                at = end > at ? end : layout.StaffOf(at).End;
        };
        fitInPart(column);
        TStaffLayout::TStaff at = layout.StaffOf(column);
        const bool dashesBefore
            = (at.Index == staff && dashes) || layout.HasRoom(std::max(free, at.Start), column);
        // Readers know a string line by its dashes: a fret that would leave its line without
        // them goes to the next staff.
        if (!dashesBefore && !layout.HasRoom(column + width, at.End)) {
            column = at.End;
            fitInPart(column);
            at = layout.StaffOf(column);
            dashes = false;
        } else {
            dashes = dashesBefore;
        }
        staff = at.Index;
        free = column + width;
        open = OpenEnd(digits);
        placed.push_back({ column, std::move(digits), entry.Marks.Has(ETechnique::PalmMute) });
    }
    return placed;
}

}

std::string WriteTabText(const TSong& song)
{
    return WriteTabText(song.Strings, song.Tuning, song.Capo, song.Bars, song.Time);
}

std::string WriteTabText(const TSongStrings& strings, const TTuning& tuning, uint8_t capo,
    const std::vector<int32_t>& bars, const TSongTime& time)
{
    // A song longer than this would take its length in dashes, gigabytes for one far fret.
    int64_t lastColumn = 0;
    for (const TFretList& list : strings)
        for (int n = 0; n < list.Count(); ++n)
            lastColumn = std::max(lastColumn, NearestColumn(list.At(n).Position) - 1);
    if (std::max(lastColumn + 1, bars.empty() ? 0 : NearestColumn(bars.back())) > MaxTabTextColumns)
        throw Exception("The song is too long for a tab text file");

    std::array<std::string, 6> names;
    for (size_t s = 0; s < names.size(); ++s)
        names[s] = std::string(1, StringNames[s]);
    if (tuning != StandardTuning) {
        // Names without octaves: a digit would read as a fret, and the "Tuning:" line has them.
        size_t width = 1;
        for (size_t s = 0; s < names.size(); ++s) {
            names[s] = NoteName(tuning[s], false);
            width = std::max(width, names[s].size());
        }
        if (names[0] == "E")
            names[0] = "e";
        for (std::string& name : names)
            name.insert(0, width - name.size(), ' ');
    }

    const TStaffLayout layout(bars, lastColumn);
    std::vector<std::vector<TPlacedFret>> placed;
    int64_t columns = 1;
    for (const TFretList& list : strings) {
        placed.push_back(PlaceString(list, layout));
        if (!placed.back().empty()) {
            const TPlacedFret& last = placed.back().back();
            columns = std::max(columns, last.Column + static_cast<int64_t>(last.Digits.size()));
        }
    }
    const int64_t staffs = layout.StaffCount(columns);

    std::string text = TabHeaderText(tuning, capo);
    const bool beats = time.HasTime();
    const TTimeSignature signature = time.SignatureAt(0);
    // Time columns a beat: a column is a sixteenth.
    const int64_t beatColumns
        = std::max<int64_t>(BarPixels({ 1, signature.Value }) / PixelsPerColumn, 1);
    if (beats)
        text += "Tempo: " + IntToStr(time.TempoAt(0)) + "\nTime: " + IntToStr(signature.Beats) + "/"
            + IntToStr(signature.Value) + "\n";
    const auto lineLength = static_cast<size_t>(TabStaffColumns + 4);
    text.reserve(static_cast<size_t>(staffs) * (6 * lineLength + 1));
    std::vector<size_t> next(strings.size(), 0);
    std::string line;
    std::string palmMutes;
    std::string body;
    for (int64_t index = 0; index < staffs; ++index) {
        if (index > 0)
            text += '\n';
        const TStaffLayout::TStaff staff = layout.StaffAt(index);
        // The staff's body: a dash for each time column and a bar for each bar line inside it.
        const auto innerBars = layout.InnerBars(staff);
        const auto firstBar = innerBars.first;
        const auto endBar = innerBars.second;
        body.assign(static_cast<size_t>(staff.End - staff.Start + (endBar - firstBar)), '-');
        for (auto bar = firstBar; bar != endBar; ++bar)
            body[static_cast<size_t>(*bar - staff.Start + (bar - firstBar))] = '|';
        // Where a time column of the staff stands in its body.
        const auto bodyColumn = [&staff, firstBar, endBar](int64_t column) {
            return static_cast<size_t>(
                column - staff.Start + (std::upper_bound(firstBar, endBar, column) - firstBar));
        };
        const size_t bodyStart = names[0].size() + 1;
        // A row above the staff marks its palm-muted frets: "PM" and dots, no "--" that plain
        // reading would take for a string line.
        palmMutes.assign(bodyStart + body.size() + 2, ' ');
        // The columns where other frets are read, which no "PM" may cover.
        std::vector<bool> taken(palmMutes.size(), false);
        bool anyPalmMute = false;
        for (size_t s = 0; s < strings.size(); ++s)
            for (size_t n = next[s]; n < placed[s].size() && placed[s][n].Column < staff.End; ++n) {
                const TPlacedFret& fret = placed[s][n];
                const size_t at = bodyColumn(fret.Column) + bodyStart;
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
        // A staff edge without a bar line keeps the body where it would stand after one.
        const char opening = layout.EdgeBar(staff.Start) ? '|' : ' ';
        const bool closing = layout.EdgeBar(staff.End);
        for (size_t s = 0; s < strings.size(); ++s) {
            line.assign(names[s]);
            line += opening;
            line += body;
            const std::vector<TPlacedFret>& frets = placed[s];
            for (; next[s] < frets.size() && frets[next[s]].Column < staff.End; ++next[s]) {
                const TPlacedFret& fret = frets[next[s]];
                line.replace(
                    bodyColumn(fret.Column) + names[s].size() + 1, fret.Digits.size(), fret.Digits);
            }
            if (closing)
                line += '|';
            line += '\n';
            text += line;
        }
        if (beats) {
            line.assign(names[0].size() + 1 + body.size(), ' ');
            for (int64_t column = staff.Start; column < staff.End; ++column)
                if (column % beatColumns == 0)
                    line[names[0].size() + 1 + bodyColumn(column)] = '|';
            line.erase(line.find_last_not_of(' ') + 1);
            text += line + "\n";
        }
    }
    return text;
}
