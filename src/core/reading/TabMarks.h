#pragma once

#include "NoteMarks.h"
#include "SmartTabReader.h"

#include <cstdint>
#include <vector>

// A fret as a tablature reader reports it.
struct TReadFret
{
    int64_t Column;
    uint16_t StringNo;
    uint16_t Fret;
};

// A note of a smart reading, with how it is played.
struct TReadNote
{
    int64_t Column;
    uint16_t StringNo;
    uint16_t Fret;
    TNoteMarks Marks;
    bool operator==(const TReadNote&) const = default;
};

// The notes of a smart reading: its frets (in the order reported, one TFretMarks each) with the
// marks their symbols give, then its muted notes (fret 0). 'h', 'p', 'r' before a fret: hammer-on,
// pull-off, release; 't' or 'T' on either side: tapped; after it '/', '\' or 's': slide, '~':
// vibrato, 'L' or '=': let ring, 'b': a bend, whose target is the fret right after the 'b' ("7b9",
// "7b(9)": no note of its own) when 1 to 12 frets above, else a whole tone; a 'b' after the
// target lets it back as 'r' does ("15b17b15"), and a release bent again rises, not picked, at its
// target ("3b5r3b5r3": released notes at 'r', a released note bent at each later 5); "<12>" and
// "[12]": harmonic, "(5)": ghost; the marking rows above: palm mute, harmonic.
std::vector<TReadNote> ReadNotes(const std::vector<TReadFret>& frets, const TSmartReading& reading);
