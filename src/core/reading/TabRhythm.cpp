#include "TabRhythm.h"

#include "RhythmText.h"

#include "TextLines.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>

using namespace RhythmText;

namespace {

// The simple fractions of a beat notes are snapped to: eighths and sixths.
double SnapToBeat(double beats)
{
    const double whole = std::floor(beats);
    const double part = beats - whole;
    const double eighth = std::round(part * 8) / 8;
    const double sixth = std::round(part * 6) / 6;
    return whole + (std::abs(part - eighth) <= std::abs(part - sixth) + 0.02 ? eighth : sixth);
}

// A bar of a staff: its content's columns [From, To) and the notes starting in it.
struct TBar
{
    int64_t From = 0;
    int64_t To = 0;
    size_t FirstStart = 0;
    size_t EndStart = 0;
};

// Piecewise linear time over columns through anchors (column, time), ascending by column.
double Interpolate(const std::vector<std::pair<double, double>>& anchors, double column)
{
    if (anchors.size() == 1)
        return anchors.front().second;
    size_t after = 1;
    while (after + 1 < anchors.size() && anchors[after].first < column)
        ++after;
    const auto& [c0, t0] = anchors[after - 1];
    const auto& [c1, t1] = anchors[after];
    if (c1 == c0)
        return t1;
    return t0 + (t1 - t0) * (column - c0) / (c1 - c0);
}

struct TStaffRows
{
    std::vector<std::vector<TLetter>> Letters;
    std::vector<std::vector<int64_t>> Beats;
    std::vector<std::pair<int64_t, TTimeSignature>> Signatures; // "3/4" over a bar: by column
};

TStaffRows ReadRows(const TRhythmStaff& staff)
{
    TStaffRows rows;
    for (const std::string& row : staff.Rows) {
        for (const TToken& token : Tokens(row)) {
            const auto slash = token.Text.find('/');
            if (slash == std::string::npos || token.Column > staff.End)
                continue;
            const std::string_view text = token.Text;
            if (const auto signature = ReadTimeSignatureLine(text);
                signature && text.find_first_not_of("0123456789/") == std::string_view::npos)
                rows.Signatures.emplace_back(token.Column, *signature);
        }
        if (auto letters = LetterRow(row, staff.Begin, staff.End + 1))
            rows.Letters.push_back(std::move(*letters));
        else if (auto beats = BeatRow(row, staff.Begin, staff.End + 1))
            rows.Beats.push_back(std::move(*beats));
    }
    return rows;
}

std::vector<TBar> Bars(const TRhythmStaff& staff)
{
    std::vector<TBar> bars;
    int64_t from = staff.Begin;
    size_t next = 0;
    const auto close = [&](int64_t to) {
        TBar bar { from, to, next, next };
        while (bar.EndStart < staff.Starts.size() && staff.Starts[bar.EndStart].Column < to)
            ++bar.EndStart;
        next = bar.EndStart;
        if (to > from || bar.EndStart > bar.FirstStart)
            bars.push_back(bar);
    };
    for (const int64_t bar : staff.Bars) {
        if (bar < from) {
            from = std::max(from, bar + 1);
            continue;
        }
        close(bar);
        from = bar + 1;
    }
    if (staff.End > from || next < staff.Starts.size())
        close(std::max(staff.End, from));
    return bars;
}

// The column after the note starts' extra characters: a note start's characters beyond its
// first are no time.
double Effective(const TRhythmStaff& staff, const TBar& bar, int64_t pad, int64_t column)
{
    double x = static_cast<double>(column - bar.From - pad);
    for (size_t i = bar.FirstStart; i < bar.EndStart && staff.Starts[i].Column < column; ++i)
        x -= static_cast<double>(
            std::min(staff.Starts[i].Width - 1, column - staff.Starts[i].Column - 1));
    return x;
}

struct TPieceSpacing
{
    int64_t Pad = 1;
    double Unit = 0; // the typical effective columns a pixel of a bar takes
};

// The padding of a bar whose first note stands lead columns after its bar line: all of them,
// unless far more than the tab's usual, which is a rest.
int64_t Padding(const TPieceSpacing& spacing, int64_t lead)
{
    return lead <= spacing.Pad + 2 ? lead : spacing.Pad;
}

TPieceSpacing PieceSpacing(
    const std::vector<TRhythmStaff>& staffs, const std::vector<std::vector<double>>& barLengths)
{
    std::map<int64_t, int64_t> leads;
    for (const TRhythmStaff& staff : staffs)
        for (const TBar& bar : Bars(staff))
            if (bar.EndStart > bar.FirstStart)
                ++leads[std::min<int64_t>(staff.Starts[bar.FirstStart].Column - bar.From, 9)];
    TPieceSpacing spacing;
    int64_t most = 0;
    for (const auto& [lead, count] : leads)
        if (count > most) {
            most = count;
            spacing.Pad = std::min<int64_t>(lead, 3);
        }
    std::vector<double> units;
    for (size_t s = 0; s < staffs.size(); ++s) {
        const std::vector<TBar> bars = Bars(staffs[s]);
        for (size_t b = 0; b < bars.size(); ++b)
            if (bars[b].EndStart > bars[b].FirstStart)
                units.push_back(Effective(staffs[s], bars[b],
                                    Padding(spacing,
                                        staffs[s].Starts[bars[b].FirstStart].Column - bars[b].From),
                                    bars[b].To)
                    / barLengths[s][b]);
    }
    if (!units.empty()) {
        std::nth_element(
            units.begin(), units.begin() + static_cast<long>(units.size() / 2), units.end());
        spacing.Unit = units[units.size() / 2];
    }
    return spacing;
}

// Three beats a bar when the notes of full bars fall on twelfths of them clearly closer than on
// sixteenths (3/4), else none.
std::optional<TTimeSignature> FittedSignature(const std::vector<TRhythmStaff>& staffs)
{
    std::vector<std::vector<double>> ones;
    for (const TRhythmStaff& staff : staffs)
        ones.emplace_back(Bars(staff).size(), 1.0);
    const TPieceSpacing spacing = PieceSpacing(staffs, ones);
    std::vector<double> places;
    for (const TRhythmStaff& staff : staffs)
        for (const TBar& bar : Bars(staff)) {
            if (bar.EndStart - bar.FirstStart < 2)
                continue;
            const int64_t pad = Padding(spacing, staff.Starts[bar.FirstStart].Column - bar.From);
            const double span = Effective(staff, bar, pad, bar.To);
            if (span < spacing.Unit * 0.75 || span > spacing.Unit * 1.34)
                continue;
            for (size_t i = bar.FirstStart + 1; i < bar.EndStart; ++i)
                places.push_back(Effective(staff, bar, pad, staff.Starts[i].Column) / span);
        }
    if (places.size() < 8)
        return std::nullopt;
    const auto miss = [&places](double parts) {
        double sum = 0;
        for (const double place : places)
            sum += std::abs(place * parts - std::round(place * parts));
        return sum / static_cast<double>(places.size());
    };
    if (miss(12) < miss(16) * 0.85)
        return TTimeSignature { 3, 4 };
    return std::nullopt;
}

// Times of a bar's notes from the letter rows; its length; false when no row has letters in it.
bool LetterTimes(const TRhythmStaff& staff, const TStaffRows& rows, const TBar& bar,
    std::vector<double>& times, double& length)
{
    std::vector<std::pair<double, double>> anchors;
    length = 0;
    for (const std::vector<TLetter>& row : rows.Letters) {
        double time = 0;
        for (const TLetter& letter : row) {
            if (letter.Column < bar.From || letter.Column >= bar.To)
                continue;
            anchors.emplace_back(static_cast<double>(letter.Column), time);
            time += letter.Length;
        }
        length = std::max(length, time);
    }
    // Letters over a few of the bar's notes only mark exceptions to a rule the tab states in
    // words ("notes are eighths unless marked"): the spacing knows better.
    if (anchors.empty() || anchors.size() * 2 < bar.EndStart - bar.FirstStart)
        return false;
    std::sort(anchors.begin(), anchors.end());
    for (size_t i = bar.FirstStart; i < bar.EndStart; ++i) {
        const TRhythmStart& start = staff.Starts[i];
        // A letter over any of the start's characters, or one column either side, is its own.
        double found = -1;
        int64_t distance = 2;
        for (const auto& [column, time] : anchors) {
            const auto c = static_cast<int64_t>(column);
            const int64_t d = c < start.Column    ? start.Column - c
                : c >= start.Column + start.Width ? c - (start.Column + start.Width - 1)
                                                  : 0;
            if (d < distance) {
                distance = d;
                found = time;
            }
        }
        if (found < 0) {
            std::vector<std::pair<double, double>> around = anchors;
            around.emplace_back(static_cast<double>(bar.To), length);
            found = Interpolate(around, static_cast<double>(start.Column));
        }
        times.push_back(std::max(0.0, found));
    }
    return true;
}

// Times of a bar's notes from the beat rows, a beat being pulse pixels; false when none has marks
// in it.
bool BeatTimes(const TRhythmStaff& staff, const TStaffRows& rows, const TBar& bar, double pulse,
    std::vector<double>& times, double& length)
{
    const std::vector<int64_t>* best = nullptr;
    std::vector<int64_t> marks;
    for (const std::vector<int64_t>& row : rows.Beats) {
        std::vector<int64_t> inBar;
        for (const int64_t mark : row)
            if (mark >= bar.From && mark < bar.To)
                inBar.push_back(mark);
        if (inBar.size() > marks.size()) {
            marks = std::move(inBar);
            best = &row;
        }
    }
    if (!best || marks.empty())
        return false;
    // The spacing of the row's marks: its median gap.
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < best->size(); ++i)
        gaps.push_back((*best)[i] - (*best)[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    const double gap = static_cast<double>(std::max<int64_t>(1, gaps[gaps.size() / 2]));
    // Beats before the first mark: a bar whose first beat was left unmarked.
    const double firstNote = bar.EndStart > bar.FirstStart
        ? static_cast<double>(staff.Starts[bar.FirstStart].Column)
        : static_cast<double>(marks.front());
    const double lead = std::max(0.0,
        std::round((static_cast<double>(marks.front())
                       - std::min(firstNote, static_cast<double>(marks.front())))
            / gap));
    std::vector<std::pair<double, double>> anchors;
    for (size_t k = 0; k < marks.size(); ++k)
        anchors.emplace_back(static_cast<double>(marks[k]), lead + static_cast<double>(k));
    const double beats = lead + static_cast<double>(marks.size());
    if (anchors.size() == 1)
        anchors.emplace_back(static_cast<double>(marks.front()) + gap, lead + 1);
    anchors.emplace_back(std::max(static_cast<double>(bar.To), anchors.back().first + 1), beats);
    // Before the first mark, time runs at the row's spacing.
    anchors.insert(
        anchors.begin(), { static_cast<double>(marks.front()) - gap * (lead + 1), -1.0 });
    for (size_t i = bar.FirstStart; i < bar.EndStart; ++i) {
        const double beat = Interpolate(anchors, static_cast<double>(staff.Starts[i].Column));
        times.push_back(std::max(0.0, SnapToBeat(beat)) * pulse);
    }
    length = beats * pulse;
    return true;
}

// Times of a bar's notes from their spacing; its length.
void SpacingTimes(const TRhythmStaff& staff, const TPieceSpacing& spacing, const TBar& bar,
    double barLength, std::vector<double>& times, double& length)
{
    if (bar.EndStart == bar.FirstStart) {
        // A bar without notes lasts as long as its width says.
        const double span = static_cast<double>(bar.To - bar.From);
        const double typical = spacing.Unit * barLength;
        length = typical > 0 && span >= typical * 0.75 ? barLength
            : typical > 0 ? std::round(barLength * span / typical / 8) * 8
                          : span * 8;
        return;
    }
    const int64_t pad = Padding(spacing, staff.Starts[bar.FirstStart].Column - bar.From);
    const double span = std::max(1.0, Effective(staff, bar, pad, bar.To));
    const double typical = spacing.Unit > 0 ? spacing.Unit * barLength : span;
    const double ratio = span / typical;
    const bool full = ratio >= 0.45 && ratio <= 1.8;
    const double scale = barLength / (full ? span : typical);
    double last = -1;
    for (size_t i = bar.FirstStart; i < bar.EndStart; ++i) {
        double time = Effective(staff, bar, pad, staff.Starts[i].Column) * scale;
        time = SnapToBeat(time / PixelsPerQuarter) * PixelsPerQuarter;
        time = std::max(time, last + 1);
        times.push_back(time);
        last = time;
    }
    length = full ? barLength : std::max(last + 1, std::round(span * scale / 8) * 8);
}

}

TTabRhythm EstimateRhythm(std::string_view header, const std::vector<TRhythmStaff>& staffs)
{
    TTabRhythm rhythm;
    std::optional<int> numbered;
    std::optional<int> term;
    std::optional<TTimeSignature> signature;
    ForEachLine(header, [&](std::string_view line) {
        if (!numbered)
            numbered = NumberedTempo(line);
        if (!term)
            term = TermTempo(line);
        if (!signature)
            signature = ReadTimeSignatureLine(line);
    });
    rhythm.Tempo = numbered.value_or(term.value_or(120));
    std::vector<TStaffRows> rows;
    for (const TRhythmStaff& staff : staffs)
        rows.push_back(ReadRows(staff));
    // How many marks a bar's beat row most often holds (0: no beat row has any): without a stated
    // signature they are the bar's beats, and they give a beat row's pulse.
    size_t beats = 0;
    {
        std::map<size_t, int64_t> counts;
        for (size_t s = 0; s < staffs.size(); ++s)
            for (const TBar& bar : Bars(staffs[s]))
                for (const std::vector<int64_t>& row : rows[s].Beats) {
                    const auto n = static_cast<size_t>(std::count_if(row.begin(), row.end(),
                        [&bar](int64_t mark) { return mark >= bar.From && mark < bar.To; }));
                    if (n > 0)
                        ++counts[n];
                }
        int64_t most = 0;
        for (const auto& [n, count] : counts)
            if (count > most) {
                most = count;
                beats = n;
            }
    }
    if (!signature) {
        if (beats >= 2 && beats <= 4)
            signature = TTimeSignature { static_cast<int>(beats), 4 };
        else if (beats == 6 || beats == 9 || beats == 12)
            signature = TTimeSignature { static_cast<int>(beats), 8 };
        else if (beats == 0)
            signature = FittedSignature(staffs);
    }
    rhythm.Signature = signature.value_or(TTimeSignature {});
    // Each bar's length: the signature stated over it or over a bar before it, else the tab's.
    std::vector<std::vector<double>> barLengths;
    std::vector<std::vector<std::optional<TTimeSignature>>> barChanges;
    {
        TTimeSignature current = rhythm.Signature;
        for (size_t s = 0; s < staffs.size(); ++s) {
            barLengths.emplace_back();
            barChanges.emplace_back();
            for (const TBar& bar : Bars(staffs[s])) {
                std::optional<TTimeSignature> change;
                for (const auto& [column, stated] : rows[s].Signatures)
                    if (column >= bar.From - 2 && column < bar.To - 1)
                        change = stated;
                if (change)
                    current = *change;
                barChanges.back().push_back(change);
                barLengths.back().push_back(static_cast<double>(BarPixels(current)));
            }
        }
    }
    const double barLength = static_cast<double>(BarPixels(rhythm.Signature));
    // A beat row's pulse: the bar over the marks a full bar most often holds.
    const double pulse = beats > 0 ? barLength / static_cast<double>(beats)
                                   : static_cast<double>(PixelsPerQuarter);
    const TPieceSpacing spacing = PieceSpacing(staffs, barLengths);
    std::array<int64_t, 3> sources {};
    for (size_t s = 0; s < staffs.size(); ++s) {
        const TRhythmStaff& staff = staffs[s];
        TStaffTimes out;
        std::vector<double> starts;
        std::vector<std::pair<int64_t, double>> barStarts; // column where a bar starts, its time
        double time = 0;
        std::array<int64_t, 3> used {};
        const std::vector<TBar> bars = Bars(staff);
        for (size_t b = 0; b < bars.size(); ++b) {
            const TBar& bar = bars[b];
            if (barChanges[s][b])
                out.Signatures.push_back({ std::llround(time), *barChanges[s][b] });
            std::vector<double> times;
            double length = 0;
            ERhythmSource source = ERhythmSource::Letters;
            if (!LetterTimes(staff, rows[s], bar, times, length)) {
                times.clear();
                source = ERhythmSource::BeatRow;
                if (!BeatTimes(staff, rows[s], bar, pulse, times, length)) {
                    times.clear();
                    source = ERhythmSource::Spacing;
                    SpacingTimes(staff, spacing, bar, barLengths[s][b], times, length);
                }
            }
            if (bar.EndStart > bar.FirstStart)
                ++used[static_cast<size_t>(source)];
            barStarts.emplace_back(bar.From, time);
            for (const double t : times)
                starts.push_back(time + t);
            const double lastStart = times.empty() ? 0 : times.back();
            time += std::max(length, lastStart + 1);
        }
        for (const double t : starts)
            out.Starts.push_back(std::llround(t));
        for (size_t i = 1; i < out.Starts.size(); ++i)
            out.Starts[i] = std::max(out.Starts[i], out.Starts[i - 1] + 1);
        out.Length = std::llround(time);
        if (!out.Starts.empty())
            out.Length = std::max(out.Length, out.Starts.back() + 1);
        // A bar line stands where the bar after it starts.
        for (const int64_t column : staff.Bars) {
            double at = static_cast<double>(out.Length);
            for (const auto& [from, t] : barStarts)
                if (from > column) {
                    at = t;
                    break;
                }
            out.Bars.push_back(std::llround(at));
        }
        out.Source = used[0] > 0 ? ERhythmSource::Letters
            : used[1] > 0        ? ERhythmSource::BeatRow
                                 : ERhythmSource::Spacing;
        ++sources[static_cast<size_t>(out.Source)];
        rhythm.Staffs.push_back(std::move(out));
    }
    const auto most = std::max_element(sources.begin(), sources.end()) - sources.begin();
    rhythm.Note = most == 0 ? "rhythm from the note letters"
        : most == 1         ? "rhythm from the beat row"
                            : "rhythm estimated from the spacing";
    return rhythm;
}
