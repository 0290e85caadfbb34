#pragma once

#include "MidiMessage.h"
#include "Song.h"
#include "SongTime.h"

#include <cstdint>
#include <vector>

// The metronome: a click on every beat on the General MIDI percussion channel (channel 10 counted
// from 1), the first beat of each bar on the high wood block and louder, the others on the low one.
constexpr uint8_t PercussionChannel = 9;
constexpr uint8_t BarClickKey = 76;
constexpr uint8_t BeatClickKey = 77;
constexpr uint8_t BarClickVelocity = 127;
constexpr uint8_t BeatClickVelocity = 90;
// A click's note-off comes this many pixels after its note-on.
constexpr int64_t ClickPixels = 4;

// One beat of the metronome at a board position.
struct TClick
{
    int64_t Position;
    bool BarStart; // the first beat of a bar
    bool operator==(const TClick&) const = default;
};

// The time signature the song's bars follow at position.
TTimeSignature SignatureAt(const TSong& song, int64_t position);

// The pixels of one beat of signature: a quarter note is 32.
constexpr int64_t BeatPixels(TTimeSignature signature)
{
    return PixelsPerQuarter * 4 / signature.Value;
}

// The beats at positions from, inclusive, to to, exclusive, ascending. A bar starts at each of the
// song's bar lines and its beats run from there to the next, the last bar's on in its signature;
// before the first bar line the beats run back from it on the same grid. A song without bar lines
// has bars of its signature from position 0. Never a scan of the song: a search of its bar lines.
std::vector<TClick> MetronomeClicks(const TSong& song, int64_t from, int64_t to);

// The click's note-on and note-off.
TShortMsg ClickOn(const TClick& click);
TShortMsg ClickOff(const TClick& click);

// The length of the bar that starts the song: a count-in lasts this long.
int64_t CountInPixels(const TSong& song);

// The first beat of the song at position 1 or later, where a count-in leads.
int64_t FirstBeat(const TSong& song);

// A count-in of one bar in the signature at the song's position from, its beats from start on,
// the first a bar start.
std::vector<TClick> CountInClicks(const TSong& song, int64_t from, int64_t start);
