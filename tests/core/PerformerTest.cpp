#include "Performer.h"
#include "FakeMidiService.h"
#include "MidiOut.h"
#include "TabReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using T = ETechnique;

// Messages grouped by the tick that sends them, each tick's by channel in the order sent: a
// position's tick sends what falls due after the position before and up to it.
using TTicks = std::map<int64_t, std::map<int, std::vector<uint32_t>>>;

TShortMsg WheelCentre(int channel)
{
    return { static_cast<uint8_t>(MidiPitchBend | channel), 0x00, 0x40 };
}

int64_t TickOf(int64_t eventTime)
{
    return std::max<int64_t>(1, (eventTime + EventTicksPerPixel - 1) / EventTicksPerPixel);
}

// What a listener hears of the messages: of a channel's pitch bends in a tick only the last counts,
// and only if it moves the wheel; a program change only if it changes the voice; note-offs side by
// side end their keys in any order.
TTicks Heard(const TTicks& sent)
{
    TTicks heard;
    std::map<int, uint32_t> wheel;
    std::map<int, uint32_t> program;
    for (const auto& [tick, channels] : sent)
        for (const auto& [channel, messages] : channels) {
            std::vector<uint32_t> kept;
            for (size_t i = 0; i < messages.size(); ++i) {
                const TShortMsg message = UnpackShortMsg(messages[i]);
                if (message.Kind() == MidiPitchBend) {
                    const bool later = std::any_of(messages.begin() + static_cast<long>(i) + 1,
                        messages.end(), [](uint32_t other) {
                            return UnpackShortMsg(other).Kind() == MidiPitchBend;
                        });
                    uint32_t& current
                        = wheel.try_emplace(channel, PackShortMsg(WheelCentre(channel)))
                              .first->second;
                    if (later || current == messages[i])
                        continue;
                    current = messages[i];
                } else if (message.Kind() == MidiProgramChange) {
                    const auto [at, fresh] = program.try_emplace(channel, messages[i]);
                    if (!fresh && at->second == messages[i])
                        continue;
                    at->second = messages[i];
                }
                kept.push_back(messages[i]);
            }
            for (auto run = kept.begin(); run != kept.end();) {
                const auto isOff
                    = [](uint32_t m) { return UnpackShortMsg(m).Kind() == MidiNoteOff; };
                const auto end = std::find_if_not(run, kept.end(), isOff);
                std::sort(run, end);
                run = end == run ? run + 1 : end;
            }
            if (!kept.empty())
                heard[tick][channel] = kept;
        }
    return heard;
}

// The export's events at the ticks live play would send them.
TTicks ExportTicks(const TSong& song, int speed, bool withPlainNoteOffs = true)
{
    TTicks ticks;
    for (const TSongEvent& event :
        SongEvents(song.Strings, speed, song.Tuning, song.Capo, song.Time))
        if (withPlainNoteOffs || HasMarks(song.Strings) || event.Message.Kind() != MidiNoteOff)
            ticks[TickOf(event.Time)][event.Message.Channel()].push_back(
                PackShortMsg(event.Message));
    return ticks;
}

// What the window's live play sends: what Open sends, then one PlayPosition a position from 1
// through to the tick of the export's last event.
TTicks LiveTicks(const TSong& played, int speed)
{
    TFakeMidiService service;
    TGuitar song;
    song.FSong = &played;
    song.FSpeedPercent = speed;
    EXPECT_TRUE(song.Open());
    TTicks ticks;
    const auto take = [&](int64_t tick) {
        for (const uint32_t message : service.Messages())
            ticks[tick][UnpackShortMsg(message).Channel()].push_back(message);
        service.Calls.clear();
    };
    take(1);
    const int64_t last = TickOf(song.Performer().Events(speed).LastTime());
    for (song.FPosition = 1; song.FPosition <= last; ++song.FPosition) {
        song.PlayPosition();
        take(song.FPosition);
    }
    song.Close();
    return ticks;
}

// Plain notes: chords, a string's notes cut by the next, one ringing out its 2 s, a capo.
void PlainSong(TSong& song)
{
    song.Capo = 2;
    for (const auto& [position, stringNo, fret] :
        std::vector<std::tuple<int32_t, uint16_t, uint16_t>> { { 8, 1, 0 }, { 8, 6, 3 },
            { 16, 1, 2 }, { 24, 3, 5 }, { 40, 1, 3 }, { 40, 3, 7 }, { 300, 2, 1 }, { 308, 2, 3 } })
        song.AddFret(position, stringNo, fret, false);
}

// Bends and their release, slides, hammer-ons and pull-offs, vibrato, muted and palm-muted
// notes, a harmonic, and a plain chord among them.
void MarkedSong(TSong& song)
{
    song.AddFret(8, 2, 7, false, TNoteMarks {}.WithBend(2));
    song.AddFret(40, 2, 7, false, TNoteMarks {}.With(T::Release));
    song.AddFret(56, 2, 5, false, TNoteMarks {}.With(T::PullOff));
    song.AddFret(8, 3, 5, false, TNoteMarks {}.With(T::Slide));
    song.AddFret(32, 3, 7, false);
    song.AddFret(48, 3, 9, false, TNoteMarks {}.With(T::HammerOn));
    song.AddFret(12, 1, 3, false, TNoteMarks {}.With(T::Vibrato));
    song.AddFret(100, 1, 5, false);
    song.AddFret(24, 6, 0, false, TNoteMarks {}.With(T::Muted));
    song.AddFret(33, 5, 2, false, TNoteMarks {}.With(T::PalmMute));
    song.AddFret(64, 6, 12, false, TNoteMarks {}.With(T::Harmonic));
    song.AddFret(72, 4, 2, false);
    song.AddFret(72, 5, 2, false);
}

