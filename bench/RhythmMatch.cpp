// Measures smart reading against MIDI files sequenced from the same arrangements: for each X.txt
// of a folder with an X.mid beside it, reads the tab smartly (repeats written out) and compares
// its onset groups (notes starting together) with the MIDI file's.
//
//   strumlet_rhythm_match [--verbose] [--columns | --load] [--steps piece] [folder]
//
// The folder defaults to ../shared/tabs/classtab from the source tree (or a folder above it).
// Without --columns the tab's times come from EstimateRhythm (TabRhythm.h); with it, every time
// column is a step (8 pixels), as the reader lays the tab out. With --load, the tab's notes are
// those a smart Load with Repeats and Rhythm gives (LoadTablature), at their board positions.
//
// Groups are matched in order by an alignment that may jump back or ahead in the tab (the MIDI
// plays repeats the tab writes once, or one of several versions a tab holds), leaves out groups
// either side holds alone, and pairs only groups sharing a pitch; the tab's pitches are first
// moved by the transposition (-24 to 24 semitones) under which the two files' pitches overlap
// most.
//
// Pitch: a tab is right when its transposition is 0 and at least 90 % of its matched groups have
// exactly the MIDI group's pitch set. The pitch share is the share of right tabs.
// Rhythm: a step is the time between two consecutive matched groups (without a jump between
// them); each piece gets one scale from its tab time to quarter notes, the median of its steps'
// ratios, and a step is right when the scaled tab step is within 12 % or 1/8 of a quarter (a 1/32
// note) of the MIDI step. Reported: the right steps' share of all steps, and the share of pieces
// (with at least one step) with at least 90 % of their steps right.
//
// Tabs that are no text, that the reader finds no note in, or whose MIDI file is missing or
// unreadable, are counted and skipped.

#include "SmartTabReader.h"
#include "SongSource.h"
#include "TabMarks.h"
#include "TabRepeats.h"
#include "TabRhythm.h"
#include "TextLines.h"
#include "Tuning.h"
#include "TuningPhrases.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TPitches = std::bitset<128>;

// Notes starting together: when (tab pixels or quarter notes) and which pitches.
struct TGroup
{
    double Time = 0;
    TPitches Pitches;
};

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The note-on onsets of a Standard MIDI File in quarter notes, grouped by onset (within 1/48 of
// a quarter); the drum channel left out. Empty for a file that is no MIDI file.
std::vector<TGroup> ReadMidiGroups(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    const auto be = [&](size_t at, int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | data[at + static_cast<size_t>(i)];
        return value;
    };
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0)
        return {};
    const uint32_t headerSize = be(4, 4);
    const uint32_t tracks = be(10, 2);
    const uint32_t division = be(12, 2);
    if (division == 0 || (division & 0x8000) != 0)
        return {};
    std::vector<std::pair<uint64_t, int>> onsets;
    size_t at = 8 + headerSize;
    for (uint32_t track = 0; track < tracks && at + 8 <= size; ++track) {
        if (std::memcmp(data + at, "MTrk", 4) != 0)
            break;
        const size_t end = std::min<size_t>(size, at + 8 + be(at + 4, 4));
        at += 8;
        uint64_t tick = 0;
        unsigned char status = 0;
        const auto variable = [&]() {
            uint32_t value = 0;
            while (at < end) {
                const unsigned char byte = data[at++];
                value = (value << 7) | (byte & 0x7F);
                if ((byte & 0x80) == 0)
                    break;
            }
            return value;
        };
        while (at < end) {
            tick += variable();
            if (at >= end)
                break;
            unsigned char byte = data[at];
            if (byte >= 0x80) {
                ++at;
                if (byte < 0xF0)
                    status = byte;
            } else {
                byte = status; // running status
            }
            if (byte == 0xFF) {
                if (at < end)
                    ++at; // meta type
                const uint32_t length = variable();
                at += length;
                continue;
            }
            if (byte == 0xF0 || byte == 0xF7) {
                const uint32_t length = variable();
                at += length;
                continue;
            }
            const int kind = byte >> 4;
            const int channel = byte & 0x0F;
            const int dataBytes = (kind == 0xC || kind == 0xD) ? 1 : 2;
            if (at + static_cast<size_t>(dataBytes) > end)
                break;
            if (kind == 0x9 && data[at + 1] > 0 && channel != 9)
                onsets.emplace_back(tick, data[at]);
            at += static_cast<size_t>(dataBytes);
        }
        at = end;
    }
    std::sort(onsets.begin(), onsets.end());
    std::vector<TGroup> groups;
    const double tolerance = static_cast<double>(division) / 48;
    double groupTick = -1e9;
    for (const auto& [tick, pitch] : onsets) {
        if (groups.empty() || static_cast<double>(tick) - groupTick > tolerance) {
            groupTick = static_cast<double>(tick);
            groups.push_back({ groupTick / division, {} });
        }
        groups.back().Pitches.set(static_cast<size_t>(pitch & 0x7F));
    }
    return groups;
}

