#include "WaveRender.h"

#include <fluidsynth.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> TimGM6mb = { "/usr/share/sounds/sf2/TimGM6mb.sf2" };

// One note: struck at StartFrame, released at EndFrame.
struct TWaveNote
{
    int64_t StartFrame;
    int64_t EndFrame;
    uint8_t Key;
};

// The voice every note is played with.
struct TVoice
{
    uint8_t Channel;
    uint8_t Program;
    uint8_t Velocity;
};
constexpr TVoice Guitar = { 10, 25, 120 };

// The messages that play the notes with the guitar: its program change, then each note's
// note-on and note-off in frame order, a release before a strike in the same frame.
std::vector<TWaveEvent> NoteEvents(const std::vector<TWaveNote>& notes)
{
    std::vector<TWaveEvent> events;
    for (const TWaveNote& note : notes) {
        events.push_back({ note.StartFrame,
            { uint8_t(MidiNoteOn | Guitar.Channel), note.Key, Guitar.Velocity } });
        events.push_back({ note.EndFrame, { uint8_t(MidiNoteOff | Guitar.Channel), note.Key, 0 } });
    }
    std::stable_sort(events.begin(), events.end(), [](const TWaveEvent& a, const TWaveEvent& b) {
        return a.Frame != b.Frame ? a.Frame < b.Frame : a.Message.Status < b.Message.Status;
    });
    events.insert(
        events.begin(), { 0, { uint8_t(MidiProgramChange | Guitar.Channel), Guitar.Program, 0 } });
    return events;
}

std::string RenderNotes(
    const std::vector<TWaveNote>& notes, const std::vector<std::string>& soundFonts = TimGM6mb)
{
    return RenderWave(NoteEvents(notes), soundFonts);
}

bool RenderNotes(
    const std::vector<TWaveNote>& notes, TWaveSink& sink, const TWaveProgress& progress = {})
{
    TWaveEventList events(NoteEvents(notes));
    return RenderWave(events, TimGM6mb, sink, progress);
}

uint32_t LittleEndian(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes.at(at + static_cast<size_t>(i)));
    return value;
}

// The loudest sample of either channel in frames [from, to).
int Peak(const std::string& wave, int64_t from, int64_t to)
{
    int peak = 0;
    for (int64_t frame = from; frame < to; ++frame)
        for (int channel = 0; channel < 2; ++channel) {
            const auto sample = static_cast<int16_t>(
                LittleEndian(wave, 44 + static_cast<size_t>(frame * 4 + channel * 2), 2));
            peak = std::max(peak, std::abs(int { sample }));
        }
    return peak;
}

// The samples of the notes rendered the way the program did before it streamed: the whole
// recording in one buffer, each event at its frame, the ring-out in 512-frame steps while a voice
// sounds. Frames are the test's oracle for the streamed file.
std::vector<int16_t> WholeBufferSamples(const std::vector<TWaveNote>& notes)
{
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, TimGM6mb[0].c_str(), 1);
    fluid_synth_program_change(synth, Guitar.Channel, Guitar.Program);
    std::vector<std::tuple<int64_t, bool, int>> events;
    int64_t lastRelease = 0;
    for (const TWaveNote& note : notes) {
        events.emplace_back(note.StartFrame, true, note.Key);
        events.emplace_back(note.EndFrame, false, note.Key);
        lastRelease = std::max(lastRelease, note.EndFrame);
    }
    std::sort(events.begin(), events.end());
    std::vector<int16_t> samples;
    int64_t frame = 0;
    std::vector<float> left(512), right(512);
    const auto render = [&](int64_t frames) {
        fluid_synth_write_float(
            synth, static_cast<int>(frames), left.data(), 0, 1, right.data(), 0, 1);
        for (int64_t i = 0; i < frames; ++i)
            for (const float sample :
                { left[static_cast<size_t>(i)], right[static_cast<size_t>(i)] })
                samples.push_back(
                    static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)));
        frame += frames;
    };
    for (const auto& [at, on, key] : events) {
        while (frame < at)
            render(std::min<int64_t>(512, at - frame));
        if (on)
            fluid_synth_noteon(synth, Guitar.Channel, key, Guitar.Velocity);
        else
            fluid_synth_noteoff(synth, Guitar.Channel, key);
    }
    const int64_t last = lastRelease + 3 * 44100;
    while (frame < last && fluid_synth_get_active_voice_count(synth) > 0)
        render(std::min<int64_t>(512, last - frame));
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return samples;
}

std::vector<int16_t> SamplesOf(const std::string& wave)
{
    std::vector<int16_t> samples;
    for (size_t at = 44; at + 1 < wave.size(); at += 2)
        samples.push_back(static_cast<int16_t>(LittleEndian(wave, at, 2)));
    return samples;
}

// Keeps only the size of what it is given: the file as the renderer streams it.
struct TCountingSink : TWaveSink
{
    void Append(std::string_view bytes) override
    {
        if (Size == 0)
            Header = bytes;
        Size += bytes.size();
        Largest = std::max(Largest, bytes.size());
    }
    void ReplaceHeader(std::string_view header) override { Header = header; }

    std::string Header;
    uint64_t Size = 0;
    size_t Largest = 0;
};