// Tab text with bar lines, read as the plain reader places it.
void BarredSong(TSong& song)
{
    ReadTablature("e|--0---3-|-5-----|--0--|\n"
                  "B|--1-----|---3---|-----|\n"
                  "G|--------|-----2-|--0--|\n"
                  "D|--2-----|-------|-----|\n"
                  "A|--3-----|-------|-----|\n"
                  "E|--------|-------|-----|\n",
        [&](int64_t column, uint16_t stringNo, uint16_t fret) {
            song.AddFret(static_cast<int32_t>(column), stringNo, fret, true);
        });
}

struct TParityCase
{
    const char* Name;
    void (*Make)(TSong&);
};

// The plain song slowed to 60 and then quickened past 200: its notes ring 2 s of real time.
void PlainSongWithTempos(TSong& song)
{
    PlainSong(song);
    song.Time = { { { 0, 60 }, { 200, 210 } }, {} };
}

// The marked song at 90, quicker from its pull-off on: bends, vibrato and short notes keep their
// real-time lengths at each note's tempo.
void MarkedSongWithTempos(TSong& song)
{
    MarkedSong(song);
    song.Time = { { { 0, 90 }, { 56, 150 } }, { { 0, { 3, 4 } } } };
}

const TParityCase ParityCases[] = { { "plain", PlainSong }, { "marked", MarkedSong },
    { "barred", BarredSong }, { "plain with tempos", PlainSongWithTempos },
    { "marked with tempos", MarkedSongWithTempos } };

TEST(Performer, LivePlaySendsTheExportsEventsAtTheSameTimes)
{
    for (const TParityCase& song : ParityCases)
        for (const int speed : { 50, 100, 200 }) {
            SCOPED_TRACE(std::string(song.Name) + " at " + std::to_string(speed) + " %");
            TSong played;
            song.Make(played);
            ASSERT_GT(
                SongEvents(played.Strings, speed, played.Tuning, played.Capo, played.Time).size(),
                4u);
            // The one difference: live play lets a plain song's notes ring.
            EXPECT_EQ(Heard(LiveTicks(played, speed)), Heard(ExportTicks(played, speed, false)));
        }
}

// A note rings at most 2 s of real time at the tempo where it starts, in whole pixels; without
// tempos as it always has.
TEST(Performer, ANoteRingsTwoSecondsAtItsTempo)
{
    const struct
    {
        TSongTime Time;
        int Speed;
        int64_t End;
    } cases[] = {
        { {}, 100, 8 + 128 },
        { {}, 80, 8 + 102 },
        { { { { 0, 60 } }, {} }, 100, 8 + 64 },
        { { { { 0, 240 } }, {} }, 100, 8 + 256 },
        { { { { 0, 90 } }, {} }, 75, 8 + 72 },
        { { { { 0, 60 }, { 16, 240 } }, {} }, 100, 8 + 64 },
    };
    for (const auto& c : cases) {
        TSong song;
        song.AddFret(8, 1, 0, false);
        song.Time = c.Time;
        const std::vector<TSongNote> notes
            = SongNotes(song.Strings, c.Speed, song.Tuning, song.Capo, song.Time);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].End, c.End) << c.Speed;
        song.Strings[0].SetFretAt(0, TFret { 0, TNoteMarks {}.With(T::LetRing) });
        const std::vector<TSongEvent> events
            = SongEvents(song.Strings, c.Speed, song.Tuning, song.Capo, song.Time);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().Time, c.End * EventTicksPerPixel) << c.Speed;
    }
}

// Recording sink for the performer played directly.
struct TRecorder final : TMessageSink
{
    void Send(TShortMsg message) override { Sent.push_back(PackShortMsg(message)); }
    std::vector<uint32_t> Sent;
};

TEST(Performer, WithPlainNoteOffsLivePlayOfAPlainSongIsTheExports)
{
    for (const int speed : { 50, 100, 200 }) {
        SCOPED_TRACE(speed);
        TSong song;
        PlainSong(song);
        TPerformer performer(song);
        performer.PlainNoteOffs = true;
        performer.SpeedPercent = speed;
        TTicks live;
        // The program change goes out when the device opens, before the first tick.
        live[1][GuitarChannel].push_back(PackShortMsg(0xC0 | GuitarChannel, GuitarProgram, 0));
        const int64_t last = TickOf(performer.Events(speed).LastTime());
        for (int32_t position = 1; position <= last; ++position) {
            TRecorder recorder;
            performer.PlayAt(position, recorder);
            for (const uint32_t message : recorder.Sent)
                live[position][UnpackShortMsg(message).Channel()].push_back(message);
        }
        EXPECT_EQ(Heard(live), Heard(ExportTicks(song, speed)));
    }
}

}
