/*
 * Maps each UTF-8 character of a line to one cell byte: dashes and box-drawing horizontals become
 * '-', a no-break space a blank, other non-ASCII NonAscii, while byteOf keeps each cell's byte
 * offset.
 */
#include "SmartCells.h"

#include "Utf8.h"

namespace {

// The cell of one code point: dashes and box-drawing horizontals become '-', a no-break space
// ' ', anything else NonAscii.
char CellOf(uint32_t codePoint)
{
    if ((codePoint >= 0x2010 && codePoint <= 0x2015) || codePoint == 0x2212 || codePoint == 0x2500
        || codePoint == 0x2501 || codePoint == 0x2550)
        return '-';
    return codePoint == 0xA0 ? ' ' : NonAscii;
}

}

void Normalize(std::string_view line, std::string& cells, std::vector<uint32_t>& byteOf)
{
    const size_t size = line.size();
    for (size_t i = 0; i < size;) {
        size_t next = i + 1;
        while (next < size && IsContinuationByte(line[next]))
            ++next;
        byteOf.push_back(static_cast<uint32_t>(i));
        if (!(line[i] & 0x80)) {
            cells += line[i];
        } else {
            const auto [length, code] = NextCharacter(line.substr(i, next - i));
            // A character that does not decode to exactly the bytes up to next becomes NonAscii.
            cells += code && length == next - i ? CellOf(*code) : NonAscii;
        }
        i = next;
    }
    // The end offset gives the last cell its byte span; "é-" yields byteOf {0, 2, 3}.
    byteOf.push_back(static_cast<uint32_t>(size));
}
