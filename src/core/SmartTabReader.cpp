#include "SmartTabReader.h"

#include "TextLines.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int StringsPerStaff = 6;

enum : uint8_t {
    Blank = 1,
    Bar = 2,
    Dash = 4,
    Digit = 8,
    Symbol = 16, // technique symbols, muted notes and parentheses
    Name = 32,
    Other = 64, // no character of a string line's body
};

constexpr std::array<uint8_t, 256> MakeClasses()
{
    std::array<uint8_t, 256> classes {};
    classes[' '] = classes['\t'] = Blank;
    classes['|'] = classes[':'] = Bar;
    classes['-'] = Dash;
    for (char c = '0'; c <= '9'; ++c)
        classes[static_cast<uint8_t>(c)] = Digit;
    for (const char c : std::string_view("hpbrs/\\~v^txX()"))
        classes[static_cast<uint8_t>(c)] = Symbol;
    for (const char c : std::string_view("eEbBgGdDaA"))
        classes[static_cast<uint8_t>(c)] |= Name;
    return classes;
}

constexpr std::array<uint8_t, 256> Classes = MakeClasses();

constexpr std::array<uint8_t, 256> MakeBodyClasses()
{
    std::array<uint8_t, 256> classes = MakeClasses();
    for (uint8_t& kind : classes)
        kind = (kind & ~Name) ? static_cast<uint8_t>(kind & ~Name) : uint8_t { Other };
    return classes;
}

constexpr std::array<uint8_t, 256> BodyClasses = MakeBodyClasses();

uint8_t ClassOf(char c)
{
    return Classes[static_cast<uint8_t>(c)];
}

bool IsDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// Whether any of the eight bytes at bytes is a digit; string lines are ASCII, so no byte sum
// below carries into the next byte.
bool AnyDigit(const char* bytes)
{
    constexpr uint64_t Ones = 0x0101010101010101;
    uint64_t eight;
    std::memcpy(&eight, bytes, sizeof eight);
    const uint64_t atLeastZero = eight + Ones * (0x80 - '0');
    const uint64_t aboveNine = eight + Ones * (0x80 - '9' - 1);
    return (atLeastZero & ~aboveNine & Ones * 0x80) != 0;
}

// A cell of a string line's body takes time unless it holds a bar symbol or a blank.
bool TakesTime(char c)
{
    return !(ClassOf(c) & (Bar | Blank));
}

// One string line of a block: where its cells are and how it looks.
struct TStringLine
{
    std::string_view Text;
    size_t BodyStart; // first cell after the blanks and the name
    size_t BodyEnd; // after the closing bar line when a repeat count or nothing follows it
    size_t First; // first character that is no blank
    size_t Last; // last cell that is no blank
    bool Named;
    bool HasDigits;
    // No name, only dashes, bar lines, blanks and at most one number: a rhythm or triplet
    // bracket or a line of dashes, unless it stands in a staff.
    bool Weak;
};

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (ClassOf(text.front()) & Blank))
        text.remove_prefix(1);
    while (!text.empty() && (ClassOf(text.back()) & Blank))
        text.remove_suffix(1);
    return text;
}

// Nothing, or a repeat count: x3, 3x, [8x], (3x).
bool IsRepeatTail(std::string_view tail)
{
    tail = Trimmed(tail);
    if (tail.empty())
        return true;
    if (tail.size() >= 2
        && ((tail.front() == '[' && tail.back() == ']')
            || (tail.front() == '(' && tail.back() == ')')))
        tail = Trimmed(tail.substr(1, tail.size() - 2));
    if (tail.size() < 2)
        return false;
    if (tail.front() == 'x' || tail.front() == 'X')
        tail.remove_prefix(1);
    else if (tail.back() == 'x' || tail.back() == 'X')
        tail.remove_suffix(1);
    else
        return false;
    return !tail.empty() && std::all_of(tail.begin(), tail.end(), IsDigit);
}