// The code points of a line as characters: ASCII as it is, a Unicode dash as '-', any other
// non-ASCII character as '\x80'.
std::vector<char> LineCharacters(std::string_view line)
{
    std::vector<char> characters;
    for (size_t i = 0; i < line.size();) {
        const auto [length, code] = NextCharacter(line.substr(i));
        i += std::max<size_t>(length, 1);
        if (!code || *code >= 0x80) {
            const uint32_t c = code.value_or(0);
            const bool dash = (c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == 0x2500
                || c == 0x2501 || c == 0x2504 || c == 0x2505;
            characters.push_back(dash ? '-' : '\x80');
        } else {
            characters.push_back(static_cast<char>(*code));
        }
    }
    return characters;
}

// A staff as the rhythm estimator sees it, with the time column of each text column it maps.
struct TMappedStaff
{
    TRhythmStaff Staff;
    std::map<int64_t, int64_t> TextOfTime; // time column -> text column
    bool Mapped = false;
};

bool IsBarSymbol(char c)
{
    return c == '|' || c == ':' || c == ' ' || c == 0 || c == '*' || c == 'o' || c == '['
        || c == ']' || c == '+';
}

// Finds a staff's time columns in its lines again and what lies around it: the columns that take
// time are those where some line holds something besides bar symbols and blanks.
TMappedStaff MapStaff(const std::vector<std::string_view>& lines,
    const std::vector<bool>& staffLine, const TSmartStaff& staff, int64_t timeColumns,
    const std::vector<TReadFret>& frets)
{
    TMappedStaff mapped;
    const auto first = static_cast<size_t>(staff.Line - 1);
    if (first + 6 > lines.size())
        return mapped;
    std::array<std::vector<char>, 6> strings;
    size_t width = 0;
    for (size_t s = 0; s < 6; ++s) {
        strings[s] = LineCharacters(lines[first + s]);
        width = std::max(width, strings[s].size());
    }
    const auto at = [&](size_t s, int64_t column) {
        return column >= 0 && static_cast<size_t>(column) < strings[s].size()
            ? strings[s][static_cast<size_t>(column)]
            : '\0';
    };
    int64_t begin = 0;
    for (; begin < static_cast<int64_t>(width); ++begin) {
        bool dash = false;
        for (size_t s = 0; s < 6; ++s)
            dash = dash || at(s, begin) == '-';
        if (dash)
            break;
    }
    int64_t column = begin;
    // Bar lines right before the body belong to it.
    for (int64_t c = begin - 1; c >= 0; --c) {
        bool bar = true;
        for (size_t s = 0; s < 6; ++s)
            bar = bar && (at(s, c) == '|' || at(s, c) == ':');
        if (!bar)
            break;
        mapped.Staff.Bars.insert(mapped.Staff.Bars.begin(), c);
    }
    int64_t taken = 0;
    for (; column < static_cast<int64_t>(width) && taken < timeColumns; ++column) {
        bool bar = true;
        for (size_t s = 0; s < 6; ++s)
            bar = bar && IsBarSymbol(at(s, column));
        if (bar) {
            mapped.Staff.Bars.push_back(column);
        } else {
            mapped.TextOfTime[staff.FirstColumn + taken] = column;
            ++taken;
        }
    }
    int64_t end = column;
    for (; end < static_cast<int64_t>(width); ++end) {
        bool bar = true;
        for (size_t s = 0; s < 6; ++s)
            bar = bar && (at(s, end) == '|' || at(s, end) == ':');
        if (!bar)
            break;
        mapped.Staff.Bars.push_back(end);
    }
    mapped.Staff.Begin = begin;
    mapped.Staff.End = end;
    // Note starts: where the staff's frets stand, as wide as the widest written there.
    std::map<int64_t, int64_t> starts;
    int64_t found = 0;
    int64_t missed = 0;
    for (const TReadFret& fret : frets) {
        const auto text = mapped.TextOfTime.find(fret.Column);
        if (text == mapped.TextOfTime.end()) {
            ++missed;
            continue;
        }
        const size_t s = fret.StringNo - 1u;
        int64_t start = text->second;
        if (!std::isdigit(static_cast<unsigned char>(at(s, start)))) {
            ++missed;
            continue;
        }
        ++found;
        int64_t after = start + (fret.Fret >= 10 ? 2 : 1);
        const char before = at(s, start - 1);
        if (before == '(' || before == '<' || before == '[') {
            --start;
            ++after;
        }
        int64_t& w = starts[start];
        w = std::max(w, after - start);
    }
    if (found == 0 || missed * 10 > found)
        return mapped;
    // Two starts a column apart are one.
    for (const auto& [start, w] : starts) {
        if (!mapped.Staff.Starts.empty()
            && mapped.Staff.Starts.back().Column + mapped.Staff.Starts.back().Width > start)
            continue;
        mapped.Staff.Starts.push_back({ start, w });
    }
    // The rows right above and below: up to two each side, up to a blank line or another staff.
    const auto isRow = [&](size_t line) {
        return line < lines.size() && !staffLine[line]
            && lines[line].find_first_not_of(" \t") != std::string_view::npos;
    };
    for (size_t k = 1; k <= 2 && first >= k && isRow(first - k); ++k)
        mapped.Staff.Rows.emplace_back(lines[first - k]);
    for (size_t k = 0; k < 3 && isRow(first + 6 + k); ++k)
        mapped.Staff.Rows.emplace_back(lines[first + 6 + k]);
    mapped.Mapped = true;
    return mapped;
}

// The tab time (pixels) of each time column of a reading, from column timing or the estimator.
struct TTabTimes
{
    std::vector<double> OfColumn; // index: time column 0 .. TotalLength
    std::string Note;
    int64_t StaffsEstimated = 0;
};

TTabTimes TabTimes(std::string_view text, const TSmartReading& reading,
    const std::vector<TReadFret>& frets, bool estimate)
{
    TTabTimes times;
    times.OfColumn.resize(static_cast<size_t>(reading.TotalLength) + 1);
    for (size_t c = 0; c < times.OfColumn.size(); ++c)
        times.OfColumn[c] = static_cast<double>(c) * 8;
    if (!estimate || reading.StaffList.empty())
        return times;
    std::vector<std::string_view> lines;
    ForEachLine(text, [&lines](std::string_view line) { lines.push_back(line); });
    std::vector<bool> staffLine(lines.size() + 8, false);
    for (const TSmartStaff& staff : reading.StaffList)
        for (int64_t s = 0; s < 6; ++s)
            staffLine[static_cast<size_t>(staff.Line - 1 + s)] = true;
    // Frets by staff: staffs take consecutive time columns.
    const size_t staffCount = reading.StaffList.size();
    std::vector<std::vector<TReadFret>> staffFrets(staffCount);
    std::vector<int64_t> staffEnd(staffCount);
    for (size_t i = 0; i < staffCount; ++i)
        staffEnd[i]
            = i + 1 < staffCount ? reading.StaffList[i + 1].FirstColumn : reading.TotalLength;
    for (const TReadFret& fret : frets) {
        const auto it = std::upper_bound(reading.StaffList.begin(), reading.StaffList.end(),
            fret.Column,
            [](int64_t column, const TSmartStaff& staff) { return column < staff.FirstColumn; });
        if (it != reading.StaffList.begin())
            staffFrets[static_cast<size_t>(it - reading.StaffList.begin() - 1)].push_back(fret);
    }
    std::vector<TMappedStaff> mapped;
    std::vector<TRhythmStaff> staffs;
    for (size_t i = 0; i < staffCount; ++i) {
        const TSmartStaff& staff = reading.StaffList[i];
        mapped.push_back(
            MapStaff(lines, staffLine, staff, staffEnd[i] - staff.FirstColumn, staffFrets[i]));
        staffs.push_back(mapped.back().Staff);
    }
    // The header: the lines before the first staff.
    size_t headerEnd = 0;
    for (size_t l = 0; l < static_cast<size_t>(reading.StaffList.front().Line - 1); ++l)
        headerEnd += lines[l].size() + 1;
    const TTabRhythm rhythm
        = EstimateRhythm(text.substr(0, std::min(headerEnd, text.size())), staffs);
    times.Note = rhythm.Note;
    // Each staff's time columns by the estimated times, linear between known points; a staff
    // that could not be mapped keeps its columns' spacing.
    double offset = 0;
    for (size_t i = 0; i < staffCount; ++i) {
        const TSmartStaff& staff = reading.StaffList[i];
        const int64_t from = staff.FirstColumn;
        const int64_t to = staffEnd[i];
        if (!mapped[i].Mapped) {
            for (int64_t c = from; c <= to; ++c)
                times.OfColumn[static_cast<size_t>(c)] = offset + static_cast<double>(c - from) * 8;
            offset += static_cast<double>(to - from) * 8;
            continue;
        }
        ++times.StaffsEstimated;
        const TStaffTimes& staffTimes = rhythm.Staffs[i];
        std::map<int64_t, double> known; // text column -> time
        known[mapped[i].Staff.Begin] = 0;
        for (size_t b = 0; b < mapped[i].Staff.Bars.size(); ++b)
            known[mapped[i].Staff.Bars[b]] = static_cast<double>(staffTimes.Bars[b]);
        for (size_t n = 0; n < mapped[i].Staff.Starts.size(); ++n)
            known[mapped[i].Staff.Starts[n].Column] = static_cast<double>(staffTimes.Starts[n]);
        known[std::max(mapped[i].Staff.End, known.rbegin()->first + 1)]
            = static_cast<double>(staffTimes.Length);
        const auto timeAt = [&known](int64_t column) {
            auto after = known.lower_bound(column);
            if (after == known.end())
                return known.rbegin()->second;
            if (after->first == column || after == known.begin())
                return after->second;
            auto before = std::prev(after);
            return before->second
                + (after->second - before->second) * static_cast<double>(column - before->first)
                / static_cast<double>(after->first - before->first);
        };
        for (int64_t c = from; c < to; ++c) {
            const auto textColumn = mapped[i].TextOfTime.find(c);
            times.OfColumn[static_cast<size_t>(c)] = offset
                + (textColumn == mapped[i].TextOfTime.end() ? static_cast<double>(c - from) * 8
                                                            : timeAt(textColumn->second));
        }
        offset += static_cast<double>(staffTimes.Length);
        times.OfColumn[static_cast<size_t>(to)] = offset;
    }
    return times;
}

// The tab's onset groups in play order: repeats written out, each note at its column's time.
std::vector<TGroup> TabGroups(std::string_view text, const TSmartReading& reading,
    const std::vector<TReadNote>& notes, const TTabTimes& times, const TTuning& tuning,
    uint8_t capo)
{
    TPlayOrder order = PlayOrder(text, reading);
    if (order.Ranges.empty())
        order.Ranges.push_back({ 0, reading.TotalLength });
    std::map<double, TPitches> byTime;
    double offset = 0;
    const auto timeOf = [&times](int64_t column) {
        return times.OfColumn[static_cast<size_t>(
            std::clamp<int64_t>(column, 0, static_cast<int64_t>(times.OfColumn.size()) - 1))];
    };
    for (const TColumnRange& range : order.Ranges) {
        for (const TReadNote& note : notes) {
            if (note.Column < range.From || note.Column >= range.To
                || note.Marks.Has(ETechnique::Muted))
                continue;
            const double time = offset + timeOf(note.Column) - timeOf(range.From);
            byTime[std::round(time * 1000) / 1000].set(
                SoundingNote(tuning, capo, note.StringNo, static_cast<uint8_t>(note.Fret)) & 0x7F);
        }
        offset += timeOf(range.To) - timeOf(range.From);
    }
    std::vector<TGroup> groups;
    for (const auto& [time, pitches] : byTime)
        groups.push_back({ time, pitches });
    return groups;
}

// The onset groups of the song a smart Load with repeats and the rhythm makes of the text: its
// notes at their positions, muted ones left out; the note the Load wrote in note.
std::vector<TGroup> LoadGroups(std::string_view text, std::string& note)
{
    const TLoadedTab loaded = LoadTablature(text, true, true, true);
    note = loaded.Note.substr(
        loaded.Note.rfind("; ") == std::string::npos ? 0 : loaded.Note.rfind("; ") + 2);
    std::map<double, TPitches> byTime;
    for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo) {
        const TFretList& list = StringList(loaded.Song.Strings, stringNo);
        for (int n = 0; n < list.Count(); ++n) {
            const TFretList::TEntry& entry = list.At(n);
            if (entry.Fret.Marks.Has(ETechnique::Muted))
                continue;
            byTime[static_cast<double>(entry.Position)].set(
                SoundingNote(loaded.Song.Tuning, loaded.Song.Capo, stringNo,
                    static_cast<uint8_t>(entry.Fret.Fret))
                & 0x7F);
        }
    }
    std::vector<TGroup> groups;
    for (const auto& [time, pitches] : byTime)
        groups.push_back({ time, pitches });
    return groups;
}

