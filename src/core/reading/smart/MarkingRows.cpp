#include "MarkingRows.h"

#include <string>

namespace {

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

// The cells of a line that is no string line.
std::string_view CellsOf(std::string_view line, std::string& normal)
{
    if (IsAscii(line))
        return line;
    std::vector<uint32_t> byteOf;
    Normalize(line, normal, byteOf);
    return normal;
}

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

bool IsMarkingRowText(std::string_view line)
{
    std::string normal;
    return !MarkingRow(CellsOf(line, normal)).empty();
}

std::vector<TRowSpan> SpansAbove(const std::array<std::string_view, 2>& above,
    const std::array<int64_t, 2>& aboveNo, int64_t firstLine)
{
    std::vector<TRowSpan> spans;
    // A blank line parts the staff from what stands above it.
    if (FirstNonBlank(above[1]) == above[1].size())
        return spans;
    for (size_t n = 0; n < above.size(); ++n) {
        const int64_t wanted = firstLine - static_cast<int64_t>(above.size() - n);
        if (aboveNo[n] != wanted || !MayBeMarkingRow(above[n]))
            continue;
        std::string normal;
        const std::vector<TRowSpan> row = MarkingRow(CellsOf(above[n], normal));
        spans.insert(spans.end(), row.begin(), row.end());
    }
    return spans;
}
