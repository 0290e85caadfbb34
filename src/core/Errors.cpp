#include "Errors.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

std::string Format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, pattern, args);
    va_end(args);
    return text;
}

namespace {

// The code point that starts the text and the length of its UTF-8 sequence; a byte that does not
// start a valid sequence gives the length 1 and no code point.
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
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return { 1, std::nullopt };
        code = code << 6 | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const uint32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return { 1, std::nullopt };
    return { length, code };
}

// Control characters draw nothing, or garbage, in a message box; tabs and line breaks lay out.
bool Showable(uint32_t code)
{
    if (code == '\t' || code == '\n' || code == '\r')
        return true;
    return code >= 32 && !(code >= 127 && code <= 159);
}

}

std::string QuotedText(std::string_view text)
{
    constexpr size_t MaxCharacters = 40;
    constexpr std::string_view Replacement = "\xEF\xBF\xBD";
    std::string quoted;
    for (size_t characters = 0; !text.empty(); ++characters) {
        if (characters == MaxCharacters)
            return quoted + "...";
        const auto [length, code] = NextCharacter(text);
        if (code && Showable(*code))
            quoted += text.substr(0, length);
        else
            quoted += Replacement;
        text.remove_prefix(length);
    }
    return quoted;
}
