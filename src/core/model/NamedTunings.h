#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The six open strings' notes as MIDI note numbers (60 is C4), string 1 (the top line of a staff)
// first.
using TTuning = std::array<uint8_t, 6>;

// E4 B3 G3 D3 A2 E2.
constexpr TTuning StandardTuning { 64, 59, 55, 50, 45, 40 };

// A tuning people know by name.
struct TNamedTuning
{
    std::string_view Name; // as it reads inside a sentence: "standard", "drop D", "DADGAD"
    TTuning Notes;
};

// Standard, drop D, half step down, whole step down, DADGAD, open G, open D, open C and lute.
std::span<const TNamedTuning> CommonTunings();

// The name of the common tuning that is exactly this one, or "".
std::string_view TuningName(const TTuning& tuning);
