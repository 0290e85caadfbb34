#include "SmartTabReader.h"

#include "TextLines.h"

#include <algorithm>
#include <bit>
#include <deque>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t StringsPerStaff = 6;
// Staffs side by side on the same lines; further bodies on a line are read as its tail.
constexpr size_t MaxParts = 4;
// A blank run this long ends a body.
constexpr size_t PartGap = 3;
// How far the ends of aligned lines may lie apart.
constexpr size_t EndSlack = 4;
// How many bytes of text the reader first makes room for a staff and for a fret for.
constexpr size_t BytesPerStaff = 256;
constexpr size_t BytesPerFret = 16;
// What a non-ASCII character other than a dash or a blank becomes in a line's cells.
constexpr char NonAscii = '\x80';

enum : uint8_t {
    Blank = 1,
    Bar = 2, // '|' and ':'
    Dash = 4, // '-', '=', '~' and the non-ASCII dashes, which become '-'
    Digit = 8,
    Letter = 16,
    SoftBar = 32, // '+', '[', ']' and, next to a '|', '*' and 'o': bar symbols in some places
    Cross = 64, // 'x' and 'X', which may be muted notes
};

constexpr std::array<uint8_t, 256> MakeClasses()
{
    std::array<uint8_t, 256> classes {};
    classes[' '] = classes['\t'] = Blank;
    classes['|'] = classes[':'] = Bar;
    classes['-'] = classes['='] = classes['~'] = Dash;
    for (char c = '0'; c <= '9'; ++c)
        classes[static_cast<uint8_t>(c)] = Digit;
    for (char c = 'a'; c <= 'z'; ++c)
        classes[static_cast<uint8_t>(c)] = classes[static_cast<uint8_t>(c - 'a' + 'A')] = Letter;
    for (const char c : std::string_view("+[]*o"))
        classes[static_cast<uint8_t>(c)] |= SoftBar;
    classes['x'] |= Cross;
    classes['X'] |= Cross;
    return classes;
}

constexpr std::array<uint8_t, 256> Classes = MakeClasses();

// Which characters stand as themselves in a fret's marks: no dash, bar, blank or digit.
constexpr std::array<bool, 256> MakeMarks()
{
    std::array<bool, 256> marks {};
    for (size_t c = 1; c < 256; ++c)
        marks[c] = !(Classes[c] & (Blank | Bar | Digit)) && c != '-' && c != '=';
    return marks;
}

constexpr std::array<bool, 256> Marks = MakeMarks();

uint8_t ClassOf(char c)
{
    return Classes[static_cast<uint8_t>(c)];
}

// Whether c stands beside a '|' in a repeat sign: ':', '*' or 'o'.
bool IsRepeatDots(char c)
{
    return c == ':' || c == '*' || c == 'o';
}

// Whether c is an ASCII letter, without a look into the table.
bool IsLetter(char c)
{
    return static_cast<uint8_t>((c | 0x20) - 'a') < 26;
}

// Cells are looked at this many at a time; bit n of a mask stands for the nth of them.
constexpr size_t Wide = 16;

// Which of Wide cells belong to the classes most of a string line is made of.
struct TCellMasks
{
    uint32_t Dashes; // '-', '=', '~'
    uint32_t Digits;
    uint32_t Bars; // '|' and ':'
    uint32_t Pipes; // '|'
};

// The masks of the Wide cells from column k of cells, of which those past the end are in none.
inline TCellMasks MasksAt(std::string_view cells, size_t k)
{
    TCellMasks masks {};
#if defined(__SSE2__)
    // Near the end the Wide cells before it are read, and the bits shifted into place.
    const size_t size = cells.size();
    if (size >= Wide) {
        const size_t from = std::min(k, size - Wide);
        const size_t shift = k - from;
        const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells.data() + from));
        const auto is = [wide](char c) { return _mm_cmpeq_epi8(wide, _mm_set1_epi8(c)); };
        const auto bits
            = [shift](__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)) >> shift; };
        const __m128i pipes = is('|');
        masks.Dashes = bits(_mm_or_si128(_mm_or_si128(is('-'), is('=')), is('~')));
        // Bytes compare as signed: those of non-ASCII characters lie below '0'.
        masks.Digits = bits(_mm_and_si128(_mm_cmpgt_epi8(wide, _mm_set1_epi8('0' - 1)),
            _mm_cmplt_epi8(wide, _mm_set1_epi8('9' + 1))));
        masks.Pipes = bits(pipes);
        masks.Bars = bits(_mm_or_si128(pipes, is(':')));
        return masks;
    }
#endif
    for (size_t n = 0; n < Wide && k + n < cells.size(); ++n) {
        const uint8_t kind = ClassOf(cells[k + n]);
        const uint32_t bit = uint32_t { 1 } << n;
        masks.Dashes |= kind & Dash ? bit : 0;
        masks.Digits |= kind & Digit ? bit : 0;
        masks.Bars |= kind & Bar ? bit : 0;
        masks.Pipes |= cells[k + n] == '|' ? bit : 0;
    }
    return masks;
}

// The bits of the first count cells.
uint32_t FirstCells(size_t count)
{
    return static_cast<uint32_t>((uint64_t { 1 } << count) - 1);
}

size_t HighestBit(uint32_t bits)
{
    return static_cast<size_t>(31 - std::countl_zero(bits));
}

// The offset of the first byte of a non-ASCII character in text from offset from on, the text's
// size if there is none.
size_t FindNonAscii(std::string_view text, size_t from)
{
    size_t i = from;
#if defined(__SSE2__)
    // Most texts are ASCII: 64 bytes are looked at with one test.
    const auto load = [&text](size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    };
    for (; i + 64 <= text.size(); i += 64)
        if (_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(load(i), load(i + 16)), _mm_or_si128(load(i + 32), load(i + 48)))))
            break;
    for (; i + 16 <= text.size(); i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i))))
            break;
