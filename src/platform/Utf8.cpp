#include "Utf8.h"

std::pair<size_t, std::optional<uint32_t>> NextCharacter(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length;
    uint32_t code;
    if (lead < 0x80)
        return { 1, lead };
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return { 1, std::nullopt };
    }
    if (text.size() < length)
        return { 1, std::nullopt };
    for (size_t i = 1; i < length; ++i) {
        if (!IsContinuationByte(text[i]))
            return { 1, std::nullopt };
        code = code << 6 | (static_cast<unsigned char>(text[i]) & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const uint32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return { 1, std::nullopt };
    return { length, code };
}