TEST(WaveRender, WritesA16BitStereo44kHzFileThatEndsOnceTheLastNoteHasRungOut)
{
    // Two notes: E4 for half a second from 0.25 s, A2 for 2 s from 1 s.
    const std::string wave = RenderNotes(
        { { 11025, 33075, 64 }, { 44100, 132300, 45 } }, { "/nonexistent.sf2", TimGM6mb[0] });
    ASSERT_GE(wave.size(), 44u);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(LittleEndian(wave, 4, 4), wave.size() - 8);
    EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(LittleEndian(wave, 16, 4), 16u);
    EXPECT_EQ(LittleEndian(wave, 20, 2), 1u); // PCM
    EXPECT_EQ(LittleEndian(wave, 22, 2), 2u); // stereo
    EXPECT_EQ(LittleEndian(wave, 24, 4), 44100u);
    EXPECT_EQ(LittleEndian(wave, 28, 4), 44100u * 4);
    EXPECT_EQ(LittleEndian(wave, 32, 2), 4u);
    EXPECT_EQ(LittleEndian(wave, 34, 2), 16u);
    EXPECT_EQ(wave.substr(36, 4), "data");
    const uint32_t data = LittleEndian(wave, 40, 4);
    EXPECT_EQ(data, wave.size() - 44);
    EXPECT_EQ(data % 4, 0u);
    const int64_t frames = data / 4;
    // Past the last release (3 s), within 3 s more, and silent at its end.
    EXPECT_GT(frames, 132300);
    EXPECT_LE(frames, 132300 + 3 * 44100);
    EXPECT_LT(Peak(wave, frames - 64, frames), 64);
    // Silence before the first note, sound right after it, to the synth's 64-frame step.
    EXPECT_EQ(Peak(wave, 0, 11025), 0);
    EXPECT_GT(Peak(wave, 11025, 11025 + 64 + 441), 1000);
}

TEST(WaveRender, NoNotesGiveAFileWithoutSamples)
{
    const std::string wave = RenderNotes({});
    EXPECT_EQ(wave.size(), 44u);
    EXPECT_EQ(LittleEndian(wave, 40, 4), 0u);
}

// Samples are read only for the presets selected: a channel played without a program change
// gets its General MIDI default (piano; the drum kit on channel 10), and sounds.
TEST(WaveRender, AChannelWithoutAProgramChangeSoundsWithItsDefault)
{
    for (const int channel : { 0, 9 }) {
        const std::string wave = RenderWave(
            {
                { 0, { uint8_t(MidiNoteOn | channel), 40, 120 } },
                { 22050, { uint8_t(MidiNoteOff | channel), 40, 0 } },
            },
            TimGM6mb);
        EXPECT_GT(Peak(wave, 0, 22050), 1000) << "channel " << channel;
    }
}

TEST(WaveRender, WithoutASoundFontSaysSo)
{
    try {
        RenderNotes({ { 0, 100, 60 } }, { "/nonexistent.sf2", "" });
        FAIL() << "rendered without a SoundFont";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "No SoundFont could be loaded to render the audio");
    }
}

TEST(WaveRender, StreamsTheSamplesOfTheWholeBufferRender)
{
    // Events closer than a step, a strike and a release in one frame, two notes on one key, and a
    // ring-out cut at 3 s by a held note.
    const std::vector<TWaveNote> notes = { { 100, 700, 64 }, { 700, 30000, 64 }, { 700, 1500, 59 },
        { 20000, 200000, 40 }, { 20001, 20100, 76 } };
    const std::string wave = RenderNotes(notes);
    EXPECT_EQ(SamplesOf(wave), WholeBufferSamples(notes));
    EXPECT_EQ(LittleEndian(wave, 40, 4), wave.size() - 44);
}

// A note 26 minutes in (board position 100,000 at 100 %): the file comes in chunks of at most
// WaveChunkBytes, and the header counts every byte.
TEST(WaveRender, ALateNoteStreamsInBoundedChunks)
{
    constexpr int64_t Start = 68'906'250, End = Start + 2 * 44100;
    TCountingSink sink;
    ASSERT_TRUE(RenderNotes({ { Start, End, 64 } }, sink));
    EXPECT_LE(sink.Largest, WaveChunkBytes);
    ASSERT_EQ(sink.Header.size(), 44u);
    EXPECT_EQ(LittleEndian(sink.Header, 4, 4), sink.Size - 8);
    EXPECT_EQ(LittleEndian(sink.Header, 40, 4), sink.Size - 44);
    const uint64_t frames = (sink.Size - 44) / 4;
    EXPECT_GT(frames, static_cast<uint64_t>(End));
    EXPECT_LE(frames, static_cast<uint64_t>(End + 3 * 44100));
}

TEST(WaveRender, ReportsProgressAndStopsWhenAsked)
{
    const std::vector<TWaveNote> notes = { { 0, 44100, 64 }, { 44100, 10 * 44100, 45 } };
    std::vector<double> fractions;
    TCountingSink whole;
    ASSERT_TRUE(RenderNotes(notes, whole, [&](double fraction) {
        fractions.push_back(fraction);
        return true;
    }));
    ASSERT_GT(fractions.size(), 10u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GT(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);

    TCountingSink stopped;
    int reports = 0;
    EXPECT_FALSE(RenderNotes(notes, stopped, [&](double) { return ++reports < 3; }));
    EXPECT_EQ(reports, 3);
    EXPECT_LT(stopped.Size, whole.Size / 4);
}

}
