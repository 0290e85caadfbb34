#pragma once

#include <cstdint>
#include <string_view>

// The order of the fret store's keys: text order without regard to case, character by
// character, so keys of digits do not sort as numbers ("104" < "16" < "8") and '-' comes before
// the digits. Returns <0, 0 or >0.
int CompareKeys(std::string_view a, std::string_view b);

// A number whose order is CompareKeys' order of the decimal keys of positions: for any two
// positions a and b, KeyRank(a) < KeyRank(b) exactly when CompareKeys of their decimal texts is
// below 0. Lets a store of positions keep text order without making or comparing texts.
uint64_t KeyRank(int32_t position);
