#pragma once

#include "Performer.h"

#include <string>

// The song as a Standard MIDI File, format 0, one track: a tempo that makes one tick (one board
// pixel) last 1/64 s at the speed at 120 quarter notes a minute (the song's tempo scaled by the
// speed, and a tempo event at each of its changes; a time signature event at each of its time
// signatures, none for a song without them), the guitar's program change, then a note-on (velocity
// 120) and a note-off for each of the song's notes (SongNotes, in the tuning with the capo), all on
// the guitar's channel; a song with marks as TPerformer plays it, on MidiDivision x
// EventTicksPerPixel ticks a quarter note. Throws Exception for a speed out of range or a song
// longer than a MIDI file can time.
std::string WriteMidiFile(const TSongStrings& strings, int speedPercent,
    const TTuning& tuning = StandardTuning, uint8_t capo = 0, const TSongTime& time = {});

// The performance performer gives, with its metronome and count-in, as WriteMidiFile writes the
// song's: the song's tempo and signature changes a count-in later.
std::string WriteMidiFile(const TPerformer& performer, int speedPercent);
