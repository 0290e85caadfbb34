#include "FakeMidiService.h"
#include "MidiFile.h"
#include "MidiOut.h"
#include "NotePlay.h"
#include "SongFile.h"
#include "SongNotes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using T = ETechnique;

constexpr uint16_t Wheel(const TShortMsg& message)
{
    return static_cast<uint16_t>(message.Data1 | message.Data2 << 7);
}

// Events of one channel and kind, in order.
std::vector<TSongEvent> Of(const std::vector<TSongEvent>& events, int channel, uint8_t kind)
{
    std::vector<TSongEvent> found;
    std::copy_if(
        events.begin(), events.end(), std::back_inserter(found), [&](const TSongEvent& event) {
            return event.Message.Channel() == channel && event.Message.Kind() == kind;
        });
    return found;
}

constexpr int64_t At(double pixels)
{
    return static_cast<int64_t>(pixels * EventTicksPerPixel);
}

// String 2: a bend up a tone at 8, its release at 40, a pull-off at 56; string 1 picked at 8;
// string 6 a muted note at 24 and a harmonic at 12th fret at 64.
TSong& MarkedSong(TSong& song)
{
    song.AddFret(8, 2, 7, false, TNoteMarks {}.WithBend(2));
    song.AddFret(40, 2, 7, false, TNoteMarks {}.With(T::Release));
    song.AddFret(56, 2, 5, false, TNoteMarks {}.With(T::PullOff));
    song.AddFret(8, 1, 0, false);
    song.AddFret(24, 6, 0, false, TNoteMarks {}.With(T::Muted));
    song.AddFret(64, 6, 12, false, TNoteMarks {}.With(T::Harmonic));
    return song;
}

TEST(MarkedSound, EachStringGetsItsChannelVoiceAndBendRange)
{
    TSong song;
    const std::vector<TSongEvent> events = SongEvents(MarkedSong(song).Strings, 100);
    for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo) {
        const int channel = 9 + stringNo;
        std::vector<uint32_t> setup;
        for (const TSongEvent& event : events)
            if (event.Time == 0 && event.Message.Channel() == channel)
                setup.push_back(PackShortMsg(event.Message));
        const auto cc = static_cast<uint32_t>(0xB0 | channel);
        EXPECT_EQ(setup,
            (std::vector<uint32_t> { static_cast<uint32_t>(0xC0 | channel) | 25 << 8, cc | 101 << 8,
                cc | 100 << 8, cc | 6 << 8 | 12 << 16, cc | 38 << 8, cc | 101 << 8 | 127 << 16,
                cc | 100 << 8 | 127 << 16, static_cast<uint32_t>(0xE0 | channel) | 0x40 << 16 }))
            << "string " << stringNo;
    }
    // No string's notes go to another's channel.
    const std::vector<TSongEvent> firstString = Of(events, 10, MidiNoteOn);
    ASSERT_EQ(firstString.size(), 1u);
    EXPECT_EQ(firstString[0].Message.Data1, 64);
    EXPECT_EQ(firstString[0].Message.Data2, GuitarVelocity);
    EXPECT_EQ(Of(events, 10, MidiPitchBend).size(), 1u); // the setup's alone
}

TEST(MarkedSound, BendRisesAndHoldsReleaseReturnsPullOffIsSoft)
{
    for (const int speed : { 100, 50, 200 }) {
        SCOPED_TRACE(speed);
        TSong song;
        const std::vector<TSongEvent> events = SongEvents(MarkedSong(song).Strings, speed);
        const std::vector<TSongEvent> bends = Of(events, 11, MidiPitchBend);
        const double ramp = std::min(32.0 / 3, 0.15 * 64 * speed / 100);
        // Up from the middle to a tone (a sixth of the range) within the ramp, never down.
        std::vector<TSongEvent> up, down;
        for (const TSongEvent& event : bends)
            (event.Time > 0 && event.Time <= At(8 + ramp + 0.1) ? up : down).push_back(event);
        ASSERT_GE(up.size(), 3u);
        EXPECT_TRUE(
            std::is_sorted(up.begin(), up.end(), [](const TSongEvent& a, const TSongEvent& b) {
                return Wheel(a.Message) < Wheel(b.Message);
            }));
        EXPECT_EQ(Wheel(up.back().Message), PitchBendValue(2));
        EXPECT_EQ(PitchBendValue(2), 8192 + 1365);
        // Held until the release, which brings it back in a third of the 16 pixels to the next.
        const std::vector<TSongEvent> release(down.begin() + 1, down.end()); // after the setup
        ASSERT_FALSE(release.empty());
        EXPECT_GT(release.front().Time, At(40));
        EXPECT_LE(release.back().Time, At(40 + std::min(16.0 / 3, 0.15 * 64 * speed / 100) + 0.1));
        EXPECT_EQ(Wheel(release.back().Message), 8192);

        // The release is not plucked: one note-on for the bend and one for the pull-off.
        const std::vector<TSongEvent> struck = Of(events, 11, MidiNoteOn);
        ASSERT_EQ(struck.size(), 2u);
        EXPECT_EQ(struck[0].Time, At(8));
        EXPECT_EQ(struck[0].Message.Data1, 59 + 7);
        EXPECT_EQ(struck[1].Time, At(56));
        EXPECT_EQ(struck[1].Message.Data1, 59 + 5);
        EXPECT_LE(struck[1].Message.Data2, GuitarVelocity * 6 / 10);
        const std::vector<TSongEvent> ended = Of(events, 11, MidiNoteOff);
        ASSERT_EQ(ended.size(), 2u);
        EXPECT_EQ(ended[0].Time, At(56)); // the bent note rang through its release
        EXPECT_EQ(ended[0].Message.Data1, 59 + 7);
    }
}

