#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The code point that starts the text (not empty) and the length of its UTF-8 sequence; a byte
// that does not start a valid sequence (overlong forms, surrogates and code points past U+10FFFF
// included) gives the length 1 and no code point.
std::pair<size_t, std::optional<uint32_t>> NextCharacter(std::string_view text);

// Whether byte continues a UTF-8 sequence (10xxxxxx): it belongs to the character before it, so
// every other byte starts a character.
constexpr bool IsContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The number of characters in UTF-8 text: the bytes that start one.
inline size_t CharacterCount(std::string_view text)
{
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char byte) { return !IsContinuationByte(byte); }));
}

// Whether c is an ASCII decimal digit, '0' to '9' (no locale, unlike std::isdigit).
constexpr bool IsDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// The text without the blanks (spaces and tabs) at either end.
constexpr std::string_view TrimBlanks(std::string_view text)
{
    constexpr std::string_view blanks = " \t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Whether the whole text is UTF-8: every byte starts or continues a valid sequence.
bool IsUtf8(std::string_view text);

// The text, read as Windows-1252 (Latin-1's printable characters and the quotes, dashes and
// signs in 0x80..0x9F), in UTF-8; the five bytes Windows-1252 leaves unused stand for the
// control characters of the same number.
std::string Windows1252ToUtf8(std::string_view text);