// Whether line is a string line, and if so how it looks.
bool ReadStringLine(std::string_view line, TStringLine& found)
{
    if (line.find('-') == std::string_view::npos)
        return false;
    size_t i = 0;
    const size_t size = line.size();
    while (i < size && (ClassOf(line[i]) & Blank))
        ++i;
    if (i == size)
        return false;
    found.Text = line;
    found.First = i;
    found.Named = (ClassOf(line[i]) & Name) != 0;
    if (found.Named) {
        ++i;
        if (i < size && (line[i] == ')' || line[i] == ':'))
            ++i;
    }
    found.BodyStart = i;
    found.BodyEnd = size;
    // The closing bar line: the last '|', when only a repeat count or blanks follow it.
    size_t lastBar = size;
    while (lastBar > i
        && std::string_view(" \t0123456789xX[]()").find(line[lastBar - 1])
            != std::string_view::npos)
        --lastBar;
    if (lastBar > i && line[lastBar - 1] == '|' && IsRepeatTail(line.substr(lastBar)))
        found.BodyEnd = lastBar;

    // One pass of table look-ups over the body, then a closer look only where it is needed.
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    std::array<uint8_t, 4> seenBy {};
    for (; i + 4 <= found.BodyEnd; i += 4)
        for (size_t k = 0; k < 4; ++k)
            seenBy[k] |= BodyClasses[bytes[i + k]];
    uint8_t seen = seenBy[0] | seenBy[1] | seenBy[2] | seenBy[3];
    for (; i < found.BodyEnd; ++i)
        seen |= BodyClasses[bytes[i]];
    if ((seen & (Other | Dash)) != Dash)
        return false;
    found.Last = found.BodyEnd;
    while (found.Last > found.BodyStart && (ClassOf(line[found.Last - 1]) & Blank))
        --found.Last;
    found.Last = found.Last > found.BodyStart ? found.Last - 1 : found.BodyStart;
    found.HasDigits = (seen & Digit) != 0;
    found.Weak = !found.Named && !(seen & Symbol);
    if (found.Weak && found.HasDigits) {
        int numbers = 0;
        for (i = found.BodyStart; i < found.BodyEnd; ++i)
            if (IsDigit(line[i]) && (i == found.BodyStart || !IsDigit(line[i - 1])))
                ++numbers;
        found.Weak = numbers <= 1;
    }
    return true;
}

bool SameShape(const TStringLine& a, const TStringLine& b)
{
    return a.Named == b.Named && a.First == b.First && a.Last == b.Last;
}

// How much six lines look like one staff: the number that share the shape most of them have.
int StaffLikeness(const TStringLine* lines)
{
    int best = 0;
    for (int i = 0; i < StringsPerStaff; ++i) {
        int same = 0;
        for (int j = 0; j < StringsPerStaff; ++j)
            same += SameShape(lines[i], lines[j]) ? 1 : 0;
        best = std::max(best, same);
    }
    return best;
}

class TSmartReader
{
public:
    explicit TSmartReader(TFretSink onFret)
        : OnFret(onFret)
    { }

    void Read(std::string_view text)
    {
        ForEachLine(text, [this](std::string_view line) {
            ++LineNo;
            TStringLine found;
            if (ReadStringLine(line, found)) {
                if (Block.empty())
                    BlockLine = LineNo;
                Block.push_back(found);
            } else {
                EndBlock();
            }
        });
        EndBlock();
        if (Reading.Staffs > 0)
            Reading.TotalLength = NextColumn;
    }

