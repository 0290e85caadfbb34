/*
 * Decodes and checks UTF-8 one sequence at a time, and converts Windows-1252 text to UTF-8. IsUtf8
 * steps over ASCII bytes itself and hands every other byte to NextCharacter, which reports how
 * many bytes to advance and whether they formed a code point. Windows1252ToUtf8 maps each byte to
 * a code point and encodes it in one to three bytes.
 */
#include "Utf8.h"

std::pair<size_t, std::optional<uint32_t>> NextCharacter(std::string_view text)
{
    // Reads text[0] unchecked, so the text must not be empty.
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length;
    uint32_t code;
    if (lead < 0x80)
        return { 1, lead };
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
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
    // A sequence cut off by the end of the text fails with length 1, so a caller moves on by one
    // byte.
    if (text.size() < length)
        return { 1, std::nullopt };
    for (size_t i = 1; i < length; ++i) {
        if (!IsContinuationByte(text[i]))
            return { 1, std::nullopt };
        // For E2 82 AC: the lead gives 0x2, then 0x2 << 6 | 0x02 = 0x82, then 0x82 << 6 | 0x2C =
        // 0x20AC.
        code = code << 6 | (static_cast<unsigned char>(text[i]) & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const uint32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
    // least is indexed by the sequence length. For example, E0 80 80 decodes to 0, which is below
    // 0x800, so it is refused.
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return { 1, std::nullopt };
    return { length, code };
}

bool IsUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        // Runs of ASCII are most of any text.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const auto [length, code] = NextCharacter(text.substr(i));
        if (!code)
            return false;
        i += length;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view text)
{
    // The code points of 0x80..0x9F; the unused bytes keep their own number.
    static constexpr uint16_t High[32]
        = { 0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021, 0x2C6, 0x2030, 0x160,
              0x2039, 0x152, 0x8D, 0x17D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
              0x2013, 0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178 };
    std::string utf8;
    utf8.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Table entries fit in 16 bits, so three UTF-8 bytes always suffice. Bytes from 0xA0 up
        // map to the same code point.
        const uint32_t code = byte >= 0x80 && byte < 0xA0 ? High[byte - 0x80] : byte;
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            // For 0xE9: 0xC0 | 3 gives C3, and 0x80 | 0x29 gives A9.
            utf8 += static_cast<char>(0xC0 | code >> 6);
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | code >> 12);
            utf8 += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}
