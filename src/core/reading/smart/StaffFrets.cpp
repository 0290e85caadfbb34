#include "StaffFrets.h"

#include "StaffBars.h"

#include <algorithm>

namespace {

// The symbol at column for a fret's marks: 0 for a dash, bar, blank, digit or nothing.
char SymbolAt(const TLine& line, const TPart& part, size_t column)
{
    const char c = CellAt(line, part, column);
    if (!(Marks[static_cast<uint8_t>(c)]))
        return 0;
    return (c == '*' || c == 'o') && BarLike(line, part, column) ? '\0' : c;
}

// Marks a fret or muted note at column from the marking rows above.
void MarkFromRows(const std::vector<TRowSpan>& rowSpans, size_t column, TFretMarks& marks)
{
    for (const TRowSpan& span : rowSpans)
        if (column >= span.Start && column < span.End)
            (span.PalmMute ? marks.PalmMute : marks.Harmonic) = true;
}

// The marks of the fret at column k of part, written with digits digits; alone tells that
// no other digit touches it.
void ReadMarks(const TLine& line, const TPart& part, size_t k, size_t digits, bool alone,
    const std::vector<TRowSpan>& rowSpans, TFretMarks& marks)
{
    const std::string_view cells = line.Cells;
    size_t before = k;
    size_t after = k + digits;
    if (alone && k > part.ContentStart && after < part.End) {
        const char open = cells[k - 1];
        const char close = cells[after];
        marks.Bracket = open == '<' && close == '>' ? EFretBracket::Angle
            : open == '[' && close == ']'           ? EFretBracket::Square
            : open == '(' && close == ')'           ? EFretBracket::Round
                                                    : EFretBracket::None;
        if (marks.Bracket != EFretBracket::None) {
            --before;
            ++after;
        }
    }
    marks.Before = before > part.ContentStart ? SymbolAt(line, part, before - 1) : '\0';
    marks.After = SymbolAt(line, part, after);
    // A lone '=' after a fret in a line of '-' dashes: let it ring.
    if (!marks.After && after + 1 < part.End && cells[after] == '='
        && (cells[after + 1] == '-' || cells[after + 1] == '|'
            || (ClassOf(cells[after + 1]) & Blank)))
        marks.After = '=';
    MarkFromRows(rowSpans, k, marks);
}

}

size_t ReadFrets(const TLine& line, const TPart& part, uint16_t stringNo, const TStaffCells& staff,
    const TColumnPool& digitPool, TFretSink onFret, std::vector<TFretMarks>& marks,
    size_t marksUsed)
{
    const std::string_view cells = line.Cells;
    const size_t first = part.ContentStart;
    const size_t stop = part.End;
    const size_t start = staff.Start;
    const auto isLetter = [&cells](size_t k) { return IsLetter(cells[k]); };
    const uint32_t* digit = digitPool.Data() + part.FirstDigit;
    const uint32_t* const lastDigit = digit + part.DigitCount;
    // Kept in locals, which the call to the sink cannot be taken to change; each fret has a
    // digit, so the part's digits make room for its marks.
    const int64_t* const columns = staff.TimeColumns.data();
    const std::vector<TRowSpan>& rowSpans = staff.RowSpans;
    // Doubling stops at the room made up front, which a step past it would copy.
    const size_t needed = marksUsed + part.DigitCount;
    if (marks.size() < needed) {
        const size_t capacity = marks.capacity();
        const size_t doubled = 2 * marks.size();
        marks.resize(std::max(needed, needed <= capacity ? std::min(doubled, capacity) : doubled));
    }
    TFretMarks* const marksBegin = marks.data();
    while (digit != lastDigit && *digit < stop) {
        // The pool holds every digit of the body, so a run of digits is a run in the pool.
        const size_t c = *digit++;
        size_t runEnd = c + 1;
        while (digit != lastDigit && *digit == runEnd && runEnd < stop) {
            ++digit;
            ++runEnd;
        }
        // Most runs stand between dashes: no word touches them, and a fret that is the whole
        // run has no marks of its own.
        const bool dashed
            = (c == first || cells[c - 1] == '-') && (runEnd == stop || cells[runEnd] == '-');
        // Digits touching a word are part of the text (Bar12, 3rd time).
        if (!dashed
            && ((c >= first + 3 && isLetter(c - 1) && isLetter(c - 2) && isLetter(c - 3))
                || (runEnd + 3 <= stop && isLetter(runEnd) && isLetter(runEnd + 1)
                    && isLetter(runEnd + 2))))
            continue;
        // Most frets are a lone digit between dashes.
        if (dashed && runEnd == c + 1) {
            MarkFromRows(rowSpans, c, marksBegin[marksUsed]);
            onFret(columns[c - start], stringNo, static_cast<uint16_t>(cells[c] - '0'));
            ++marksUsed;
            continue;
        }
        for (size_t k = c; k < runEnd;) {
            auto fret = static_cast<uint16_t>(cells[k] - '0');
            size_t digits = 1;
            if (k + 1 < runEnd) {
                const auto twoDigits = static_cast<uint16_t>(fret * 10 + (cells[k + 1] - '0'));
                if (twoDigits >= 10 && twoDigits <= 24) {
                    fret = twoDigits;
                    digits = 2;
                }
            }
            TFretMarks& fretMarks = marksBegin[marksUsed];
            const bool alone = k == c && k + digits == runEnd;
            if (dashed && alone)
                MarkFromRows(rowSpans, k, fretMarks);
            else
                ReadMarks(line, part, k, digits, alone, rowSpans, fretMarks);
            onFret(columns[k - start], stringNo, fret);
            ++marksUsed;
            k += digits;
        }
    }
    return marksUsed;
}

void ReadMuted(const TLine& line, const TPart& part, uint16_t stringNo, const TStaffCells& staff,
    const TColumnPool& crosses, std::vector<TMutedNote>& muted)
{
    const std::string_view cells = line.Cells;
    const size_t start = staff.Start;
    const uint32_t* const first = crosses.Data() + part.FirstCross;
    for (const uint32_t* cross = first; cross != first + part.CrossCount && *cross < part.End;
         ++cross) {
        const size_t k = *cross;
        const auto apart = [&](size_t c) {
            return c < part.ContentStart || c >= part.End
                || !(ClassOf(cells[c]) & (Letter | Digit));
        };
        if (!apart(k - 1) || !apart(k + 1))
            continue;
        TMutedNote note { staff.TimeColumns[k - start], stringNo, {} };
        if (k > part.ContentStart && k + 1 < part.End && cells[k - 1] == '('
            && cells[k + 1] == ')') {
            note.Marks.Bracket = EFretBracket::Round;
            note.Marks.Before = k > part.ContentStart + 1 ? SymbolAt(line, part, k - 2) : '\0';
            note.Marks.After = SymbolAt(line, part, k + 2);
        } else {
            note.Marks.Before = k > part.ContentStart ? SymbolAt(line, part, k - 1) : '\0';
            note.Marks.After = SymbolAt(line, part, k + 1);
        }
        MarkFromRows(staff.RowSpans, k, note.Marks);
        muted.push_back(note);
    }
}
