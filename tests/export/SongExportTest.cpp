#include "SongExport.h"
#include "Errors.h"
#include "FileIO.h"
#include "MidiOut.h"
#include "SoundFonts.h"
#include "WaveRender.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

uint32_t LittleEndian(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return value;
}

// The left and right samples of a 16-bit stereo WAV file, summed, from second from to second to.
std::vector<double> MonoSamples(const std::string& wave, double from, double to)
{
    std::vector<double> samples;
    const auto first = static_cast<size_t>(from * WaveSampleRate);
    const auto last = static_cast<size_t>(to * WaveSampleRate);
    for (size_t frame = first; frame < last && 44 + frame * 4 + 3 < wave.size(); ++frame) {
        const auto left = static_cast<int16_t>(LittleEndian(wave, 44 + frame * 4) & 0xFFFF);
        const auto right = static_cast<int16_t>(LittleEndian(wave, 44 + frame * 4) >> 16);
        samples.push_back(static_cast<double>(left) + right);
    }
    return samples;
}

double Peak(const std::vector<double>& samples)
{
    double peak = 0;
    for (const double sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

// The fundamental of a window of a sustained note, in Hz, from 150 to 1000 Hz: the lag of the
// highest normalised autocorrelation, refined between its neighbours.
double Fundamental(const std::vector<double>& samples)
{
    const auto correlation = [&](size_t lag) {
        double product = 0, energy = 0;
        for (size_t i = 0; i + lag < samples.size(); ++i) {
            product += samples[i] * samples[i + lag];
            energy += samples[i] * samples[i] + samples[i + lag] * samples[i + lag];
        }
        return energy > 0 ? 2 * product / energy : 0;
    };
    size_t best = WaveSampleRate / 1000;
    for (size_t lag = best; lag <= WaveSampleRate / 150; ++lag)
        if (correlation(lag) > correlation(best))
            best = lag;
    const double before = correlation(best - 1), at = correlation(best),
                 after = correlation(best + 1);
    const double shift = 0.5 * (before - after) / (before - 2 * at + after);
    return WaveSampleRate / (static_cast<double>(best) + shift);
}

// The interval from one frequency up to another, in semitones.
double Semitones(double from, double to)
{
    return 12 * std::log2(to / from);
}

// A fresh folder for each test and a song of a chord a second for five seconds.
class SongExport : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int32_t position = 64; position <= 320; position += 64)
            for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo)
                Song.AddFret(position, stringNo, 2, false);
    }

    std::string PathOf(const std::string& name) const { return Scratch.PathOf(name); }
    std::string WaveOf(const TSong& song, int speedPercent = 100)
    {
        EXPECT_EQ(ExportSong(song, PathOf("song.wav"), TExportKind::Wave, speedPercent),
            TExportResult::Written);
        return ReadFileBytes(PathOf("song.wav"));
    }
    std::vector<std::string> Names() const { return Scratch.Names(); }

    TScratchFolder Scratch { "strumlet-export" };
    TSong Song;
};

TEST_F(SongExport, AWaveFileIsWrittenWholeWithItsSizesInTheHeader)
{
    double last = 0;
    EXPECT_EQ(ExportSong(Song, PathOf("song.wav"), TExportKind::Wave, 100,
                  [&](double fraction) {
                      last = fraction;
                      return true;
                  }),
        TExportResult::Written);
    const std::string wave = ReadFileBytes(PathOf("song.wav"));
    ASSERT_GT(wave.size(), 44u + 6 * 44100 * 4);
    EXPECT_EQ(LittleEndian(wave, 4), wave.size() - 8);
    EXPECT_EQ(LittleEndian(wave, 40), wave.size() - 44);
    EXPECT_EQ(last, 1.0);
    EXPECT_EQ(Names(), (std::vector<std::string> { "song.wav" }));
}

// Cancelled at the first report, or at the last one once every byte is written: no file, and an
// existing one as it was.
TEST_F(SongExport, ACancelledExportLeavesNoFileAndTheOldOneAsItWas)
{
    std::ofstream(PathOf("old.wav")) << "old bytes";
    for (const bool atTheEnd : { false, true })
        for (const char* name : { "new.wav", "old.wav" }) {
            int reports = 0;
            EXPECT_EQ(ExportSong(Song, PathOf(name), TExportKind::Wave, 100,
                          [&](double fraction) {
                              ++reports;
                              return atTheEnd && fraction < 1.0;
                          }),
                TExportResult::Cancelled)
                << name;
            EXPECT_EQ(reports > 1, atTheEnd) << name;
            EXPECT_EQ(Names(), (std::vector<std::string> { "old.wav" })) << name;
            EXPECT_EQ(ReadFileBytes(PathOf("old.wav")), "old bytes");
        }
}

// Failures before the first sample (a song too long for a WAV file) and half-way (the file size
// limit, as on a full disk) keep the old file.
TEST_F(SongExport, AFailedExportLeavesNoFileAndTheOldOneAsItWas)
{
    std::ofstream(PathOf("old.wav")) << "old bytes";
    TSong tooLong;
    tooLong.AddFret(MaxPosition, 1, 0, false);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 200'000;
    for (const char* name : { "new.wav", "old.wav" }) {
        std::string tooLongMessage, halfWayMessage;
        try {
            ExportSong(tooLong, PathOf(name), TExportKind::Wave, 10);
        } catch (const Exception& error) {
            tooLongMessage = error.Message;
        }
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        try {
            ExportSong(Song, PathOf(name), TExportKind::Wave, 100);
        } catch (const Exception& error) {
            halfWayMessage = error.Message;
        }
        setrlimit(RLIMIT_FSIZE, &previous);
        EXPECT_EQ(tooLongMessage, "The song is too long for a WAV file") << name;
        EXPECT_EQ(halfWayMessage, "I/O error 27: the file is too large") << name;
        EXPECT_EQ(Names(), (std::vector<std::string> { "old.wav" })) << name;
        EXPECT_EQ(ReadFileBytes(PathOf("old.wav")), "old bytes");
    }
    std::signal(SIGXFSZ, previousHandler);
}

