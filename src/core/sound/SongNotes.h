#pragma once

#include "BoardTime.h"
#include "MidiMessage.h"
#include "Song.h"
#include "SongTime.h"

#include <cstdint>
#include <vector>

// Playback speeds the exports accept, in percent of the board's 64 pixels per second.
constexpr int MinSpeedPercent = 10;
constexpr int MaxSpeedPercent = 1000;

// One note of a song as playback sounds it. Times are board positions: a pixel lasts
// 1/64 s at 100 % speed and 120 quarter notes a minute.
struct TSongNote
{
    int64_t Start; // the entry's position
    int64_t End; // the next entry's position on the same string, or 2 s after Start at most (at
                 // the tempo at Start)
    uint16_t StringNo;
    uint8_t Key; // the note the entry sounds (SoundingNote), below 128
};

// The notes of every entry at a position above 0 (playback never sounds position 0), ordered by
// Start, then string 1 to 6, each the note its fret sounds in the tuning with the capo. A note of
// 128 or more, which no synth hears, is left out; it still ends the note before it. Throws
// Exception for a speed outside MinSpeedPercent..MaxSpeedPercent.
std::vector<TSongNote> SongNotes(const TSongStrings& strings, int speedPercent,
    const TTuning& tuning = StandardTuning, uint8_t capo = 0, const TSongTime& time = {});

// Throws Exception "Speed must be a whole percent from 10 to 1000" for a speed outside the range.
void CheckSpeed(int speedPercent);
