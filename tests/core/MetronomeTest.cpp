#include "Metronome.h"
#include "MidiFile.h"
#include "Performer.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

struct TBeatCase
{
    const char* Name;
    std::vector<int32_t> Bars;
    std::vector<TSignatureAt> Signatures;
    std::vector<TClick> Clicks; // the beats in [0, 300)
};

const std::vector<TBeatCase> BeatCases {
    { "bars of 4/4 from 0", {}, {},
        { { 0, true }, { 32, false }, { 64, false }, { 96, false }, { 128, true }, { 160, false },
            { 192, false }, { 224, false }, { 256, true }, { 288, false } } },
    // A short bar, a long one, then bars of the signature; before the first line the grid runs
    // back from it.
    { "the song's bar lines", { 40, 104, 168, 200 }, {},
        { { 8, false }, { 40, true }, { 72, false }, { 104, true }, { 136, false }, { 168, true },
            { 200, true }, { 232, false }, { 264, false }, { 296, false } } },
    { "bars of each signature from where it starts", {},
        { { 0, { 4, 4 } }, { 128, { 3, 4 } }, { 224, { 6, 8 } } },
        { { 0, true }, { 32, false }, { 64, false }, { 96, false }, { 128, true }, { 160, false },
            { 192, false }, { 224, true }, { 240, false }, { 256, false }, { 272, false },
            { 288, false } } },
    { "bar lines in 3/4", { 8, 104 }, { { 0, { 3, 4 } } },
        { { 8, true }, { 40, false }, { 72, false }, { 104, true }, { 136, false }, { 168, false },
            { 200, true }, { 232, false }, { 264, false }, { 296, true } } },
};

TEST(Metronome, ClicksOnEveryBeatFromTheBarLines)
{
    for (const TBeatCase& test : BeatCases) {
        SCOPED_TRACE(test.Name);
        TSong song;
        song.Bars = test.Bars;
        song.Time.Signatures = test.Signatures;
        EXPECT_EQ(MetronomeClicks(song, 0, 300), test.Clicks);
        // Live play asks a position at a time: the same beats.
        std::vector<TClick> oneByOne;
        for (int64_t at = 0; at < 300; ++at)
            for (const TClick& click : MetronomeClicks(song, at, at + 1))
                oneByOne.push_back(click);
        EXPECT_EQ(oneByOne, test.Clicks);
    }
}

TEST(Metronome, BarStartsClickOnAnotherKeyAndLouder)
{
    const TShortMsg bar = ClickOn({ 0, true });
    const TShortMsg beat = ClickOn({ 32, false });
    EXPECT_EQ(bar.Channel(), 9);
    EXPECT_EQ(beat.Channel(), 9);
    EXPECT_NE(bar.Data1, beat.Data1);
    EXPECT_GT(bar.Data2, beat.Data2);
    EXPECT_EQ(ClickOff({ 0, true }).Kind(), MidiNoteOff);
    EXPECT_EQ(ClickOff({ 0, true }).Data1, bar.Data1);
}

struct TSink final : TMessageSink
{
    void Send(TShortMsg message) override { Sent.push_back({ At, message }); }
    int64_t At = 0;
    std::vector<TSongEvent> Sent;
};

// The song's note-ons and the clicks' note-ons, in pixels.
std::vector<std::pair<int64_t, uint8_t>> Strikes(const std::vector<TSongEvent>& events)
{
    std::vector<std::pair<int64_t, uint8_t>> strikes;
    for (const TSongEvent& event : events)
        if (event.Message.Kind() == MidiNoteOn)
            strikes.push_back({ event.Time / EventTicksPerPixel, event.Message.Data1 });
    return strikes;
}

TEST(Metronome, ExportAndLivePlayClickAtTheSameTimes)
{
    TSong song;
    song.Bars = { 8, 136 };
    song.AddFret(8, 1, 0, false);
    song.AddFret(136, 1, 3, false);
    TPerformer performer(song);
    performer.Metronome = true;
    std::vector<TSongEvent> exported;
    TSongEventStream stream = performer.Events(100);
    for (TSongEvent event {}; stream.Next(event);)
        exported.push_back(event);
    // Live play clicks on as long as it plays; the export ends with the last sound.
    TSink live;
    for (live.At = 1; live.At * EventTicksPerPixel < stream.LastTime(); ++live.At)
        performer.PlayAt(static_cast<int32_t>(live.At), live);
    for (TSongEvent& event : live.Sent)
        event.Time *= EventTicksPerPixel;
    const std::vector<std::pair<int64_t, uint8_t>> strikes = Strikes(exported);
    EXPECT_EQ(strikes, Strikes(live.Sent));
    // The note at 8 rings to 136, the one at 136 two seconds: clicks from 8 until 264.
    const std::vector<std::pair<int64_t, uint8_t>> expected { { 8, 64 }, { 8, BarClickKey },
        { 40, BeatClickKey }, { 72, BeatClickKey }, { 104, BeatClickKey }, { 136, 67 },
        { 136, BarClickKey }, { 168, BeatClickKey }, { 200, BeatClickKey }, { 232, BeatClickKey } };
    EXPECT_EQ(strikes, expected);
}

