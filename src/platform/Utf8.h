#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

// The code point that starts the text (not empty) and the length of its UTF-8 sequence; a byte
// that does not start a valid sequence (overlong forms, surrogates and code points past U+10FFFF
// included) gives the length 1 and no code point.
std::pair<size_t, std::optional<uint32_t>> NextCharacter(std::string_view text);