    TSmartReading Reading;

private:
    // Reads the block as staffs, leaving out bracket lines and lines of dashes around and
    // between them, in the way that makes the most staffs and, of those, the most regular ones.
    void EndBlock()
    {
        const size_t count = Block.size();
        if (count == 0)
            return;
        if (count == StringsPerStaff) {
            ReadStaff(Block.data());
            Block.clear();
            return;
        }
        Best.assign(count + 1, TBest {});
        Best[count].Staffs = 0;
        for (size_t i = count; i-- > 0;) {
            TBest& best = Best[i];
            if (Block[i].Weak && Best[i + 1].Staffs >= 0)
                best = { Best[i + 1].Staffs, Best[i + 1].Likeness, false };
            if (i + StringsPerStaff <= count && Best[i + StringsPerStaff].Staffs >= 0) {
                const TBest& rest = Best[i + StringsPerStaff];
                const TBest staff { rest.Staffs + 1, rest.Likeness + StaffLikeness(&Block[i]),
                    true };
                if (staff.Staffs > best.Staffs
                    || (staff.Staffs == best.Staffs && staff.Likeness > best.Likeness))
                    best = staff;
            }
        }
        if (Best[0].Staffs > 0) {
            for (size_t i = 0; i < count;) {
                if (Best[i].TakeStaff) {
                    ReadStaff(&Block[i]);
                    i += StringsPerStaff;
                } else {
                    ++i;
                }
            }
        } else if (count > 2 || !std::all_of(Block.begin(), Block.end(), [](const auto& line) {
                       return line.Weak;
                   })) {
            // One or two bracket lines or lines of dashes alone are no attempt at a staff.
            Reading.Skipped.push_back({ BlockLine, static_cast<int64_t>(count) });
        }
        Block.clear();
    }

    void ReadStaff(const TStringLine* lines)
    {
        size_t start = lines[0].BodyStart;
        size_t end = 0;
        for (int s = 0; s < StringsPerStaff; ++s) {
            start = std::min(start, lines[s].BodyStart);
            end = std::max(end, lines[s].BodyEnd);
        }
        // The time column of every cell from start on; a column that takes no time has the
        // number of the next one, which no digit ever asks for.
        Columns.resize(end - start);
        const TStringLine& top = lines[0];
        for (size_t c = start; c < end; ++c) {
            // Most columns hold a dash or a note on the first string.
            bool takesTime = c >= top.BodyStart && c < top.BodyEnd && TakesTime(top.Text[c]);
            for (int s = 1; s < StringsPerStaff && !takesTime; ++s) {
                const TStringLine& line = lines[s];
                takesTime = c >= line.BodyStart && c < line.BodyEnd && TakesTime(line.Text[c]);
            }
            Columns[c - start] = NextColumn;
            NextColumn += takesTime ? 1 : 0;
        }
        for (int s = 0; s < StringsPerStaff; ++s) {
            const TStringLine& line = lines[s];
            if (!line.HasDigits)
                continue;
            const auto stringNo = static_cast<uint16_t>(s + 1);
            const std::string_view text = line.Text;
            for (size_t c = line.BodyStart; c < line.BodyEnd; ++c) {
                while (c + 8 <= line.BodyEnd && !AnyDigit(text.data() + c))
                    c += 8;
                if (c == line.BodyEnd || !IsDigit(text[c]))
                    continue;
                auto fret = static_cast<uint16_t>(text[c] - '0');
                if (c + 1 < line.BodyEnd && IsDigit(text[c + 1])) {
                    const auto twoDigits = static_cast<uint16_t>(fret * 10 + (text[c + 1] - '0'));
                    if (twoDigits >= 10 && twoDigits <= 24) {
                        OnFret(Columns[c - start], stringNo, twoDigits);
                        ++Reading.Frets;
                        ++c;
                        continue;
                    }
                }
                OnFret(Columns[c - start], stringNo, fret);
                ++Reading.Frets;
            }
        }
        ++Reading.Staffs;
    }

    TFretSink OnFret;
    int64_t LineNo = 0;
    int64_t BlockLine = 0;
    int64_t NextColumn = 1;
    std::vector<TStringLine> Block;
    std::vector<int64_t> Columns;
    // The best way to read the block from a line on.
    struct TBest
    {
        int64_t Staffs = -1; // -1: the lines from here on cannot be read as staffs
        int64_t Likeness = 0;
        bool TakeStaff = false;
    };
    std::vector<TBest> Best;
};

}

TSmartReading ReadSmartTablature(std::string_view text, TFretSink onFret)
{
    TSmartReader reader(onFret);
    reader.Read(text);
    return std::move(reader.Reading);
}
