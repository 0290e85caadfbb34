#include "SmartCells.h"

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
