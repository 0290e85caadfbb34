/*
 * Converts between text and integers. StrToInt chooses the decimal or the hexadecimal reader by
 * the first non-blank characters, and throws EConvertError when that reader returns nothing.
 * IntToStr writes any 64-bit value in decimal.
 */
#include "IntText.h"

#include "Errors.h"
#include "Utf8.h"

#include <charconv>
#include <optional>

namespace {

std::optional<int32_t> ReadDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after every digit keeps value inside int64 and allows exactly one past
        // INT32_MAX, the magnitude of INT32_MIN. So "-2147483648" passes and negates to INT32_MIN,
        // while "2147483648" passes here but fails the check below.
        if (value > int64_t { INT32_MAX } + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<int32_t> ReadHexadecimal(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        int digit;
        if (IsDigit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
        // Example: "FFFFFFFF" reaches 4294967295, which is the limit, and returns -1; any larger
        // value fails.
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    // A value with the top bit set reads as negative.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}

int32_t StrToInt(std::string_view text)
{
    std::string_view rest = text;
    // Only spaces are skipped, and only in front: a trailing blank is not a digit, so either
    // reader fails on it.
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);

    std::optional<int32_t> value;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        value = ReadHexadecimal(rest.substr(1));
    else if (rest.starts_with("0x") || rest.starts_with("0X"))
        value = ReadHexadecimal(rest.substr(2));
    else
        value = ReadDecimal(rest);

    if (!value)
        throw EConvertError("'" + QuotedText(text) + "' is not a valid integer value");
    return *value;
}

std::string IntToStr(int64_t value)
{
    // 24 characters hold the longest int64, INT64_MIN, which is 20 characters with its sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
