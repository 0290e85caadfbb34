#include "BuiltinSynth.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const std::string TimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr uint32_t GuitarProgramChange = 0x000019CA; // program 25 on channel 10
constexpr uint32_t HighENoteOn = 0x0078409A; // note 64, velocity 120, channel 10
constexpr int GuitarChannel = 10;

struct TNotice
{
    TMidiOutHandle Device;
    uint32_t Message;
    bool operator==(const TNotice&) const = default;
};

// Records every notice in the vector passed as instance data.
void RecordNotice(TMidiOutHandle device, uint32_t message, uintptr_t instance, uintptr_t, uintptr_t)
{
    reinterpret_cast<std::vector<TNotice>*>(instance)->push_back({ device, message });
}

TBuiltinSynthOptions Offline(std::vector<std::string> soundFonts = { TimGM6mb })
{
    TBuiltinSynthOptions options;
    options.SoundFonts = std::move(soundFonts);
    options.Offline = true;
    return options;
}

// Fundamental frequency of samples: the lag of the highest autocorrelation between 150 and
// 1000 Hz, refined between its neighbours.
double Fundamental(const std::vector<float>& samples, double sampleRate)
{
    auto correlation = [&](size_t lag) {
        double sum = 0;
        for (size_t i = 0; i + lag < samples.size(); ++i)
            sum += double(samples[i]) * samples[i + lag];
        return sum / double(samples.size() - lag);
    };
    size_t shortest = size_t(sampleRate / 1000);
    size_t longest = size_t(sampleRate / 150);
    size_t best = shortest;
    for (size_t lag = shortest; lag <= longest; ++lag)
        if (correlation(lag) > correlation(best))
            best = lag;
    double before = correlation(best - 1), at = correlation(best), after = correlation(best + 1);
    double offset = 0.5 * (before - after) / (before - 2 * at + after);
    return sampleRate / (double(best) + offset);
}

// Opens the synth as the guitar does, its program change sent before the SoundFont has
// finished loading, and waits for the SoundFont: the guitar voice is selected.
TMidiOutHandle OpenAsTheGuitar(TBuiltinSynth& synth)
{
    TMidiOutHandle handle = 0;
    EXPECT_EQ(synth.Open(&handle, MidiMapper, nullptr, 0), mrNoError);
    EXPECT_EQ(synth.ShortMsg(handle, GuitarProgramChange), mrNoError);
    EXPECT_TRUE(synth.WaitForSoundFont());
    EXPECT_EQ(synth.ChannelPresetName(GuitarChannel), "Steel Guitar");
    return handle;
}

TEST(BuiltinSynth, GuitarVoiceSoundsHighEString)
{
    TBuiltinSynth synth(Offline());
    const TMidiOutHandle handle = OpenAsTheGuitar(synth);
    EXPECT_EQ(synth.SoundFontFile(), TimGM6mb);

    ASSERT_EQ(synth.ShortMsg(handle, HighENoteOn), mrNoError);
    // The note starts after the synth's latency; its sustain from 0.1 s after that on.
    double rate = synth.SampleRate();
    const double onset = double(TBuiltinSynthOptions {}.LatencyNs) / 1e9;
    std::vector<float> left(size_t(rate * (onset + 0.5))), right(left.size());
    ASSERT_TRUE(synth.Render(left, right));
    std::vector<float> sustain(left.begin() + long(rate * (onset + 0.1)), left.end());
    double energy = 0;
    for (float sample : sustain)
        energy += double(sample) * sample;
    EXPECT_GT(std::sqrt(energy / double(sustain.size())), 0.001);
    EXPECT_NEAR(Fundamental(sustain, rate), 329.63, 3.3);
    EXPECT_EQ(synth.Close(handle), mrNoError);
}