TEST(Metronome, CountInLeadsTheSongByABar)
{
    TSong song;
    song.Bars = { 8 };
    song.AddFret(8, 1, 0, false);
    TPerformer performer(song);
    performer.CountIn = true;
    std::vector<TSongEvent> events;
    TSongEventStream stream = performer.Events(100);
    for (TSongEvent event {}; stream.Next(event);)
        events.push_back(event);
    const std::vector<std::pair<int64_t, uint8_t>> expected { { 8, BarClickKey },
        { 40, BeatClickKey }, { 72, BeatClickKey }, { 104, BeatClickKey }, { 136, 64 } };
    EXPECT_EQ(Strikes(events), expected);
    EXPECT_EQ(stream.LastTime(), (136 + PixelsInTwoSeconds(100)) * EventTicksPerPixel);
}

// A format-0 MIDI file read back: its ticks a quarter note, its first tempo in microseconds a
// quarter note, and its note-ons as (tick, channel, key).
struct TReadMidi
{
    int Division = 0;
    int64_t Tempo = 0;
    std::vector<std::tuple<int64_t, int, int>> NoteOns;
};

TReadMidi ReadMidi(const std::string& file)
{
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(file.at(at)); };
    TReadMidi read;
    read.Division = byte(12) << 8 | byte(13);
    int64_t tick = 0;
    for (size_t at = 22; at < file.size();) {
        int64_t delta = 0;
        do
            delta = delta << 7 | (byte(at) & 0x7F);
        while (byte(at++) & 0x80);
        tick += delta;
        const uint8_t status = byte(at++);
        if (status == 0xFF) {
            const uint8_t kind = byte(at++);
            const size_t length = byte(at++);
            if (kind == 0x51 && read.Tempo == 0)
                read.Tempo = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
            at += length;
        } else if ((status & 0xF0) == 0xC0) {
            at += 1;
        } else {
            if ((status & 0xF0) == 0x90 && byte(at + 1) > 0)
                read.NoteOns.emplace_back(tick, status & 0x0F, byte(at));
            at += 2;
        }
    }
    return read;
}

TEST(Metronome, MidiFileClicksEveryBeatAtTheTempoAndSpeed)
{
    TSong song;
    song.Bars = { 8, 136, 264 };
    song.Time.Signatures = { { 0, { 4, 4 } } };
    song.AddFret(8, 1, 0, false);
    song.AddFret(136, 1, 3, false);
    TPerformer performer(song);
    performer.Metronome = true;
    performer.CountIn = true;
    const struct
    {
        int Tempo;
        int Speed;
        int64_t Microseconds; // a quarter note, a beat
    } cases[] = { { 90, 100, 666'667 }, { 120, 100, 500'000 }, { 90, 50, 1'333'333 } };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Tempo);
        SCOPED_TRACE(test.Speed);
        song.Time.Tempos = Normalized({ { { 0, test.Tempo } }, {} }).Tempos;
        const TReadMidi read = ReadMidi(WriteMidiFile(performer, test.Speed));
        EXPECT_EQ(read.Division, 32);
        EXPECT_EQ(read.Tempo, test.Microseconds);
        // A bar of count-in, the song's first note a bar after its first click, then a click on
        // every beat, the bar's first on its own key.
        const std::vector<std::tuple<int64_t, int, int>> expected { { 8, 9, BarClickKey },
            { 40, 9, BeatClickKey }, { 72, 9, BeatClickKey }, { 104, 9, BeatClickKey },
            { 136, GuitarChannel, 64 }, { 136, 9, BarClickKey }, { 168, 9, BeatClickKey },
            { 200, 9, BeatClickKey }, { 232, 9, BeatClickKey }, { 264, GuitarChannel, 67 },
            { 264, 9, BarClickKey } };
        ASSERT_GE(read.NoteOns.size(), expected.size());
        EXPECT_EQ(std::vector(read.NoteOns.begin(), read.NoteOns.begin() + 11), expected);
    }
}

}
