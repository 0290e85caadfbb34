#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reads a text as a signed 32-bit integer: leading blanks, then an optional sign and decimal
// digits to the end, or a hexadecimal number after "$", "x", "X", "0x" or "0X" (up to FFFFFFFF,
// the top bit reading as negative). Throws EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view text);

// Plain decimal digits, with a leading "-" for a negative number.
std::string IntToStr(int64_t value);
