/*
 * Builds message text. Format renders printf patterns, QuotedText walks UTF-8 characters escaping
 * or replacing those a message must not show raw, and GroupedCount adds thousands separators.
 */
#include "Errors.h"

#include "Utf8.h"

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
    // A first pass without a buffer measures the length. It uses the copy because that pass
    // consumes the argument list.
    const int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    // A negative length, which reports a formatting error, gives an empty string.
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    // size() + 1 counts the terminating zero that std::string keeps past its end.
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, pattern, args);
    va_end(args);
    return text;
}

namespace {

// Characters a message must not hold as they are: control characters draw nothing, break the
// line or garbage; direction marks and overrides turn the text around them; the others format
// text without showing.
bool Escaped(uint32_t code)
{
    return code < 32 || (code >= 127 && code <= 159) || code == 0x061C
        || (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E)
        || (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF;
}

std::string Escape(uint32_t code)
{
    switch (code) {
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    default:
        return Format("\\u%04X", static_cast<unsigned>(code));
    }
}

}

std::string QuotedText(std::string_view text)
{
    constexpr size_t MaxCharacters = 40;
    constexpr std::string_view Replacement = "\xEF\xBF\xBD";
    std::string quoted;
    // Counts characters, not bytes. A 50-character text gives its first 40 characters, then "...".
    for (size_t characters = 0; !text.empty(); ++characters) {
        if (characters == MaxCharacters)
            return quoted + "...";
        const auto [length, code] = NextCharacter(text);
        // With no code point, the bytes are replaced by U+FFFD and length of them are skipped.
        if (!code)
            quoted += Replacement;
        else if (Escaped(*code))
            quoted += Escape(*code);
        else
            quoted += text.substr(0, length);
        text.remove_prefix(length);
    }
    return quoted;
}

std::string GroupedCount(uint64_t count)
{
    std::string digits = std::to_string(count);
    // Inserting from the right keeps the earlier positions valid: 1234567 gets a comma before 567,
    // then before 234, giving 1,234,567.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}