TPitches Shifted(const TPitches& pitches, int shift)
{
    return shift >= 0 ? pitches << static_cast<size_t>(shift)
                      : pitches >> static_cast<size_t>(-shift);
}

// The shift of the tab's pitches under which they overlap the MIDI file's most, 0 on a tie.
int BestShift(const std::vector<TGroup>& tab, const std::vector<TGroup>& midi)
{
    std::array<double, 128> tabCount {};
    std::array<double, 128> midiCount {};
    for (const TGroup& group : tab)
        for (size_t p = 0; p < 128; ++p)
            tabCount[p] += group.Pitches[p];
    for (const TGroup& group : midi)
        for (size_t p = 0; p < 128; ++p)
            midiCount[p] += group.Pitches[p];
    double tabTotal = 0;
    double midiTotal = 0;
    for (size_t p = 0; p < 128; ++p) {
        tabTotal += tabCount[p];
        midiTotal += midiCount[p];
    }
    int best = 0;
    double bestOverlap = -1;
    for (int shift : { 0, -1, 1, -2, 2, -3, 3, -4, 4, -5, 5, -6, 6, -7, 7, -8, 8, -9, 9, -10, 10,
             -11, 11, -12, 12, -24, 24 }) {
        double overlap = 0;
        for (int p = 0; p < 128; ++p) {
            const int q = p + shift;
            if (q >= 0 && q < 128)
                overlap += std::min(tabCount[static_cast<size_t>(p)] / tabTotal,
                    midiCount[static_cast<size_t>(q)] / midiTotal);
        }
        if (overlap > bestOverlap + 1e-9) {
            bestOverlap = overlap;
            best = shift;
        }
    }
    return best;
}