#endif
    while (i < text.size() && !(text[i] & 0x80))
        ++i;
    return i;
}

bool IsAscii(std::string_view line)
{
    return FindNonAscii(line, 0) == line.size();
}

// Whether line holds an ASCII dash: '-', '=' or '~'.
bool HoldsAsciiDash(std::string_view line)
{
    const auto isDash = [](char c) { return c == '-' || c == '=' || c == '~'; };
#if defined(__SSE2__)
    if (line.size() >= 16) {
        const auto dashes = [](const char* bytes) {
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            const auto is = [sixteen](char c) { return _mm_cmpeq_epi8(sixteen, _mm_set1_epi8(c)); };
            return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(is('-'), is('=')), is('~'))) != 0;
        };
        // Most lines that hold one are string lines, with a dash among their first cells.
        for (size_t i = 0; i + 16 <= line.size(); i += 16)
            if (dashes(line.data() + i))
                return true;
        return dashes(line.data() + line.size() - 16);
    }
#endif
    return std::any_of(line.begin(), line.end(), isDash);
}

// The cell of one code point: dashes and box-drawing horizontals become '-', a no-break space
// ' ', anything else NonAscii.
char CellOf(uint32_t codePoint)
{
    if ((codePoint >= 0x2010 && codePoint <= 0x2015) || codePoint == 0x2212 || codePoint == 0x2500
        || codePoint == 0x2501 || codePoint == 0x2550)
        return '-';
    return codePoint == 0xA0 ? ' ' : NonAscii;
}

// Writes line into cells, one byte a code point, and the byte offset of each cell (and of the
// line's end) into byteOf. A stray UTF-8 continuation byte belongs to the character before it.
void Normalize(std::string_view line, std::string& cells, std::vector<uint32_t>& byteOf)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const size_t size = line.size();
    for (size_t i = 0; i < size;) {
        size_t next = i + 1;
        while (next < size && (bytes[next] & 0xC0) == 0x80)
            ++next;
        byteOf.push_back(static_cast<uint32_t>(i));
        const unsigned char lead = bytes[i];
        if (lead < 0x80)
            cells += static_cast<char>(lead);
        else if ((lead & 0xE0) == 0xC0 && next == i + 2)
            cells += CellOf((lead & 0x1Fu) << 6 | (bytes[i + 1] & 0x3Fu));
        else if ((lead & 0xF0) == 0xE0 && next == i + 3)
            cells += CellOf(
                (lead & 0x0Fu) << 12 | (bytes[i + 1] & 0x3Fu) << 6 | (bytes[i + 2] & 0x3Fu));
        else
            cells += NonAscii;
        i = next;
    }
    byteOf.push_back(static_cast<uint32_t>(size));
}

// Columns of a block's lines, appended a line at a time; room for a line's columns is made before
// it is read, so that adding one is a plain store.
class TColumnPool
{
public:
    void MakeRoom(size_t columns)
    {
        if (Columns.size() < Used + columns)
            Columns.resize(std::max(Used + columns, 2 * Columns.size()));
    }
    void Push(uint32_t column) { Columns[Used++] = column; }
    size_t Size() const { return Used; }
    const uint32_t* Data() const { return Columns.data(); }
    void Truncate(size_t size) { Used = size; }
    void Clear() { Used = 0; }

private:
    std::vector<uint32_t> Columns;
    size_t Used = 0;
};

// One body of a string line: a staff's line, with the name in front of it.
struct TPart
{
    size_t Start; // the first column after the name and its blanks
    size_t ContentStart; // the first column that holds a cell of the staff
    size_t End; // the column after the body
    size_t TailStart; // the text after the body, without blanks around it
    size_t TailEnd;
    uint32_t FirstBar; // the '|' columns of the body, in the reader's bar pool
    uint32_t BarCount;
    uint32_t FirstDigit; // the digit columns of the segment, tail too, in the digit pool
    uint32_t DigitCount;
    uint32_t FirstCross; // the 'x' and 'X' columns of the segment, in the cross pool
    uint32_t CrossCount;
    bool Dots; // it holds a ':', '*' or 'o', which may stand beside a '|' as a repeat sign
    std::array<char, 3> Name;
    bool Named;
};

// A string line of a block.
struct TLine
{
    // Left unset: a line's parts are filled as they are found.
    TLine() { }

    std::string_view Cells; // one byte a column
    const std::vector<uint32_t>* ByteOf; // the byte offset of each column, null when the same
    size_t Offset; // of the line in the text
    int64_t LineNo;
    std::array<TPart, MaxParts> Parts;
    size_t PartCount;
};

// Reads a string name at column i of cells; returns the column after it, or i.
size_t NameEnd(std::string_view cells, size_t i)
{
    const auto separates = [cells](size_t k) {
        return k == cells.size() || (ClassOf(cells[k]) & (Blank | Bar | Dash)) || cells[k] == ')'
            || cells[k] == '+' || cells[k] == '[';
    };
    const char letter = static_cast<char>(cells[i] | 0x20);
    if (letter < 'a' || letter > 'h')
        return i;
    if (i + 1 < cells.size() && (cells[i + 1] == '#' || cells[i + 1] == 'b') && separates(i + 2))
        return i + 2;
    return separates(i + 1) ? i + 1 : i;
}

// A stretch of a marking row: the columns [Start, End) a marking covers.
struct TRowSpan
{
    size_t Start;
    size_t End;
    bool PalmMute; // else a harmonic marking
};

bool IsRowFiller(char c)
{
    return c == '-' || c == '.' || c == '_' || c == '>' || c == '~' || c == '=';
}