// Only the presets in use are selected (their samples read): the guitar's after its program
// change; another channel gets its General MIDI default, piano or the drum kit on channel 10, at
// its first note.
TEST(BuiltinSynth, ChannelsGetTheirDefaultPresetOnlyWhenFirstPlayed)
{
    TBuiltinSynth synth(Offline());
    const TMidiOutHandle handle = OpenAsTheGuitar(synth);
    EXPECT_EQ(synth.ChannelPresetName(0), "");
    EXPECT_EQ(synth.ChannelPresetName(9), "");

    ASSERT_EQ(synth.ShortMsg(handle, PackShortMsg(MidiNoteOn | 0, 60, 100)), mrNoError);
    ASSERT_EQ(synth.ShortMsg(handle, PackShortMsg(MidiNoteOn | 9, 76, 100)), mrNoError);
    EXPECT_EQ(synth.ChannelPresetName(0), "Piano 1");
    EXPECT_EQ(synth.ChannelPresetName(9), "Standard");
    EXPECT_EQ(synth.ChannelPresetName(1), "");
    // A program change decides before any note: no default in between.
    ASSERT_EQ(synth.ShortMsg(handle, PackShortMsg(MidiProgramChange | 2, 40, 0)), mrNoError);
    ASSERT_EQ(synth.ShortMsg(handle, PackShortMsg(MidiNoteOn | 2, 60, 100)), mrNoError);
    EXPECT_EQ(synth.ChannelPresetName(2), "Violin");
    EXPECT_EQ(synth.Close(handle), mrNoError);
}

// The level of the high E on the guitar's channel, played now and rendered offline: the root
// mean square of its sustain.
double HighELevel(TBuiltinSynth& synth, TMidiOutHandle handle)
{
    EXPECT_EQ(synth.ShortMsg(handle, HighENoteOn), mrNoError);
    const double rate = synth.SampleRate();
    const double onset = double(TBuiltinSynthOptions {}.LatencyNs) / 1e9;
    std::vector<float> left(size_t(rate * (onset + 0.3))), right(left.size());
    EXPECT_TRUE(synth.Render(left, right));
    double energy = 0;
    const size_t from = size_t(rate * (onset + 0.1));
    for (size_t i = from; i < left.size(); ++i)
        energy += double(left[i]) * left[i];
    EXPECT_EQ(synth.ShortMsg(handle, PackShortMsg(MidiNoteOff | GuitarChannel, 64, 0)), mrNoError);
    return std::sqrt(energy / double(left.size() - from));
}

