#include "WaveRender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> TimGM6mb = { "/usr/share/sounds/sf2/TimGM6mb.sf2" };
constexpr TWaveVoice Guitar = { 10, 25, 120 };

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

TEST(WaveRender, WritesA16BitStereo44kHzFileThatEndsOnceTheLastNoteHasRungOut)
{
    // Two notes: E4 for half a second from 0.25 s, A2 for 2 s from 1 s.
    const std::string wave = RenderWave({ { 11025, 33075, 64 }, { 44100, 132300, 45 } }, Guitar,
        { "/nonexistent.sf2", TimGM6mb[0] });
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
    const std::string wave = RenderWave({}, Guitar, TimGM6mb);
    EXPECT_EQ(wave.size(), 44u);
    EXPECT_EQ(LittleEndian(wave, 40, 4), 0u);
}

TEST(WaveRender, WithoutASoundFontSaysSo)
{
    try {
        RenderWave({ { 0, 100, 60 } }, Guitar, { "/nonexistent.sf2", "" });
        FAIL() << "rendered without a SoundFont";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "No SoundFont could be loaded to render the audio");
    }
}

}