// The length of the marking word at column i of cells, 0 for none; palmMute tells which it is.
size_t MarkingWord(std::string_view cells, size_t i, bool& palmMute)
{
    static constexpr struct
    {
        std::string_view Word;
        bool PalmMute;
    } words[] = { { "p.m.", true }, { "p.m", true }, { "pm", true }, { "n.h.", false },
        { "n.h", false }, { "nh", false }, { "harm.", false }, { "harm", false } };
    if (i > 0 && (ClassOf(cells[i - 1]) & (Letter | Digit)))
        return 0;
    for (const auto& word : words) {
        if (cells.size() - i < word.Word.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < word.Word.size() && same; ++k)
            same = static_cast<char>(cells[i + k] | 0x20) == word.Word[k]
                || (word.Word[k] == '.' && cells[i + k] == '.');
        const size_t end = i + word.Word.size();
        if (same && (end == cells.size() || !(ClassOf(cells[end]) & (Letter | Digit)))) {
            palmMute = word.PalmMute;
            return word.Word.size();
        }
    }
    return 0;
}

// The spans of a marking row; none when cells are not one.
std::vector<TRowSpan> MarkingRow(std::string_view cells)
{
    std::vector<TRowSpan> spans;
    size_t i = 0;
    while (i < cells.size()) {
        const char c = cells[i];
        bool palmMute = false;
        if ((ClassOf(c) & Blank) || IsRowFiller(c) || c == '|') {
            ++i;
        } else if (const size_t length = MarkingWord(cells, i, palmMute)) {
            size_t end = i + length;
            while (end < cells.size()) {
                if (IsRowFiller(cells[end])) {
                    ++end;
                } else if ((ClassOf(cells[end]) & Blank) && end + 1 < cells.size()
                    && IsRowFiller(cells[end + 1])) {
                    ++end;
                } else {
                    end += cells[end] == '|' ? 1 : 0;
                    break;
                }
            }
            spans.push_back({ i, end, palmMute });
            i = end;
        } else {
            return {};
        }
    }
    return spans;
}

// The column of the first cell of line that is no blank, its size if there is none.
size_t FirstNonBlank(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return i;
}

// False when line is surely no marking row: its first cell other than a blank, a filler or a
// bar starts no marking word. Most lines above a staff are headings, chords and lyrics.
bool MayBeMarkingRow(std::string_view line)
{
    size_t i = 0;
    while (
        i < line.size() && ((ClassOf(line[i]) & Blank) || IsRowFiller(line[i]) || line[i] == '|'))
        ++i;
    if (i == line.size())
        return false;
    // A non-ASCII character may be a dash or a blank, and is left to the full reading.
    const char c = static_cast<char>(line[i] | 0x20);
    return c == 'p' || c == 'n' || c == 'h' || static_cast<uint8_t>(line[i]) >= 0x80;
}