// Polls a change of SoundFont until it has ended, for ten seconds at most.
TBuiltinSynth::TSoundFontChange AwaitChange(TBuiltinSynth& synth, std::string& failure)
{
    for (int i = 0; i < 1000; ++i) {
        const TBuiltinSynth::TSoundFontChange change = synth.PollSoundFontChange(&failure);
        if (change != TBuiltinSynth::TSoundFontChange::Loading)
            return change;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return TBuiltinSynth::TSoundFontChange::Loading;
}

// A change to a file that is no SoundFont fails with its name and leaves the one before playing;
// a change to a SoundFont takes over the open device once loaded, the guitar keeping its program.
TEST(BuiltinSynth, SoundFontChangeSwitchesOnlyOnceTheNewOneHasLoaded)
{
    TScratchFolder folder("strumlet-synth");
    const std::string text = folder.PathOf("tab.sf2");
    std::ofstream(text) << "e|-0-|\n";
    const std::string copy = folder.PathOf("copy.sf2");
    std::filesystem::copy_file(TimGM6mb, copy);

    TBuiltinSynth synth(Offline());
    const TMidiOutHandle handle = OpenAsTheGuitar(synth);
    EXPECT_EQ(synth.PollSoundFontChange(), TBuiltinSynth::TSoundFontChange::None);
    std::string failure;
    synth.ChangeSoundFont(text);
    EXPECT_EQ(AwaitChange(synth, failure), TBuiltinSynth::TSoundFontChange::Failed);
    EXPECT_EQ(failure, text + " is not a SoundFont");
    EXPECT_EQ(synth.PollSoundFontChange(), TBuiltinSynth::TSoundFontChange::None);
    EXPECT_EQ(synth.SoundFontFile(), TimGM6mb);
    EXPECT_EQ(synth.ChannelPresetName(GuitarChannel), "Steel Guitar");
    EXPECT_GT(HighELevel(synth, handle), 0.001);

    synth.ChangeSoundFont(copy);
    EXPECT_EQ(AwaitChange(synth, failure), TBuiltinSynth::TSoundFontChange::Changed);
    EXPECT_EQ(synth.SoundFontFile(), copy);
    EXPECT_EQ(synth.ChannelPresetName(GuitarChannel), "Steel Guitar");
    EXPECT_GT(HighELevel(synth, handle), 0.001);
    EXPECT_EQ(synth.Close(handle), mrNoError);
    // Later opens keep the new one.
    TMidiOutHandle again = 0;
    ASSERT_EQ(synth.Open(&again, 0, nullptr, 0), mrNoError);
    ASSERT_TRUE(synth.WaitForSoundFont());
    EXPECT_EQ(synth.SoundFontFile(), copy);
}

TEST(BuiltinSynth, OpenAndCloseNotifyTheCallback)
{
    TBuiltinSynth synth(Offline());
    std::vector<TNotice> notices;
    auto instance = reinterpret_cast<uintptr_t>(&notices);
    TMidiOutHandle first = 0;
    ASSERT_EQ(synth.Open(&first, 0, RecordNotice, instance), mrNoError);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(synth.Close(first), mrNoError);

    TMidiOutHandle second = 0;
    ASSERT_EQ(synth.Open(&second, MidiMapper, RecordNotice, instance), mrNoError);
    EXPECT_NE(second, first);
    EXPECT_EQ(synth.ShortMsg(first, GuitarProgramChange), mrInvalidHandle);
    EXPECT_EQ(synth.Close(first), mrInvalidHandle);
    EXPECT_EQ(synth.Close(second), mrNoError);
    EXPECT_EQ(notices,
        (std::vector<TNotice> { { first, MidiOutOpened }, { first, MidiOutClosed },
            { second, MidiOutOpened }, { second, MidiOutClosed } }));
}

TEST(BuiltinSynth, DescribesDeviceZeroAndTheMapper)
{
    TBuiltinSynth synth(Offline());
    EXPECT_EQ(synth.GetNumDevs(), 1u);
    for (int32_t id : { 0, MidiMapper }) {
        TMidiOutCaps caps;
        ASSERT_EQ(synth.GetDevCaps(id, &caps, sizeof caps), mrNoError) << id;
        EXPECT_STREQ(caps.ProductName, "Strumlet Built-in Synth");
        EXPECT_EQ(caps.Technology, MidiTechSoftwareSynth);
        EXPECT_EQ(caps.ChannelMask, 0xFFFF);
    }
    TMidiOutCaps partial;
    ASSERT_EQ(synth.GetDevCaps(0, &partial, offsetof(TMidiOutCaps, ProductName)), mrNoError);
    EXPECT_STREQ(partial.ProductName, "");
}

TEST(BuiltinSynth, RefusesUnknownDevicesAndHandles)
{
    TBuiltinSynth synth(Offline());
    for (int32_t id : { 1, 2, -2 }) {
        TMidiOutCaps caps;
        TMidiOutHandle handle = 0;
        EXPECT_EQ(synth.GetDevCaps(id, &caps, sizeof caps), mrBadDeviceId) << id;
        EXPECT_EQ(synth.Open(&handle, id, nullptr, 0), mrBadDeviceId) << id;
        EXPECT_EQ(handle, 0u);
    }
    EXPECT_EQ(synth.ShortMsg(0, HighENoteOn), mrInvalidHandle);
    EXPECT_EQ(synth.Close(0), mrInvalidHandle);

    TMidiOutHandle handle = 0;
    ASSERT_EQ(synth.Open(&handle, 0, nullptr, 0), mrNoError);
    for (TMidiOutHandle wrong : { TMidiOutHandle(0), handle + 1 }) {
        EXPECT_EQ(synth.ShortMsg(wrong, HighENoteOn), mrInvalidHandle);
        EXPECT_EQ(synth.Close(wrong), mrInvalidHandle);
    }
    EXPECT_EQ(synth.ShortMsg(handle, GuitarProgramChange), mrNoError);
}

TEST(BuiltinSynth, OpeningTwiceLeavesTheFirstOpen)
{
    TBuiltinSynth synth(Offline());
    TMidiOutHandle first = 0, second = 0;
    ASSERT_EQ(synth.Open(&first, MidiMapper, nullptr, 0), mrNoError);
    EXPECT_EQ(synth.Open(&second, 0, nullptr, 0), mrAllocated);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(synth.ShortMsg(first, GuitarProgramChange), mrNoError);
    EXPECT_EQ(synth.Close(first), mrNoError);
}

TEST(BuiltinSynth, UsesTheFirstSoundFontThatExists)
{
    std::vector<std::string> defaults = DefaultSoundFonts();
    ASSERT_GE(defaults.size(), 2u);
    EXPECT_EQ(defaults[defaults.size() - 2], "/usr/share/sounds/sf2/default-GM.sf2");
    EXPECT_EQ(defaults.back(), TimGM6mb);

    // A file that is not a SoundFont counts as missing.
    TBuiltinSynth synth(Offline({ "/nonexistent/font.sf2", "/etc/hostname", TimGM6mb }));
    TMidiOutHandle handle = 0;
    ASSERT_EQ(synth.Open(&handle, 0, nullptr, 0), mrNoError);
    ASSERT_TRUE(synth.WaitForSoundFont());
    EXPECT_EQ(synth.SoundFontFile(), TimGM6mb);
}

// The SoundFont is looked up on the engine's thread: Open succeeds, and the messages after the
// look-up found none are refused with the reason.
TEST(BuiltinSynth, MissingSoundFontIsSaidByTheMessagesAfterTheLookUp)
{
    TBuiltinSynth synth(Offline({ "/nonexistent/font.sf2", "/etc/hostname" }));
    std::vector<TNotice> notices;
    TMidiOutHandle handle = 0;
    ASSERT_EQ(synth.Open(&handle, MidiMapper, RecordNotice, reinterpret_cast<uintptr_t>(&notices)),
        mrNoError);
    EXPECT_FALSE(synth.WaitForSoundFont());
    EXPECT_TRUE(synth.SoundFontFile().empty());
    EXPECT_EQ(synth.ChannelPresetName(GuitarChannel), "");
    for (uint32_t message : { GuitarProgramChange, HighENoteOn }) {
        EXPECT_EQ(synth.ShortMsg(handle, message), mrInvalidSetup);
        char text[128];
        ASSERT_EQ(synth.GetErrorText(mrInvalidSetup, text, sizeof text), mrNoError);
        EXPECT_STREQ(text, "No General MIDI SoundFont was found for the built-in synthesizer");
    }
    EXPECT_EQ(synth.Close(handle), mrNoError);
    EXPECT_EQ(
        notices, (std::vector<TNotice> { { handle, MidiOutOpened }, { handle, MidiOutClosed } }));
}

// A dormant device makes no synth and reads no SoundFont until woken; what it was sent before
// takes effect then, and a missing SoundFont is said by the first message after.
TEST(BuiltinSynth, ADormantDeviceStartsItsWorkOnlyWhenWoken)
{
    // Each load records whether the device had been woken when it began.
    std::atomic<bool> woken { false };
    std::atomic<int> loads { 0 }, loadsBeforeWake { 0 };
    auto options = Offline();
    options.Dormant = true;
    options.BeforeLoad = [&](const std::string&) {
        if (!woken)
            ++loadsBeforeWake;
        ++loads;
    };
    TBuiltinSynth synth(options);
    TMidiOutHandle handle = 0;
    ASSERT_EQ(synth.Open(&handle, MidiMapper, nullptr, 0), mrNoError);
    EXPECT_EQ(synth.ShortMsg(handle, GuitarProgramChange), mrNoError);
    EXPECT_TRUE(synth.SoundFontFile().empty());
    EXPECT_EQ(synth.ChannelPresetName(GuitarChannel), "");
    woken = true;
    synth.Wake();
    ASSERT_TRUE(synth.WaitForSoundFont());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(loadsBeforeWake, 0);
    EXPECT_EQ(synth.ChannelPresetName(GuitarChannel), "Steel Guitar");

    // Awake, every later device starts at once.
    ASSERT_EQ(synth.Close(handle), mrNoError);
    ASSERT_EQ(synth.Open(&handle, MidiMapper, nullptr, 0), mrNoError);
    for (int i = 0; i < 500 && loads < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(loads, 2);

    auto missing = Offline({ "/nonexistent/font.sf2" });
    missing.Dormant = true;
    TBuiltinSynth silent(missing);
    ASSERT_EQ(silent.Open(&handle, MidiMapper, nullptr, 0), mrNoError);
    silent.Wake();
    EXPECT_FALSE(silent.WaitForSoundFont());
    EXPECT_EQ(silent.ShortMsg(handle, HighENoteOn), mrInvalidSetup);
    char text[128];
    ASSERT_EQ(silent.GetErrorText(mrInvalidSetup, text, sizeof text), mrNoError);
    EXPECT_STREQ(text, "No General MIDI SoundFont was found for the built-in synthesizer");
}

// True when the process has FluidSynth or libpulse loaded.
bool SoundLibrariesLoaded()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libfluidsynth") != std::string::npos
            || line.find("libpulse") != std::string::npos)
            return true;
    return false;
}

