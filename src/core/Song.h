#pragma once

#include "MidiOut.h"

#include <array>
#include <cstdint>

// The song model: everything a song is, apart from how it is shown or played. Save and Open keep
// all of it; Load and Import make it from tab text; undo steps hold whole songs of it.

// The six open strings' notes as MIDI note numbers, string 1 (the top line of a staff) first.
using TTuning = std::array<uint8_t, 6>;

// E4 B3 G3 D3 A2 E2.
constexpr TTuning StandardTuning { 64, 59, 55, 50, 45, 40 };

// The highest capo fret a song can have; 0 is no capo.
constexpr uint8_t MaxCapo = 12;

struct TSong
{
    // The fret store's six string lists: every fret entry, string 1 first.
    TSongStrings Strings;
    // The song's length: tablature columns after Load, pixels after Open (the largest position).
    int32_t TotalLength = 0;
    // The pitch of each open string. Fret numbers stay as written: a fret f on string s sounds
    // Tuning[s - 1] + Capo + f.
    TTuning Tuning = StandardTuning;
    uint8_t Capo = 0;
};