// A matched pair: tab group, MIDI group, and whether the alignment jumped to reach it.
struct TPair
{
    size_t Tab;
    size_t Midi;
    bool Jumped;
};

// Aligns the MIDI groups in order with the tab's, which may be left at any point for any other.
std::vector<TPair> Align(const std::vector<TGroup>& tab, const std::vector<TGroup>& midi)
{
    const size_t n = tab.size();
    const size_t m = midi.size();
    constexpr int Gap = -1;
    constexpr int Jump = -8;
    const auto score = [&](size_t i, size_t j) {
        if (tab[i].Pitches == midi[j].Pitches)
            return 3;
        return (tab[i].Pitches & midi[j].Pitches).any() ? 1 : -1000;
    };
    // Moves into (i, j): 0 start, 1 match, 2 skip tab, 3 skip MIDI, 4 jump and match.
    std::vector<uint8_t> move((n + 1) * (m + 1), 0);
    std::vector<int> previous(n + 1, 0);
    std::vector<int> current(n + 1, 0);
    std::vector<size_t> jumpFrom(m + 1, 0);
    int best = 0;
    size_t bestI = 0;
    size_t bestJ = 0;
    for (size_t j = 1; j <= m; ++j) {
        int columnBest = 0;
        size_t columnAt = 0;
        for (size_t i = 1; i <= n; ++i)
            if (previous[i] > columnBest) {
                columnBest = previous[i];
                columnAt = i;
            }
        jumpFrom[j] = columnAt;
        current[0] = 0;
        for (size_t i = 1; i <= n; ++i) {
            const int s = score(i - 1, j - 1);
            int value = 0;
            uint8_t how = 0;
            const auto consider = [&](int candidate, uint8_t kind) {
                if (candidate > value) {
                    value = candidate;
                    how = kind;
                }
            };
            consider(previous[i - 1] + s, 1);
            consider(current[i - 1] + Gap, 2);
            consider(previous[i] + Gap, 3);
            consider(columnBest + Jump + s, 4);
            current[i] = value;
            move[j * (n + 1) + i] = how;
            if (value > best) {
                best = value;
                bestI = i;
                bestJ = j;
            }
        }
        std::swap(previous, current);
    }
    std::vector<TPair> pairs;
    size_t i = bestI;
    size_t j = bestJ;
    while (i > 0 && j > 0) {
        const uint8_t how = move[j * (n + 1) + i];
        if (how == 0)
            break;
        if (how == 1) {
            pairs.push_back({ i - 1, j - 1, false });
            --i;
            --j;
        } else if (how == 2) {
            --i;
        } else if (how == 3) {
            --j;
        } else {
            pairs.push_back({ i - 1, j - 1, true });
            i = jumpFrom[j];
            --j;
        }
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

struct TPieceResult
{
    std::string Name;
    int Shift = 0;
    size_t TabGroups = 0;
    size_t MidiGroups = 0;
    size_t Matched = 0;
    size_t EqualPitches = 0;
    size_t Steps = 0;
    size_t RightSteps = 0;
    std::string Note;
};

TPieceResult Compare(
    const std::vector<TGroup>& tabGroups, const std::vector<TGroup>& midiGroups, bool dump)
{
    TPieceResult result;
    result.TabGroups = tabGroups.size();
    result.MidiGroups = midiGroups.size();
    result.Shift = BestShift(tabGroups, midiGroups);
    std::vector<TGroup> shifted = tabGroups;
    for (TGroup& group : shifted)
        group.Pitches = Shifted(group.Pitches, result.Shift);
    if (static_cast<double>(shifted.size()) * static_cast<double>(midiGroups.size()) > 2.5e8)
        return result;
    const std::vector<TPair> pairs = Align(shifted, midiGroups);
    result.Matched = pairs.size();
    for (const TPair& pair : pairs)
        result.EqualPitches += tabGroups[pair.Tab].Pitches == midiGroups[pair.Midi].Pitches;
    std::vector<std::pair<double, double>> steps; // tab pixels, quarter notes
    for (size_t k = 1; k < pairs.size(); ++k) {
        if (pairs[k].Jumped || pairs[k].Tab <= pairs[k - 1].Tab)
            continue;
        const double tabStep = tabGroups[pairs[k].Tab].Time - tabGroups[pairs[k - 1].Tab].Time;
        const double midiStep = midiGroups[pairs[k].Midi].Time - midiGroups[pairs[k - 1].Midi].Time;
        if (tabStep > 0 && midiStep > 0)
            steps.emplace_back(tabStep, midiStep);
    }
    result.Steps = steps.size();
    if (steps.empty())
        return result;
    std::vector<double> ratios;
    for (const auto& [tabStep, midiStep] : steps)
        ratios.push_back(midiStep / tabStep);
    std::nth_element(
        ratios.begin(), ratios.begin() + static_cast<long>(ratios.size() / 2), ratios.end());
    const double scale = ratios[ratios.size() / 2];
    for (const auto& [tabStep, midiStep] : steps) {
        const bool right
            = std::abs(tabStep * scale - midiStep) <= std::max(0.12 * midiStep, 0.125) + 1e-9;
        result.RightSteps += right;
        if (dump)
            std::printf("step %8.2f px = %7.3f q, MIDI %7.3f q %s\n", tabStep, tabStep * scale,
                midiStep, right ? "" : "WRONG");
    }
    return result;
}

double Percent(double part, double whole)
{
    return whole > 0 ? 100 * part / whole : 0;
}

}

int main(int argc, char** argv)
{
    bool verbose = false;
    bool columns = false;
    bool load = false;
    std::string dumped; // the piece whose steps are printed
    // ../shared/tabs/classtab from the source tree, or from a folder above it (a worktree).
    fs::path folder = fs::path(STRUMLET_SOURCE_DIR) / ".." / "shared" / "tabs" / "classtab";
    for (fs::path up = fs::path(STRUMLET_SOURCE_DIR).parent_path();
         !fs::exists(folder) && up.has_relative_path(); up = up.parent_path())
        folder = up / ".." / "shared" / "tabs" / "classtab";
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--verbose")
            verbose = true;
        else if (arg == "--columns")
            columns = true;
        else if (arg == "--load")
            load = true;
        else if (arg == "--steps" && a + 1 < argc)
            dumped = argv[++a];
        else
            folder = arg;
    }
    std::vector<fs::path> tabs;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::fprintf(stderr, "%s: no such folder\n", folder.string().c_str());
        return 1;
    }
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".txt")
            tabs.push_back(entry.path());
    std::sort(tabs.begin(), tabs.end());
    size_t noMidi = 0;
    size_t unread = 0;
    size_t pieces = 0;
    size_t rightPitch = 0;
    size_t steps = 0;
    size_t rightSteps = 0;
    size_t piecesWithSteps = 0;
    size_t rightPieces = 0;
    size_t estimatedStaffs = 0;
    size_t staffCount = 0;
    std::map<std::string, size_t> notes;
    for (const fs::path& tabPath : tabs) {
        fs::path midiPath = tabPath;
        midiPath.replace_extension(".mid");
        if (!fs::exists(midiPath)) {
            ++noMidi;
            continue;
        }
        const std::vector<TGroup> midiGroups = ReadMidiGroups(FileBytes(midiPath));
        std::string text = FileBytes(tabPath);
        if (!IsUtf8(text))
            text = Windows1252ToUtf8(text);
        std::vector<TReadFret> frets;
        TSmartReading reading;
        try {
            reading = ReadSmartTablature(
                text, [&frets](int64_t column, uint16_t stringNo, uint16_t fret) {
                    frets.push_back({ column, stringNo, fret });
                });
        } catch (const std::exception&) {
            frets.clear();
        }
        if (frets.empty() || midiGroups.empty()) {
            ++unread;
            continue;
        }
        const std::vector<TReadNote> readNotes = ReadNotes(frets, reading);
        TTuning tuning = ReadTabHeader(text).Tuning.value_or(StandardTuning);
        std::array<std::string, 6> names;
        for (size_t s = 0; s < 6; ++s) {
            const std::array<char, 3>& name = reading.StaffList.front().Names[s];
            names[s].assign(name.data(), strnlen(name.data(), name.size()));
        }
        tuning = MergeStaffNames(tuning, names);
        const uint8_t capo = ReadTabHeader(text).Capo.value_or(0);
        TTabTimes times;
        std::vector<TGroup> tabGroups;
        if (load) {
            tabGroups = LoadGroups(text, times.Note);
            times.StaffsEstimated = static_cast<int64_t>(reading.StaffList.size());
        } else {
            times = TabTimes(text, reading, frets, !columns);
            tabGroups = TabGroups(text, reading, readNotes, times, tuning, capo);
        }
        estimatedStaffs += static_cast<size_t>(times.StaffsEstimated);
        staffCount += reading.StaffList.size();
        ++notes[times.Note];
        TPieceResult result
            = Compare(tabGroups, midiGroups, dumped == "all" || tabPath.stem() == dumped);
        result.Name = tabPath.stem().string();
        ++pieces;
        const bool pitchRight = result.Shift == 0 && result.Matched > 0
            && result.EqualPitches * 10 >= result.Matched * 9;
        rightPitch += pitchRight;
        steps += result.Steps;
        rightSteps += result.RightSteps;
        if (result.Steps > 0) {
            ++piecesWithSteps;
            rightPieces += result.RightSteps * 10 >= result.Steps * 9;
        }
        if (verbose)
            std::printf("%-60s shift %3d groups %5zu/%5zu matched %5zu equal %5.1f%% steps %5zu "
                        "right %5.1f%%  %s\n",
                result.Name.c_str(), result.Shift, result.TabGroups, result.MidiGroups,
                result.Matched,
                Percent(
                    static_cast<double>(result.EqualPitches), static_cast<double>(result.Matched)),
                result.Steps,
                Percent(static_cast<double>(result.RightSteps), static_cast<double>(result.Steps)),
                times.Note.c_str());
    }
    if (verbose && !columns)
        for (const auto& [note, count] : notes)
            std::printf("%5zu pieces: %s\n", count, note.empty() ? "(columns)" : note.c_str());
    std::printf("%s: %zu pieces compared (%zu tabs without MIDI, %zu unread); pitch right %.1f%%; "
                "steps right %.1f%% of %zu; pieces with >= 90%% steps right %.1f%% of %zu\n",
        columns    ? "column timing"
            : load ? "smart Load with the rhythm"
                   : "estimated rhythm",
        pieces, noMidi, unread,
        Percent(static_cast<double>(rightPitch), static_cast<double>(pieces)),
        Percent(static_cast<double>(rightSteps), static_cast<double>(steps)), steps,
        Percent(static_cast<double>(rightPieces), static_cast<double>(piecesWithSteps)),
        piecesWithSteps);
    if (!columns)
        std::printf(
            "%zu of %zu staffs found again in the text and estimated; the others keep their "
            "columns' timing\n",
            estimatedStaffs, staffCount);
    return 0;
}
