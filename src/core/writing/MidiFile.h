#pragma once

#include "SongNotes.h"

#include <string>

// Ticks per quarter note in the files WriteMidiFile writes; one tick is one board pixel.
constexpr int MidiDivision = 32;

// The song as a Standard MIDI File, format 0, one track: a tempo that makes one tick (one board
// pixel) last 1/64 s at the speed, the guitar's program change, then a note-on (velocity 120) and
// a note-off for each of the song's notes (SongNotes, in the tuning with the capo), all on the
// guitar's channel. Throws Exception for a speed out of range or a song longer than a MIDI file
// can time.
std::string WriteMidiFile(const TSongStrings& strings, int speedPercent,
    const TTuning& tuning = StandardTuning, uint8_t capo = 0);
