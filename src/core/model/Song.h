#pragma once

#include "MidiOut.h"
#include "Tuning.h"

#include <cstdint>
#include <vector>

// The song model: everything a song is, apart from how it is shown or played. Save and Open keep
// all of it; Load and Import make it from tab text; undo steps hold whole songs of it.

struct TSong
{
    // The fret store's six string lists: every fret entry, string 1 first.
    TSongStrings Strings;
    // The song's length: tablature columns after Load, pixels after Open (the largest position,
    // or the last bar line when that stands later).
    int32_t TotalLength = 0;
    // The pitch of each open string. Fret numbers stay as written: a fret f on string s sounds
    // Tuning[s - 1] + Capo + f.
    TTuning Tuning = StandardTuning;
    uint8_t Capo = 0; // 0 to MaxCapo
    // Board positions (pixels, as the entries') of the song's bar lines, ascending and distinct:
    // the time column right after each bar line of the tab, a staff's first and last too. Empty
    // for a song read plainly or written without them. Bar lines are the song's grid: moving
    // or editing frets leaves them where they are.
    std::vector<int32_t> Bars;
};
