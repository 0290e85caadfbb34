#pragma once

#include "BoardTime.h"
#include "Metronome.h"
#include "MidiMessage.h"
#include "NotePlay.h"
#include "Song.h"
#include "SongNotes.h"

#include <array>
#include <cstdint>
#include <vector>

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

// Where live play's messages go, one at a time as they are due.
class TMessageSink
{
public:
    virtual void Send(TShortMsg message) = 0;

protected:
    ~TMessageSink() = default;
};

class TSongEventStream;

// The one place a song becomes channel messages: live play and every export take them from here.
//
// The performance of a song without marks is the guitar's program change, then a note-on
// (velocity GuitarVelocity) and a note-off (velocity 0) for each of its SongNotes, all on the
// guitar's channel, a note-off before a note-on at the same time. A song with marks is ChannelSetup
// of every string at time 0, then each string's notes as PlanNote plans them on its own channel: a
// program change where the voice changes, the pitch bend at the strike, the note-on (none for a
// note the one before carries on), pitch bends along a moving pitch every 10 ms of real time and at
// the end of a ramp, and the note-off at the end of the sound.
//
// Live play takes, at each position, the messages due in that tick: those timed after the position
// before and up to this one; of several pitch bends of a string in one tick only the last is sent,
// and the channels are readied at the first tick rather than at time 0. Its one difference is
// PlainNoteOffs.
class TPerformer
{
public:
    // Performs song, which it reads (never copies) whenever it plays; the song must outlive it, or
    // the song it is given next.
    explicit TPerformer(const TSong& song);
    ~TPerformer();
    TPerformer(const TPerformer&) = delete;
    TPerformer& operator=(const TPerformer&) = delete;

    // The whole performance at speed percent, an event at a time. Throws Exception for a speed
    // outside MinSpeedPercent..MaxSpeedPercent.
    TSongEventStream Events(int speedPercent) const;

    // Whether live play of a song without marks ends its notes, as the exports always do. Off, as
    // the window plays, live play strikes every entry at its position (the key byte as its fret
    // gives it, position 0 and keys of 128 or more included) and sends nothing else, so that a
    // note rings until the synth lets it go.
    bool PlainNoteOffs = true;
    // The live speed in percent: bends, vibrato and short notes keep their real-time lengths.
    int SpeedPercent = 100;
    // Whether a click sounds on every beat (MetronomeClicks), in live play and in Events.
    bool Metronome = false;
    // Whether Events begins with a bar of clicks (CountInClicks) leading to the song's first beat,
    // the song one bar later.
    bool CountIn = false;

    // Forgets what sounds and that the channels were readied: the output was opened afresh.
    void Restart();
    const TSong& Song() const { return *FSong; }
    // Performs song from now on (the song given before may be gone).
    void SetSong(const TSong& song) { FSong = &song; }
    // Sends the messages due at position to out. A song with marks (or one whose last marked
    // sounds still ring) is played a tick at a time: what a string sounds carries on from the
    // position before; a position that does not follow the last one played ends every sound and
    // centres every wheel first. Costs a few searches of the store a string, no allocation once
    // the first notes have sounded, and never a scan of the song.
    void PlayAt(int32_t position, TMessageSink& out);

private:
    struct TLiveString;
    void PlayPlain(int32_t position, TMessageSink& out);
    void PlayMarked(int32_t position, TMessageSink& out);
    void PlayClicks(int32_t position, TMessageSink& out) const;
    void Silence(TMessageSink& out);
    TPlayContext Context(uint16_t stringNo, int speedPercent) const;

    const TSong* FSong;
    std::vector<TLiveString> Live;
    bool ChannelsReady = false;
    int64_t LastPlayed = INT64_MIN;
};

// The song's performance (TPerformer) one event at a time in time order, strings meeting in order
// at the same time. A song with marks keeps 8 bytes a note and makes each note's events when its
// string reaches it, so a long song's pitch curves are never all held at once; a song without marks
// keeps its 2 events a note.
class TSongEventStream
{
public:
    // Throws Exception for a speed outside MinSpeedPercent..MaxSpeedPercent.
    TSongEventStream(const TSongStrings& strings, int speedPercent,
        const TTuning& tuning = StandardTuning, uint8_t capo = 0, const TSongTime& time = {});
    ~TSongEventStream();
    TSongEventStream(TSongEventStream&&) noexcept;
    TSongEventStream(const TSongEventStream&) = delete;
    TSongEventStream& operator=(const TSongEventStream&) = delete;

    // Delays the song's events by delay pixels and adds the clicks' (at their own positions),
    // a click after the song's events at the same time. Call before the first Next.
    void AddClicks(const std::vector<TClick>& clicks, int64_t delay);

    // No event comes after this time, the end of the last sound (0 when there is none); known
    // before the first event is taken.
    int64_t LastTime() const { return FLastTime; }
    // Takes the next event into event; false once every event has been taken.
    bool Next(TSongEvent& event);

private:
    struct TStringEvents;
    bool NextOfSong(TSongEvent& event);
    // Events made up front: a song without marks has them all, one with marks its channels'
    // setup.
    std::vector<TSongEvent> FReady;
    size_t FNextReady = 0;
    std::vector<TStringEvents> FStrings;
    TSongTime FTime; // the plans' contexts point here: the stream never moves
    int64_t FLastTime = 0;
    int64_t FDelay = 0; // added to the time of every song event
    std::vector<TSongEvent> FClicks;
    size_t FNextClick = 0;
    TSongEvent FSongHead {}; // the song's next event, taken ahead to meet the clicks
    bool FHeld = false;
    bool FSongDone = false;
};

// The song's whole performance at once (TPerformer), at the song's tempos: event times stay board
// times, and each note's real-time lengths (2 s of ringing, bends, vibrato, short notes) go at the
// tempo at its start. Throws Exception for a speed outside
// MinSpeedPercent..MaxSpeedPercent.
std::vector<TSongEvent> SongEvents(const TSongStrings& strings, int speedPercent,
    const TTuning& tuning = StandardTuning, uint8_t capo = 0, const TSongTime& time = {});
