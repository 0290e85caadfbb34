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
    const int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, pattern, args);
    va_end(args);
    return text;
}

namespace {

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

std::string GroupedCount(uint64_t count)
{
    std::string digits = std::to_string(count);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}