// Threads of this process.
int ThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    return -1;
}

// The program opens its device dormant before its window shows: no thread is started and nothing
// of FluidSynth or libpulse is loaded until the device is woken (in a process of its own, started
// afresh, so that no other test's thread comes or goes meanwhile).
TEST(BuiltinSynth, NoSoundLibraryIsLoadedUntilADormantDeviceWakes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto options = Offline();
            options.Dormant = true;
            const int threadsBefore = ThreadCount();
            TBuiltinSynth synth(options);
            TMidiOutCaps caps;
            TMidiOutHandle handle = 0;
            const bool opened = synth.GetNumDevs() == 1
                && synth.GetDevCaps(MidiMapper, &caps, sizeof caps) == mrNoError
                && synth.Open(&handle, MidiMapper, nullptr, 0) == mrNoError
                && synth.ShortMsg(handle, GuitarProgramChange) == mrNoError;
            const bool dormant = !SoundLibrariesLoaded() && ThreadCount() == threadsBefore;
            synth.Wake();
            const bool loaded = synth.WaitForSoundFont();
            std::exit(opened && dormant && loaded && SoundLibrariesLoaded() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(BuiltinSynth, ErrorTextsAreOurs)
{
    TBuiltinSynth synth(Offline());
    const std::pair<uint32_t, const char*> known[] = {
        { mrNoDevice, "No audio output is available for the built-in synthesizer" },
        { mrInvalidSetup, "No General MIDI SoundFont was found for the built-in synthesizer" },
        { mrInvalidHandle, "The MIDI output device is not open" },
    };
    for (const auto& [code, expected] : known) {
        char text[128];
        ASSERT_EQ(synth.GetErrorText(code, text, sizeof text), mrNoError) << code;
        EXPECT_STREQ(text, expected);
    }
    char shortText[8];
    ASSERT_EQ(synth.GetErrorText(mrNoDevice, shortText, sizeof shortText), mrNoError);
    EXPECT_STREQ(shortText, "No audi");
    char text[128] = "unchanged";
    EXPECT_EQ(synth.GetErrorText(1000, text, sizeof text), mrBadErrNum);
    EXPECT_STREQ(text, "unchanged");
}

}