std::string Plural(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

class TSmartReader
{
public:
    explicit TSmartReader(std::string_view text, TFretSink onFret)
        : Text(text)
        , OnFret(onFret)
        , NonAsciiAt(FindNonAscii(text, 0))
    {
        // Room made up front spares most texts the moves of growing lists (a staff is some
        // hundreds of bytes); room never written costs no memory.
        Reading.StaffList.reserve(text.size() / BytesPerStaff);
        Reading.Marks.reserve(text.size() / BytesPerFret);
    }

    void Read()
    {
        ForEachLine(Text, [this](std::string_view line) {
            ++LineNo;
            if (IsMarkingRow(line) || !AddStringLine(line)) {
                EndBlock();
                Above = { Above[1], line };
                AboveNo = { AboveNo[1], LineNo };
                return;
            }
            if (Block.size() == 1) {
                BlockAbove = Above;
                BlockAboveNo = AboveNo;
            }
        });
        EndBlock();
        Reading.Marks.resize(MarksUsed);
        Reading.Frets = static_cast<int64_t>(MarksUsed); // one for each fret
        if (Reading.Staffs > 0)
            Reading.TotalLength = NextColumn;
    }

    TSmartReading Reading;

private:
    // The cells of a line that is no string line.
    std::string_view CellsOf(std::string_view line, std::string& normal) const
    {
        if (IsAscii(line))
            return line;
        std::vector<uint32_t> byteOf;
        Normalize(line, normal, byteOf);
        return normal;
    }

    bool IsMarkingRow(std::string_view line) const
    {
        // Most lines are string lines or text: a marking row starts with a marking or a blank.
        const size_t first = FirstNonBlank(line);
        if (first == line.size())
            return false;
        const char c = static_cast<char>(line[first] | 0x20);
        if (c != 'p' && c != 'n' && c != 'h')
            return false;
        std::string normal;
        return !MarkingRow(CellsOf(line, normal)).empty();
    }

    // The spans of the marking rows right above the block's first line.
    std::vector<TRowSpan> SpansAbove() const
    {
        std::vector<TRowSpan> spans;
        // A blank line parts the staff from what stands above it.
        if (FirstNonBlank(BlockAbove[1]) == BlockAbove[1].size())
            return spans;
        for (size_t n = 0; n < Above.size(); ++n) {
            const int64_t wanted = Block.front().LineNo - static_cast<int64_t>(Above.size() - n);
            if (BlockAboveNo[n] != wanted || !MayBeMarkingRow(BlockAbove[n]))
                continue;
            std::string normal;
            const std::vector<TRowSpan> row = MarkingRow(CellsOf(BlockAbove[n], normal));
            spans.insert(spans.end(), row.begin(), row.end());
        }
        return spans;
    }

    // Whether line, which follows the lines asked about before, holds a non-ASCII character; the
    // text is searched for them once, front to back.
    bool HoldsNonAscii(std::string_view line)
    {
        const auto from = static_cast<size_t>(line.data() - Text.data());
        if (NonAsciiAt < from)
            NonAsciiAt = FindNonAscii(Text, from);
        return NonAsciiAt < from + line.size();
    }

    // Adds line to the block when it is a string line.
    bool AddStringLine(std::string_view line)
    {
        const bool nonAscii = HoldsNonAscii(line);
        // A body holds dashes, which in a line of ASCII characters are ASCII dashes.
        if (!nonAscii && !HoldsAsciiDash(line))
            return false;
        // Parts are filled as they are found.
        TLine& found = Block.emplace_back();
        found.Cells = line;
        found.ByteOf = nullptr;
        found.Offset = static_cast<size_t>(line.data() - Text.data());
        found.LineNo = LineNo;
        found.PartCount = 0;
        if (nonAscii) {
            std::string& cells = NormalCells.emplace_back();
            std::vector<uint32_t>& byteOf = NormalBytes.emplace_back();
            Normalize(line, cells, byteOf);
            found.Cells = cells;
            found.ByteOf = &byteOf;
        }
        const size_t barsBefore = BarPool.Size();
        const size_t digitsBefore = DigitPool.Size();
        const size_t crossesBefore = CrossPool.Size();
        if (!ReadParts(found)) {
            BarPool.Truncate(barsBefore);
            DigitPool.Truncate(digitsBefore);
            CrossPool.Truncate(crossesBefore);
            if (found.ByteOf) {
                NormalCells.pop_back();
                NormalBytes.pop_back();
            }
            Block.pop_back();
            return false;
        }
        return true;
    }

    // Reads the bodies of line; false when it holds none.
    bool ReadParts(TLine& line)
    {
        const std::string_view cells = line.Cells;
        const size_t size = cells.size();
        // A column goes into each pool at most once.
        BarPool.MakeRoom(size);
        DigitPool.MakeRoom(size);
        CrossPool.MakeRoom(size);
        size_t i = 0;
        while (i < size && (ClassOf(cells[i]) & Blank))
            ++i;
        while (i < size && line.PartCount < MaxParts) {
            size_t segmentEnd = 0;
            const size_t barsBefore = BarPool.Size();
            const size_t digitsBefore = DigitPool.Size();
            const size_t crossesBefore = CrossPool.Size();
            if (!ReadPart(cells, i, line.Parts[line.PartCount], segmentEnd)) {
                BarPool.Truncate(barsBefore);
                DigitPool.Truncate(digitsBefore);
                CrossPool.Truncate(crossesBefore);
                break;
            }
            ++line.PartCount;
            i = segmentEnd;
            while (i < size && (ClassOf(cells[i]) & Blank))
                ++i;
        }
        if (line.PartCount == 0)
            return false;
        // Whatever follows the last body is its tail.
        TPart& last = line.Parts[line.PartCount - 1];
        if (i < size) {
            size_t end = size;
            while (ClassOf(cells[end - 1]) & Blank)
                --end;
            if (last.TailStart == last.TailEnd)
                last.TailStart = i;
            last.TailEnd = end;
        }
        return true;
    }

    // Reads a body with its name from column i (no blank) of cells up to a run of PartGap blanks.
    bool ReadPart(std::string_view cells, size_t i, TPart& part, size_t& segmentEnd)
    {
        const size_t size = cells.size();
        const size_t nameEnd = NameEnd(cells, i);
        part.Named = nameEnd > i;
        part.Name = {};
        for (size_t k = i; k < nameEnd; ++k)
            part.Name[k - i] = cells[k];
        // Blanks after a name only line it up with the others.
        part.Start = nameEnd;
        while (part.Start < size && (ClassOf(cells[part.Start]) & Blank))
            ++part.Start;
        part.ContentStart
            = part.Start < size && cells[part.Start] == ')' ? part.Start + 1 : part.Start;
        size_t first = part.ContentStart;
        while (first < size && (ClassOf(cells[first]) & Blank))
            ++first;
        // One pass over the segment, which ends at a run of PartGap blanks: the last dash or bar
        // in it ends the body.
        size_t end = first;
        size_t lastMark = size;
        size_t blanks = 0;
        size_t dashes = 0;
        // Without a name, a blank lies only between dashes and bars: no lyrics or counting.
        size_t strayBlank = size;
        // The cells up to here start no run of dashes, digits and bars (text, fillers).
        size_t noRunUntil = first;
        uint8_t before = Dash | Bar; // Dash | Bar after a dash or a bar, else 0
        uint32_t colons = 0; // the ':' of the runs taken
        bool dots = false;
        part.FirstDigit = static_cast<uint32_t>(DigitPool.Size());
        part.FirstBar = static_cast<uint32_t>(BarPool.Size());
        part.FirstCross = static_cast<uint32_t>(CrossPool.Size());
        for (size_t k = first; k < size; ++k) {
            // Most of a string line is dashes, digits and bars, taken Wide cells at a time.
            if (blanks == 0 && k >= noRunUntil) {
                // Takes the first run cells of masks from column k, all dashes, digits or bars.
                const auto take = [&](const TCellMasks& masks, size_t run) {
                    const uint32_t marks = masks.Dashes | masks.Bars;
                    const uint32_t leading = FirstCells(run);
                    colons |= (masks.Bars ^ masks.Pipes) & leading;
                    for (uint32_t digits = masks.Digits & leading; digits; digits &= digits - 1)
                        DigitPool.Push(static_cast<uint32_t>(
                            k + static_cast<size_t>(std::countr_zero(digits))));
                    for (uint32_t pipes = masks.Pipes & leading; pipes; pipes &= pipes - 1)
                        BarPool.Push(static_cast<uint32_t>(
                            k + static_cast<size_t>(std::countr_zero(pipes))));
                    if (marks & leading) {
                        lastMark = k + HighestBit(marks & leading);
                        // Only whether there are one or two dashes counts.
                        const uint32_t dashBits = masks.Dashes & leading;
                        dashes += dashBits & (dashBits - 1) ? 2 : dashBits ? 1 : 0;
                    }
                };
                // The dashes and bars of the last Wide cells taken whole, of which the last
                // tells what stands before the cells that follow.
                uint32_t wholeMarks = before ? 1u << (Wide - 1) : 0;
                for (;;) {
                    const TCellMasks masks = MasksAt(cells, k);
                    const uint32_t plain = masks.Dashes | masks.Bars | masks.Digits;
                    // A branch, not a sum: the next cells are read without waiting for these.
                    if (plain == FirstCells(Wide)) {
                        take(masks, Wide);
                        wholeMarks = masks.Dashes | masks.Bars;
                        k += Wide;
                        end = k;
                        continue;
                    }
                    const auto run = static_cast<size_t>(std::countr_one(plain));
                    noRunUntil = k + run
                        + static_cast<size_t>(
                            std::countr_zero((plain >> run) | (uint32_t { 1 } << (Wide - run))));
                    if (run > 0) {
                        take(masks, run);
                        before = (masks.Dashes | masks.Bars) >> (run - 1) & 1 ? Dash | Bar : 0;
                        k += run;
                        end = k;
                    } else {
                        before = wholeMarks >> (Wide - 1) ? Dash | Bar : 0;
                    }
                    break;
                }
                if (k == size)
                    break;
            }
            const uint8_t kind = ClassOf(cells[k]);
            if (kind & Digit)
                DigitPool.Push(static_cast<uint32_t>(k));
            else if (kind & Cross)
                CrossPool.Push(static_cast<uint32_t>(k));
            if (kind & Blank) {
                if (++blanks == PartGap)
                    break;
                continue;
            }
            if (blanks > 0 && !((before & kind) & (Dash | Bar)) && strayBlank == size)
                strayBlank = k - blanks;
            blanks = 0;
            before = kind & (Dash | Bar) ? Dash | Bar : 0;
            end = k + 1;
            if (kind & (Dash | Bar)) {
                lastMark = k;
                dashes += kind & Dash ? 1 : 0;
                if (cells[k] == '|')
                    BarPool.Push(static_cast<uint32_t>(k));
            }
            dots = dots || IsRepeatDots(cells[k]);
        }
        segmentEnd = end;
        if (lastMark == size)
            return false;
        part.End = lastMark + 1;
        if (!(ClassOf(cells[lastMark]) & Bar))
            while (part.End < end && !(ClassOf(cells[part.End]) & Blank))
                ++part.End;
        part.TailStart = part.End;
        while (part.TailStart < end && (ClassOf(cells[part.TailStart]) & Blank))
            ++part.TailStart;
        part.TailEnd = end;
        part.BarCount = static_cast<uint32_t>(BarPool.Size() - part.FirstBar);
        part.DigitCount = static_cast<uint32_t>(DigitPool.Size() - part.FirstDigit);
        part.CrossCount = static_cast<uint32_t>(CrossPool.Size() - part.FirstCross);
        part.Dots = dots || colons != 0;
        return part.End - part.Start >= 4 && dashes >= (part.Named ? 1u : 2u)
            && (part.Named || strayBlank >= part.End);
    }

    // Whether at most one bar of a has no bar of b in the next column on either side.
    bool BarsMatch(const TPart& a, const TPart& b) const
    {
        const uint32_t* barsB = BarPool.Data() + b.FirstBar;
        const uint32_t* endB = barsB + b.BarCount;
        const uint32_t* barsA = BarPool.Data() + a.FirstBar;
        size_t unmatched = 0;
        for (const uint32_t* bar = barsA; bar != barsA + a.BarCount; ++bar) {
            const size_t column = *bar;
            while (barsB != endB && *barsB + 1 < column)
                ++barsB;
            unmatched += (barsB == endB || *barsB > column + 1) ? 1 : 0;
            if (unmatched > 1)
                return false;
        }
        return true;
    }

    // Whether a and b have as many bars, each a column at most from the other's: then every bar
    // of either has one of the other beside it.
    bool BarsPaired(const TPart& a, const TPart& b) const
    {
        if (a.BarCount != b.BarCount)
            return false;
        const uint32_t* barsA = BarPool.Data() + a.FirstBar;
        const uint32_t* barsB = BarPool.Data() + b.FirstBar;
        bool close = true;
        for (size_t k = 0; k < a.BarCount; ++k)
            close &= barsA[k] + 1 - barsB[k] <= 2;
        return close;
    }

    bool Aligned(const TPart& a, const TPart& b) const
    {
        return a.Start == b.Start && std::max(a.End, b.End) - std::min(a.End, b.End) <= EndSlack
            && (BarsPaired(a, b) || (BarsMatch(a, b) && BarsMatch(b, a)));
    }

    bool SameShape(const TPart& a, const TPart& b) const
    {
        if (a.Start != b.Start || a.End != b.End || a.Named != b.Named || a.BarCount != b.BarCount)
            return false;
        // A few bars each: a loop costs less than a call to compare them.
        const uint32_t* barsA = BarPool.Data() + a.FirstBar;
        const uint32_t* barsB = BarPool.Data() + b.FirstBar;
        for (size_t k = 0; k < a.BarCount; ++k)
            if (barsA[k] != barsB[k])
                return false;
        return true;
    }

    // Whether the parts partNo of six lines are aligned with each other, and how many of their
    // pairs have the very same shape.
    bool StaffAligned(const TLine* lines, size_t partNo, int64_t* sameShapes = nullptr) const
    {
        // Most staffs are six lines of the very same shape.
        bool allSame = lines[0].PartCount > partNo;
        for (size_t s = 1; s < StringsPerStaff && allSame; ++s)
            allSame = lines[s].PartCount > partNo
                && SameShape(lines[0].Parts[partNo], lines[s].Parts[partNo]);
        if (allSame) {
            if (sameShapes)
                *sameShapes = 15;
            return true;
        }
        int64_t same = 0;
        for (size_t s = 0; s < StringsPerStaff; ++s) {
            if (lines[s].PartCount <= partNo)
                return false;
            for (size_t t = s + 1; t < StringsPerStaff; ++t) {
                if (lines[t].PartCount <= partNo)
                    return false;
                const TPart& a = lines[s].Parts[partNo];
                const TPart& b = lines[t].Parts[partNo];
                // Lines of the same shape are aligned.
                if (SameShape(a, b))
                    ++same;
                else if (!Aligned(a, b))
                    return false;
            }
        }
        if (sameShapes)
            *sameShapes = same;
        return true;
    }

    void Skip(int64_t line, size_t lines, std::string reason)
    {
        Reading.Skipped.push_back({ line, static_cast<int64_t>(lines), std::move(reason) });
    }

    // Reports lines left out of the block, unless they are one or two without a name: brackets,
    // headings and lines of dashes.
    void SkipLeftOut(size_t first, size_t count)
    {
        const bool named = std::any_of(Block.begin() + static_cast<ptrdiff_t>(first),
            Block.begin() + static_cast<ptrdiff_t>(first + count),
            [](const TLine& line) { return line.Parts[0].Named; });
        if (count == 0 || (count <= 2 && !named))
            return;
        Skip(Block[first].LineNo, count,
            count < StringsPerStaff ? Plural(count, "string line", "string lines")
                : count == StringsPerStaff
                ? std::string("6 lines, not aligned")
                : std::to_string(count) + " lines, no six of them aligned");
    }

    // Reads the block's aligned runs of six lines as staffs, in the one way that makes the most
    // staffs and, of those, the most regular ones.
    void EndBlock()
    {
        const size_t count = Block.size();
        if (count > 0) {
            Best.assign(count + 1, TBest {});
            for (size_t i = count; i-- > 0;) {
                TBest best = Best[i + 1];
                best.TakeStaff = false;
                int64_t sameShapes = 0;
                if (i + StringsPerStaff <= count && StaffAligned(&Block[i], 0, &sameShapes)) {
                    const TBest& rest = Best[i + StringsPerStaff];
                    const TBest staff { rest.Staffs + 1, rest.SameShapes + sameShapes, rest.Ways,
                        true };
                    if (staff.Staffs > best.Staffs
                        || (staff.Staffs == best.Staffs && staff.SameShapes > best.SameShapes))
                        best = staff;
                    else if (staff.Staffs == best.Staffs && staff.SameShapes == best.SameShapes)
                        best.Ways = std::min(2, best.Ways + staff.Ways);
                }
                Best[i] = best;
            }
            if (Best[0].Ways > 1) {
                Skip(Block[0].LineNo, count,
                    std::to_string(count) + " lines, six of them align in more than one way");
            } else {
                size_t leftOut = 0;
                for (size_t i = 0; i < count;) {
                    if (Best[i].TakeStaff) {
                        SkipLeftOut(i - leftOut, leftOut);
                        leftOut = 0;
                        ReadStaffs(&Block[i]);
                        i += StringsPerStaff;
                    } else {
                        ++leftOut;
                        ++i;
                    }
                }
                SkipLeftOut(count - leftOut, leftOut);
            }
        }
        Block.clear();
        BarPool.Clear();
        DigitPool.Clear();
        CrossPool.Clear();
        if (!NormalCells.empty()) {
            NormalCells.clear();
            NormalBytes.clear();
        }
    }

    // Reads the staff of six lines and the staffs beside it on the same lines.
    void ReadStaffs(const TLine* lines)
    {
        // Bodies to the right on some of the lines only are read as their tails.
        size_t parts = MaxParts;
        for (size_t s = 0; s < StringsPerStaff; ++s)
            parts = std::min(parts, lines[s].PartCount);
        ReadStaff(lines, 0, parts == 1);
        for (size_t partNo = 1; partNo < parts; ++partNo) {
            if (StaffAligned(lines, partNo))
                ReadStaff(lines, partNo, partNo + 1 == parts);
            else
                Skip(lines[0].LineNo, StringsPerStaff, "6 lines right of a staff, not aligned");
        }
    }

    // The cell of line at column, 0 outside its part's cells.
    static char CellAt(const TLine& line, const TPart& part, size_t column)
    {
        return column >= part.ContentStart && column < part.End ? line.Cells[column] : '\0';
    }

    // Whether the cell at column of a part is a bar symbol where every line has one.
    static bool BarLike(const TLine& line, const TPart& part, size_t column)
    {
        const char c = line.Cells[column];
        if (c == '*' || c == 'o')
            return (column > part.ContentStart && line.Cells[column - 1] == '|')
                || (column + 1 < part.End && line.Cells[column + 1] == '|');
        return (ClassOf(c) & (Bar | SoftBar)) != 0;
    }

    // The repeat signs beside the '|' the staff's lines hold in column: dots right after it begin
    // a section, dots right before it end one.
    static uint8_t RepeatSignsBeside(const TLine* lines, size_t partNo, size_t column)
    {
        uint8_t signs = 0;
        for (size_t s = 0; s < StringsPerStaff; ++s) {
            const TPart& part = lines[s].Parts[partNo];
            const std::string_view cells = lines[s].Cells;
            if (column < part.ContentStart || column >= part.End || cells[column] != '|')
                continue;
            if (column + 1 < part.End && IsRepeatDots(cells[column + 1]))
                signs |= RepeatStart;
            if (column > part.ContentStart && IsRepeatDots(cells[column - 1]))
                signs |= RepeatEnd;
        }
        return signs;
    }

    // The symbol at column for a fret's marks: 0 for a dash, bar, blank, digit or nothing.
    static char SymbolAt(const TLine& line, const TPart& part, size_t column)
    {
        const char c = CellAt(line, part, column);
        if (!(Marks[static_cast<uint8_t>(c)]))
            return 0;
        return (c == '*' || c == 'o') && BarLike(line, part, column) ? '\0' : c;
    }

    static size_t LettersBefore(std::string_view cells, size_t column, size_t start)
    {
        size_t letters = 0;
        while (column > start && (ClassOf(cells[column - 1]) & Letter)) {
            --column;
            ++letters;
        }
        return letters;
    }

    static size_t LettersFrom(std::string_view cells, size_t column, size_t end)
    {
        size_t letters = 0;
        while (column < end && (ClassOf(cells[column]) & Letter)) {
            ++column;
            ++letters;
        }
        return letters;
    }

    TTextRange BytesOf(const TLine& line, size_t start, size_t end) const
    {
        const auto byte = [&line](size_t column) {
            return line.ByteOf ? static_cast<size_t>((*line.ByteOf)[column]) : column;
        };
        const size_t from = byte(start);
        return { static_cast<int64_t>(line.Offset + from), static_cast<int64_t>(byte(end) - from) };
    }

    // Reads the parts partNo of six lines as a staff; the last staff on the lines has as its
    // tails all that follows it.
    void ReadStaff(const TLine* lines, size_t partNo, bool last)
    {
        TSmartStaff& staff = Reading.StaffList.emplace_back();
        staff.Line = lines[0].LineNo;
        staff.FirstColumn = NextColumn;
        staff.FirstBar = Reading.Bars.size();
        size_t start = SIZE_MAX;
        size_t end = 0;
        bool dots = false;
        for (size_t s = 0; s < StringsPerStaff; ++s) {
            const TLine& line = lines[s];
            const TPart& part = line.Parts[partNo];
            start = std::min(start, part.ContentStart);
            end = std::max(end, part.End);
            staff.Names[s] = part.Name;
            dots = dots || part.Dots;
            const TPart& lastPart = line.Parts[last ? line.PartCount - 1 : partNo];
            const size_t tailStart = part.TailStart < part.TailEnd || &part == &lastPart
                ? part.TailStart
                : line.Parts[partNo + 1].Start;
            staff.Tails[s] = BytesOf(line, tailStart, std::max(tailStart, lastPart.TailEnd));
        }
        // The time column of every cell from start on; a column that takes no time has the
        // number of the next one, which no digit ever asks for.
        Columns.resize(end - start + Wide);
        const TLine& top = lines[0];
        const TPart& topPart = top.Parts[partNo];
        for (size_t c = start; c < end; ++c) {
            // Most columns hold a dash or a digit on the first string, taken Wide at a time.
            if (c >= topPart.ContentStart && c < topPart.End) {
                const TCellMasks masks = MasksAt(top.Cells.substr(0, topPart.End), c);
                if (const auto plain
                    = static_cast<size_t>(std::countr_one(masks.Dashes | masks.Digits))) {
                    // A local count, which the stores into Columns cannot be taken to change.
                    const int64_t next = NextColumn;
                    // Wide numbers are written, a constant count: those past the plain cells are
                    // written again as the columns they stand for are numbered.
                    int64_t* const columns = Columns.data() + (c - start);
                    for (size_t n = 0; n < Wide; ++n)
                        columns[n] = next + static_cast<int64_t>(n);
                    NextColumn = next + static_cast<int64_t>(plain);
                    c += plain - 1;
                    continue;
                }
            }
            // Most other columns are bar lines drawn with '|' across the staff: the first lines
            // with a '|' there take no time and make it a bar line.
            size_t pipes = 0;
            while (pipes < StringsPerStaff) {
                const TPart& part = lines[pipes].Parts[partNo];
                if (c < part.ContentStart || c >= part.End || lines[pipes].Cells[c] != '|')
                    break;
                ++pipes;
            }
            bool takesTime = false;
            bool barLine = pipes > 0;
            for (size_t s = pipes; s < StringsPerStaff && !takesTime; ++s) {
                const TLine& line = lines[s];
                const TPart& part = line.Parts[partNo];
                if (c < part.ContentStart || c >= part.End)
                    continue;
                const char cell = line.Cells[c];
                const uint8_t kind = ClassOf(cell);
                if (!(kind & (Blank | Bar | SoftBar)))
                    takesTime = true;
                else if (!(kind & Blank) && !BarLike(line, part, c))
                    takesTime = true;
                else
                    barLine = barLine || cell == '|' || cell == '+' || cell == '[' || cell == ']';
            }
            if (!takesTime && barLine) {
                if (Reading.Bars.size() == staff.FirstBar || Reading.Bars.back() != NextColumn) {
                    Reading.Bars.push_back(NextColumn);
                    Reading.BarSigns.push_back(0);
                }
                if (dots)
                    Reading.BarSigns.back() |= RepeatSignsBeside(lines, partNo, c);
            }
            Columns[c - start] = NextColumn;
            NextColumn += takesTime ? 1 : 0;
        }
        staff.BarCount = Reading.Bars.size() - staff.FirstBar;
        RowSpans.clear();
        if (lines == Block.data())
            RowSpans = SpansAbove();
        for (const TRowSpan& span : RowSpans) {
            const size_t first = std::max(span.Start, start);
            const size_t stop = std::min(span.End, end);
            if (first >= stop)
                continue;
            const TColumnSpan columns { Columns[first - start], Columns[stop - 1 - start] };
            (span.PalmMute ? staff.PalmMutes : staff.Harmonics).push_back(columns);
        }
        for (size_t s = 0; s < StringsPerStaff; ++s) {
            ReadFrets(lines[s], lines[s].Parts[partNo], static_cast<uint16_t>(s + 1), start);
            if (lines[s].Parts[partNo].CrossCount > 0)
                ReadMuted(lines[s], lines[s].Parts[partNo], static_cast<uint16_t>(s + 1), start);
        }
        ++Reading.Staffs;
    }

    // Marks a fret or muted note at column from the marking rows above.
    void MarkFromRows(size_t column, TFretMarks& marks) const
    {
        for (const TRowSpan& span : RowSpans)
            if (column >= span.Start && column < span.End)
                (span.PalmMute ? marks.PalmMute : marks.Harmonic) = true;
    }

    void ReadMuted(const TLine& line, const TPart& part, uint16_t stringNo, size_t start)
    {
        const std::string_view cells = line.Cells;
        const uint32_t* const crosses = CrossPool.Data() + part.FirstCross;
        for (const uint32_t* cross = crosses;
             cross != crosses + part.CrossCount && *cross < part.End; ++cross) {
            const size_t k = *cross;
            const auto apart = [&](size_t c) {
                return c < part.ContentStart || c >= part.End
                    || !(ClassOf(cells[c]) & (Letter | Digit));
            };
            if (!apart(k - 1) || !apart(k + 1))
                continue;
            TMutedNote muted { Columns[k - start], stringNo, {} };
            if (k > part.ContentStart && k + 1 < part.End && cells[k - 1] == '('
                && cells[k + 1] == ')') {
                muted.Marks.Bracket = EFretBracket::Round;
                muted.Marks.Before = k > part.ContentStart + 1 ? SymbolAt(line, part, k - 2) : '\0';
                muted.Marks.After = SymbolAt(line, part, k + 2);
            } else {
                muted.Marks.Before = k > part.ContentStart ? SymbolAt(line, part, k - 1) : '\0';
                muted.Marks.After = SymbolAt(line, part, k + 1);
            }
            MarkFromRows(k, muted.Marks);
            Reading.Muted.push_back(muted);
        }
    }

    void ReadFrets(const TLine& line, const TPart& part, uint16_t stringNo, size_t start)
    {
        const std::string_view cells = line.Cells;
        const size_t first = part.ContentStart;
        const size_t stop = part.End;
        const auto isLetter = [&cells](size_t k) { return IsLetter(cells[k]); };
        const uint32_t* digit = DigitPool.Data() + part.FirstDigit;
        const uint32_t* const lastDigit = digit + part.DigitCount;
        // Kept in locals, which the call to the sink cannot be taken to change; each fret has a
        // digit, so the part's digits make room for its marks.
        const TFretSink onFret = OnFret;
        const int64_t* const columns = Columns.data();
        // Doubling stops at the room made up front, which a step past it would copy.
        const size_t needed = MarksUsed + part.DigitCount;
        if (Reading.Marks.size() < needed) {
            const size_t capacity = Reading.Marks.capacity();
            const size_t doubled = 2 * Reading.Marks.size();
            Reading.Marks.resize(
                std::max(needed, needed <= capacity ? std::min(doubled, capacity) : doubled));
        }
        TFretMarks* const marksBegin = Reading.Marks.data();
        size_t marksUsed = MarksUsed;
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
                MarkFromRows(c, marksBegin[marksUsed]);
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
                TFretMarks& marks = marksBegin[marksUsed];
                const bool alone = k == c && k + digits == runEnd;
                if (dashed && alone)
                    MarkFromRows(k, marks);
                else
                    ReadMarks(line, part, k, digits, alone, marks);
                onFret(columns[k - start], stringNo, fret);
                ++marksUsed;
                k += digits;
            }
        }
        MarksUsed = marksUsed;
    }

    // The marks of the fret at column k of part, written with digits digits; alone tells that
    // no other digit touches it.
    void ReadMarks(const TLine& line, const TPart& part, size_t k, size_t digits, bool alone,
        TFretMarks& marks) const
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
        MarkFromRows(k, marks);
    }

    std::string_view Text;
    TFretSink OnFret;
    // The first non-ASCII character from the line last asked about on, as an offset in the text.
    size_t NonAsciiAt;
    int64_t LineNo = 0;
    int64_t NextColumn = 1;
    std::vector<TLine> Block;
    // Reading.Marks holds room for more marks than it holds; these first are written.
    size_t MarksUsed = 0;
    TColumnPool BarPool;
    TColumnPool DigitPool;
    TColumnPool CrossPool;
    // Cells of the block's lines that hold non-ASCII characters; a deque keeps them in place.
    std::deque<std::string> NormalCells;
    std::deque<std::vector<uint32_t>> NormalBytes;
    std::vector<int64_t> Columns;
    // The last two lines that were no string lines, with their numbers, and those before the block.
    std::array<std::string_view, 2> Above {};
    std::array<int64_t, 2> AboveNo {};
    std::array<std::string_view, 2> BlockAbove {};
    std::array<int64_t, 2> BlockAboveNo {};
    std::vector<TRowSpan> RowSpans; // of the staff being read
    // The best way to read the block from a line on.
    struct TBest
    {
        int64_t Staffs = 0;
        int64_t SameShapes = 0;
        int Ways = 1; // ways to read that many staffs as regular, 2 standing for more than one
        bool TakeStaff = false;
    };
    std::vector<TBest> Best;
};

}

TSmartReading ReadSmartTablature(std::string_view text, TFretSink onFret)
{
    TSmartReader reader(text, onFret);
    reader.Read();
    return std::move(reader.Reading);
}
