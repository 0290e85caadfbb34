#pragma once

#include <string_view>

// The order of the fret store's keys: text order without regard to case, character by
// character, so keys of digits do not sort as numbers ("104" < "16" < "8") and '-' comes before
// the digits. Returns <0, 0 or >0.
int CompareKeys(std::string_view a, std::string_view b);