// A chain of bends on one pick rises and falls at each of its notes; a palm-muted slide glides.
TEST(MarkedSound, BendChainsAndMutedSlidesCarryOnWithoutAPick)
{
    const TNoteMarks bend = TNoteMarks {}.WithBend(2);
    const TNoteMarks release = TNoteMarks {}.With(T::Release);
    const std::vector<TNotePlan> chain = PlanString(
        { { 8, 3, bend }, { 24, 3, release }, { 40, 3, release.WithBend(2) }, { 56, 3, release } },
        TPlayContext {});
    ASSERT_EQ(chain.size(), 4u);
    const double pitches[][2] = { { 0, 2 }, { 2, 0 }, { 0, 2 }, { 2, 0 } };
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chain[i].BendFrom, pitches[i][0]);
        EXPECT_EQ(chain[i].BendTo, pitches[i][1]);
        EXPECT_EQ(chain[i].Velocity, i == 0 ? GuitarVelocity : 0);
        EXPECT_EQ(chain[i].CarriesOn, i + 1 < chain.size());
    }
    const TNoteMarks muted = TNoteMarks {}.With(T::PalmMute);
    const std::vector<TNotePlan> slide = PlanString(
        { { 8, 5, muted.With(T::Slide) }, { 24, 6, muted.With(T::Slide) }, { 40, 5, muted } },
        TPlayContext {});
    ASSERT_EQ(slide.size(), 3u);
    EXPECT_TRUE(slide[0].CarriesOn);
    EXPECT_TRUE(slide[1].CarriesOn);
    EXPECT_EQ(slide[1].Velocity, 0);
    EXPECT_EQ(slide[2].Velocity, 0);
    EXPECT_EQ(slide[0].BendTo, 1);
    EXPECT_EQ(slide[1].BendTo, 0);
    // The last note of the slide is muted short.
    EXPECT_LT(slide[2].End, slide[2].Start + 128);
}

TEST(MarkedSound, MutedNotesAreShortAndHarmonicsSoundTheirPitch)
{
    TSong song;
    const std::vector<TSongEvent> events = SongEvents(MarkedSong(song).Strings, 100);
    std::vector<uint32_t> low;
    for (const TSongEvent& event : events)
        if (event.Message.Channel() == 15 && event.Time > 0)
            low.push_back(PackShortMsg(event.Message));
    EXPECT_EQ(low,
        (std::vector<uint32_t> { PackShortMsg(0xCF, MutedGuitarProgram, 0),
            PackShortMsg(0x9F, 40, MutedVelocity), PackShortMsg(0x8F, 40, 0),
            PackShortMsg(0xCF, GuitarHarmonicsProgram, 0), PackShortMsg(0x9F, 52, GuitarVelocity),
            PackShortMsg(0x8F, 52, 0) }));
    const std::vector<TSongEvent> offs = Of(events, 15, MidiNoteOff);
    EXPECT_LE(offs[0].Time - At(24), At(0.06 * 64)); // at most 60 ms
}

TEST(MarkedSound, ANoteGlidingOrReleasedAboveTheKeyboardStillEnds)
{
    // Fret 60 on string 1 sounds key 124; fret 64 would be 128, which no synth plays.
    for (const TNoteMarks marks : { TNoteMarks {}.With(T::Slide), TNoteMarks {} }) {
        TSong song;
        song.AddFret(8, 1, 60, false, marks);
        song.AddFret(
            24, 1, 64, false, marks.Has(T::Slide) ? TNoteMarks {} : TNoteMarks {}.With(T::Release));
        const std::vector<TSongEvent> events = SongEvents(song.Strings, 100);
        const int channel = StringChannel(1);
        const std::vector<TSongEvent> on = Of(events, channel, MidiNoteOn);
        const std::vector<TSongEvent> off = Of(events, channel, MidiNoteOff);
        ASSERT_EQ(on.size(), 1u);
        ASSERT_EQ(off.size(), 1u);
        EXPECT_EQ(off[0].Message.Data1, 124);
        EXPECT_EQ(off[0].Time, At(24));
    }
}

TEST(MarkedSound, MidiFileHoldsTheEventsOnFinerTicks)
{
    TSong song;
    const std::string file = WriteMidiFile(MarkedSong(song).Strings, 100);
    EXPECT_EQ(file.substr(12, 2), std::string("\x02\x00", 2)); // 512 ticks a quarter note
    // Every pitch bend of the events is in the file, as three bytes.
    for (const TSongEvent& event : Of(SongEvents(song.Strings, 100), 11, MidiPitchBend)) {
        const std::string bytes { static_cast<char>(event.Message.Status),
            static_cast<char>(event.Message.Data1), static_cast<char>(event.Message.Data2) };
        EXPECT_NE(file.find(bytes), std::string::npos);
    }
}

