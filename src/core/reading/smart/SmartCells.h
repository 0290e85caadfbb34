#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The smart reader's view of a line: one byte (a cell) for each character, and the classes of
// cells it reads by. Kept in the header: the stages test cells in their innermost loops.

constexpr size_t StringsPerStaff = 6;
// Staffs side by side on the same lines; further bodies on a line are read as its tail.
constexpr size_t MaxParts = 4;
// A blank run this long ends a body.
constexpr size_t PartGap = 3;
// How far the ends of aligned lines may lie apart.
constexpr size_t EndSlack = 4;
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

inline constexpr std::array<uint8_t, 256> Classes = MakeClasses();

// Which characters stand as themselves in a fret's marks: no dash, bar, blank or digit.
constexpr std::array<bool, 256> MakeMarks()
{
    std::array<bool, 256> marks {};
    for (size_t c = 1; c < 256; ++c)
        marks[c] = !(Classes[c] & (Blank | Bar | Digit)) && c != '-' && c != '=';
    return marks;
}

inline constexpr std::array<bool, 256> Marks = MakeMarks();

inline uint8_t ClassOf(char c)
{
    return Classes[static_cast<uint8_t>(c)];
}

// Whether c stands beside a '|' in a repeat sign: ':', '*' or 'o'.
inline bool IsRepeatDots(char c)
{
    return c == ':' || c == '*' || c == 'o';
}

// Whether c is an ASCII letter, without a look into the table.
inline bool IsLetter(char c)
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
inline uint32_t FirstCells(size_t count)
{
    return static_cast<uint32_t>((uint64_t { 1 } << count) - 1);
}

inline size_t HighestBit(uint32_t bits)
{
    return static_cast<size_t>(31 - std::countl_zero(bits));
}

// The offset of the first byte of a non-ASCII character in text from offset from on, the text's
// size if there is none.
inline size_t FindNonAscii(std::string_view text, size_t from)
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

inline bool IsAscii(std::string_view line)
{
    return FindNonAscii(line, 0) == line.size();
}

// Whether line holds an ASCII dash: '-', '=' or '~'.
inline bool HoldsAsciiDash(std::string_view line)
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

// Writes line into cells, one byte a code point, and the byte offset of each cell (and of the
// line's end) into byteOf. A stray UTF-8 continuation byte belongs to the character before it.
void Normalize(std::string_view line, std::string& cells, std::vector<uint32_t>& byteOf);
