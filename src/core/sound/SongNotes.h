#pragma once

#include "BoardTime.h"
#include "MidiMessage.h"
#include "MidiOut.h"

#include <cstdint>
#include <vector>

// Playback speeds the exports accept, in percent of the board's 64 pixels per second.
constexpr int MinSpeedPercent = 10;
constexpr int MaxSpeedPercent = 1000;

// One note of a song as playback sounds it. Times are board positions: a pixel lasts
// 1/64 s at 100 % speed.
struct TSongNote
{
    int64_t Start; // the entry's position
    int64_t End; // the next entry's position on the same string, or 2 s after Start at most
    uint16_t StringNo;
    uint8_t Key; // the note the entry sounds (SoundingNote), below 128
};

// The notes of every entry at a position above 0 (playback never sounds position 0), ordered by
// Start, then string 1 to 6, each the note its fret sounds in the tuning with the capo. A note of
// 128 or more, which no synth hears, is left out; it still ends the note before it. Throws
// Exception for a speed outside MinSpeedPercent..MaxSpeedPercent.
std::vector<TSongNote> SongNotes(const TSongStrings& strings, int speedPercent,
    const TTuning& tuning = StandardTuning, uint8_t capo = 0);

// Throws Exception "Speed must be a whole percent from 10 to 1000" for a speed outside the range.
void CheckSpeed(int speedPercent);

// Event times count this many to a board pixel, so that pitch curves stay smooth at any speed.
constexpr int64_t EventTicksPerPixel = 16;

// The frame of an event time in audio at sampleRate frames a second and speed percent, rounded:
// the frame of its pixel (PixelToFrame) for a time on a whole pixel.
constexpr int64_t EventTimeToFrame(int64_t time, int64_t sampleRate, int speedPercent)
{
    const int64_t divisor = PixelsPerSecond * EventTicksPerPixel * speedPercent;
    return (time * sampleRate * 100 + divisor / 2) / divisor;
}

// One channel message of a song's performance, at a time in 1/EventTicksPerPixel pixel.
struct TSongEvent
{
    int64_t Time;
    TShortMsg Message;
    bool operator==(const TSongEvent& other) const
    {
        return Time == other.Time && PackShortMsg(Message) == PackShortMsg(other.Message);
    }
};

// The song's performance as channel messages in time order: what the MIDI file holds and an audio
// render plays (TSongEventStream gives them one at a time). A song without marks gives the guitar's
// program change, then for each of its SongNotes a note-on (velocity GuitarVelocity) and a note-off
// (velocity 0), all on the guitar's channel, a note-off before a note-on at the same time. A song
// with marks gives ChannelSetup of every string at time 0, then each string's notes as PlanString
// plans them on its own channel: a program change where the voice changes, the pitch bend at the
// strike, the note-on (none for a note the one before carries on), pitch bends along a moving pitch
// every 10 ms of real time and at the end of a ramp, and the note-off at the end of the sound.
// Throws Exception for a speed outside MinSpeedPercent..MaxSpeedPercent.
std::vector<TSongEvent> SongEvents(const TSongStrings& strings, int speedPercent,
    const TTuning& tuning = StandardTuning, uint8_t capo = 0);

// The song's performance, SongEvents, one event at a time in the same order. A song with marks
// keeps 8 bytes a note and makes each note's events when its string reaches it, so a long song's
// pitch curves are never all held at once; a song without marks keeps its 2 events a note.
class TSongEventStream
{
public:
    // Throws Exception for a speed outside MinSpeedPercent..MaxSpeedPercent.
    TSongEventStream(const TSongStrings& strings, int speedPercent,
        const TTuning& tuning = StandardTuning, uint8_t capo = 0);
    ~TSongEventStream();
    TSongEventStream(const TSongEventStream&) = delete;
    TSongEventStream& operator=(const TSongEventStream&) = delete;

    // No event comes after this time, the end of the last sound (0 when there is none); known
    // before the first event is taken.
    int64_t LastTime() const { return FLastTime; }
    // Takes the next event into event; false once every event has been taken.
    bool Next(TSongEvent& event);

private:
    struct TStringEvents;
    // Events made up front: a song without marks has them all, one with marks its channels'
    // setup.
    std::vector<TSongEvent> FReady;
    size_t FNextReady = 0;
    std::vector<TStringEvents> FStrings;
    int64_t FLastTime = 0;
};