// A song without marks sounds as it always has: the guitar's voice on its one channel, each note
// struck with velocity 120 at its position's frame and released at the next chord's, or 2 s later.
TEST_F(SongExport, ASongWithoutMarksPlaysItsNotesWithTheGuitarVoiceAtTheirFrames)
{
    constexpr int Speed = 80;
    // At 80 %, the chords a board second (64 pixels) apart come every 1.25 s (55125 frames), and
    // 2 s are 102 pixels.
    const auto frame = [](int64_t pixel) { return pixel * WaveSampleRate * 100 / (64 * Speed); };
    const uint8_t keys[] = { 66, 61, 57, 52, 47, 42 }; // fret 2 of strings 1 to 6
    std::vector<TWaveEvent> expected
        = { { 0, { MidiProgramChange | GuitarChannel, GuitarProgram, 0 } } };
    for (int64_t position = 64; position <= 320; position += 64) {
        if (position > 64)
            for (const uint8_t key : keys)
                expected.push_back({ frame(position), { MidiNoteOff | GuitarChannel, key, 0 } });
        for (const uint8_t key : keys)
            expected.push_back(
                { frame(position), { MidiNoteOn | GuitarChannel, key, GuitarVelocity } });
    }
    for (const uint8_t key : keys)
        expected.push_back({ frame(320 + 102), { MidiNoteOff | GuitarChannel, key, 0 } });
    const std::string wave = WaveOf(Song, Speed);
    const std::string rendered = RenderWave(expected, DefaultSoundFonts());
    EXPECT_EQ(wave.size(), rendered.size());
    EXPECT_TRUE(wave == rendered);
}

// A song's tempos place its sounds at their real times: at 120 up to position 128, then at 60, the
// chords a board second apart come at 1 s, 2 s, 4 s and 6 s, and the last rings 2 s (64 pixels at
// 60).
TEST_F(SongExport, AWaveFileFollowsTheSongsTempos)
{
    TSong song;
    for (int32_t position = 64; position <= 256; position += 64)
        for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo)
            song.AddFret(position, stringNo, 2, false);
    song.Time = { { { 0, 120 }, { 128, 60 } }, {} };
    const uint8_t keys[] = { 66, 61, 57, 52, 47, 42 }; // fret 2 of strings 1 to 6
    const int64_t frames[] = { 44'100, 88'200, 176'400, 264'600 };
    std::vector<TWaveEvent> expected
        = { { 0, { MidiProgramChange | GuitarChannel, GuitarProgram, 0 } } };
    for (size_t n = 0; n < std::size(frames); ++n) {
        if (n > 0)
            for (const uint8_t key : keys)
                expected.push_back({ frames[n], { MidiNoteOff | GuitarChannel, key, 0 } });
        for (const uint8_t key : keys)
            expected.push_back({ frames[n], { MidiNoteOn | GuitarChannel, key, GuitarVelocity } });
    }
    for (const uint8_t key : keys)
        expected.push_back({ 352'800, { MidiNoteOff | GuitarChannel, key, 0 } });
    const std::string wave = WaveOf(song);
    const std::string rendered = RenderWave(expected, DefaultSoundFonts());
    EXPECT_EQ(wave.size(), rendered.size());
    EXPECT_TRUE(wave == rendered);
}

// Fret 7 on string 3 (D4, 293.7 Hz) picked plainly at 1 s, then bent a whole tone and held at
// 4 s: after the bend's 150 ms it sounds a tone higher, E4.
TEST_F(SongExport, ABentNoteRisesByItsBend)
{
    TSong song;
    song.AddFret(64, 3, 7, false);
    song.AddFret(256, 3, 7, false, TNoteMarks {}.WithBend(2));
    const std::string wave = WaveOf(song);
    const double plain = Fundamental(MonoSamples(wave, 1.2, 1.5));
    const double bent = Fundamental(MonoSamples(wave, 4.3, 4.6));
    EXPECT_NEAR(Semitones(293.66, plain), 0, 0.5) << plain << " Hz";
    EXPECT_NEAR(Semitones(plain, bent), 2, 0.5) << plain << " Hz to " << bent << " Hz";
}

// A muted note stops within a fraction of a second where a picked one still rings.
TEST_F(SongExport, AMutedNoteIsShort)
{
    TSong song;
    song.AddFret(64, 3, 7, false);
    song.AddFret(320, 3, 0, false, TNoteMarks {}.With(ETechnique::Muted));
    const std::string wave = WaveOf(song);
    const double picked = Peak(MonoSamples(wave, 1.0, 1.1));
    const double muted = Peak(MonoSamples(wave, 5.0, 5.1));
    ASSERT_GT(picked, 1000);
    ASSERT_GT(muted, 1000);
    EXPECT_GT(Peak(MonoSamples(wave, 1.3, 1.5)), picked / 4);
    EXPECT_LT(Peak(MonoSamples(wave, 5.3, 5.5)), muted / 20);
}

}