TEST(MarkedSound, LivePlaybackBendsTickByTick)
{
    TFakeMidiService service;
    TSong song;
    TGuitar guitar;
    guitar.FSong = &song;
    song.AddFret(8, 3, 5, false, TNoteMarks {}.WithBend(2));
    song.AddFret(40, 3, 7, false);
    song.AddFret(40, 1, 0, false);
    ASSERT_TRUE(guitar.Open());
    std::vector<std::vector<uint32_t>> ticks;
    for (guitar.FPosition = 1; guitar.FPosition <= 41; ++guitar.FPosition) {
        service.Calls.clear();
        guitar.PlayPosition();
        ticks.push_back(service.Messages());
    }
    // The first tick readies the six channels; no tick without a note or a bend sends anything.
    EXPECT_EQ(ticks[0].size(), 6u * 8);
    EXPECT_EQ(ticks[6], std::vector<uint32_t> {});
    EXPECT_EQ(ticks[7], std::vector<uint32_t> { PackShortMsg(0x9C, 60, GuitarVelocity) });
    uint16_t last = 8192;
    for (int position = 9; position <= 18; ++position) {
        const std::vector<uint32_t>& sent = ticks[static_cast<size_t>(position - 1)];
        ASSERT_EQ(sent.size(), 1u) << position;
        const TShortMsg bend = UnpackShortMsg(sent[0]);
        EXPECT_EQ(bend.Status, 0xEC);
        EXPECT_GT(Wheel(bend), last);
        last = Wheel(bend);
    }
    EXPECT_EQ(last, PitchBendValue(2)); // reached in 150 ms
    for (int position = 19; position < 40; ++position)
        EXPECT_TRUE(ticks[static_cast<size_t>(position - 1)].empty()) << position;
    EXPECT_EQ(ticks[39],
        (std::vector<uint32_t> { PackShortMsg(0x8C, 60, 0), PackShortMsg(0x9A, 64, GuitarVelocity),
            PackShortMsg(0xEC, 0x00, 0x40), PackShortMsg(0x9C, 62, GuitarVelocity) }));

    // A jump ends what sounds and centres the bend before playing on.
    service.Calls.clear();
    guitar.FPosition = 8;
    guitar.PlayPosition();
    EXPECT_EQ(service.Messages(),
        (std::vector<uint32_t> { PackShortMsg(0x8A, 64, 0), PackShortMsg(0x8C, 62, 0),
            PackShortMsg(0x9C, 60, GuitarVelocity) }));
}

// The stream knows the end of the last sound before it gives an event, with marks or without,
// and gives every string's events in time order.
TEST(MarkedSound, TheEventStreamKnowsItsLastTimeAndMergesTheStringsInTimeOrder)
{
    TSong marked;
    MarkedSong(marked).AddFret(72, 1, 3, false, TNoteMarks {}.With(T::Vibrato));
    TSong plain;
    plain.AddFret(8, 1, 0, false);
    plain.AddFret(20, 3, 2, false);
    for (const TSong* song : { &marked, &plain })
        for (const int speed : { 37, 100 }) {
            TSongEventStream stream(song->Strings, speed);
            const int64_t last = stream.LastTime();
            std::vector<TSongEvent> events;
            TSongEvent event {};
            while (stream.Next(event))
                events.push_back(event);
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(last, events.back().Time) << speed;
            EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                [](const TSongEvent& a, const TSongEvent& b) { return a.Time < b.Time; }));
        }
}

TEST(MarkedSound, MarksGoThroughSaveAndOpen)
{
    TSong written;
    MarkedSong(written);
    const std::string bytes = WriteSong(written.Strings, StandardTuning, 0);
    EXPECT_EQ(bytes.substr(bytes.find('\n')),
        "\nStrumlet song 2\nmarks 2 40 r\nmarks 2 56 p\nmarks 2 8 b2\nmarks 6 24 x\nmarks 6 64 "
        "n\n");
    const TSong song = ReadSong(bytes);
    EXPECT_EQ(FretEntries(song.Strings), FretEntries(written.Strings));
    // Without marks the file is as before: version 1 for a capo, nothing after the sections else.
    written.SetMarks(2, written.FindFret(2, 8), {});
    for (const auto& [stringNo, position] :
        { std::pair { 2, 40 }, { 2, 56 }, { 6, 24 }, { 6, 64 } })
        written.SetMarks(static_cast<uint16_t>(stringNo),
            written.FindFret(static_cast<uint16_t>(stringNo), position), {});
    EXPECT_EQ(WriteSong(written.Strings, StandardTuning, 0), WriteSong(written.Strings));
    EXPECT_EQ(WriteSong(written.Strings, StandardTuning, 2),
        WriteSong(written.Strings) + "\nStrumlet song 1\ncapo 2\n");
}

}
