#include "BuiltinSynth.h"
#include "PrivatePulse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

// The built-in synth with a real sound server, a private PulseAudio daemon: the server starts
// after the synth, goes away while it plays and comes back, or stops answering.

namespace {

using namespace std::chrono_literals;

const std::string TimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr uint32_t NoteOn = 0x0078409A; // note 64, velocity 120, channel 10

class SynthServer : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!TPrivatePulse::Installed())
            GTEST_SKIP() << "pulseaudio is not installed";
        Pulse = std::make_unique<TPrivatePulse>();
        ASSERT_TRUE(Pulse->Ready());
        TBuiltinSynthOptions options;
        options.SoundFonts = { TimGM6mb };
        options.AlsaFallback = false;
        Synth = std::make_unique<TBuiltinSynth>(options);
        ASSERT_EQ(Synth->Open(&Handle, MidiMapper, nullptr, 0), mrNoError);
        ASSERT_TRUE(Synth->WaitForSoundFont());
    }
    void TearDown() override
    {
        Synth.reset();
        Pulse.reset();
    }

    // Plays a note every 100 ms until done() or the time is up; counts the refusals, and checks
    // no note keeps the caller waiting.
    bool PlayUntil(std::function<bool()> done, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const auto start = std::chrono::steady_clock::now();
            const uint32_t result = Synth->ShortMsg(Handle, NoteOn);
            EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "a note froze the caller";
            if (result == mrNoDevice)
                ++Refusals;
            else
                EXPECT_EQ(result, mrNoError);
            if (done())
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    std::unique_ptr<TPrivatePulse> Pulse;
    std::unique_ptr<TBuiltinSynth> Synth;
    TMidiOutHandle Handle = 0;
    int Refusals = 0;
};

TEST_F(SynthServer, SoundComesBackByItselfOnceTheServerIsThere)
{
    auto running = [this] { return Synth->OutputRunning(); };
    auto stopped = [this] { return !Synth->OutputRunning(); };

    // Playing, then the server goes away: the output is dropped, one note says so.
    ASSERT_TRUE(PlayUntil(running, 2s));
    EXPECT_EQ(Refusals, 0);
    Pulse->Stop();
    EXPECT_TRUE(PlayUntil(stopped, 3s));
    PlayUntil([] { return false; }, 1500ms);
    EXPECT_EQ(Refusals, 1);
    EXPECT_FALSE(Synth->OutputRunning());

    // The server comes back: the next notes find it.
    ASSERT_TRUE(Pulse->Start());
    EXPECT_TRUE(PlayUntil(running, 3s));
    EXPECT_EQ(Refusals, 1);
}

TEST_F(SynthServer, AServerStartedAfterTheSynthIsFound)
{
    Pulse->Stop();
    Synth->ShortMsg(Handle, NoteOn);
    EXPECT_FALSE(Synth->OutputRunning());
    ASSERT_TRUE(Pulse->Start());
    EXPECT_TRUE(PlayUntil([this] { return Synth->OutputRunning(); }, 3s));
}

TEST_F(SynthServer, AServerThatDoesNotAnswerFreezesNothing)
{
    Pulse->Freeze();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Synth->ShortMsg(Handle, NoteOn), mrNoDevice);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    Pulse->Thaw();
    EXPECT_TRUE(PlayUntil([this] { return Synth->OutputRunning(); }, 3s));
}

}
