#include "BuiltinSynth.h"
#include "PrivatePulse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

// The built-in synth with a real sound server, a private PulseAudio daemon: the server starts
// after the synth, goes away while it plays and comes back, or stops answering (stopped with
// SIGSTOP, as a hung server is), which must never keep the caller, the window's thread, waiting.

#if defined(__SANITIZE_THREAD__)
// libpulse, which is not instrumented, hands packets and tag structures from one of its threads
// to another through lock-free free lists shared by the process, whose atomics ThreadSanitizer
// cannot see. With one connection to the server a thread gets back only what it gave; with
// several (an output stuck starting on a hung server while the next one starts) the reuse shows
// as races inside libpulse. Only reports whose stack runs through these functions are dropped.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:pa_packet_new_data\n"
           "race:pa_srbchannel_read\n"
           "race:pa_iochannel_read_with_ancil_data\n"
           "race:pa_tagstruct_put\n"
           "race:pa_mutex_lock\n";
}
#endif

namespace {

using namespace std::chrono_literals;

const std::string TimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr uint32_t NoteOn = 0x0078409A; // note 64, velocity 120, channel 10
// The longest a call may keep the window's thread: it must answer within this. ThreadSanitizer
// makes every call many times slower and has a new thread start before its creator goes on; the
// limit stays well below the half-second and unbounded waits it is there to catch.
#if defined(__SANITIZE_THREAD__)
constexpr auto CallLimit = 300ms;
#else
constexpr auto CallLimit = 100ms;
#endif

class SynthServer : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!TPrivatePulse::Installed())
            GTEST_SKIP() << "pulseaudio is not installed";
        Pulse = std::make_unique<TPrivatePulse>();
        ASSERT_TRUE(Pulse->Ready());
        OpenSynth(false);
    }
    void TearDown() override
    {
        if (Pulse)
            Pulse->Thaw();
        Synth.reset();
        Pulse.reset();
    }

    // A fresh synth; with alsaFallback, FluidSynth's ALSA driver plays where the server does not
    // (through ALSA's PulseAudio plugin, on this same server).
    void OpenSynth(bool alsaFallback)
    {
        Synth.reset();
        TBuiltinSynthOptions options;
        options.SoundFonts = { TimGM6mb };
        options.AlsaFallback = alsaFallback;
        Synth = std::make_unique<TBuiltinSynth>(options);
        ASSERT_EQ(Synth->Open(&Handle, MidiMapper, nullptr, 0), mrNoError);
        ASSERT_TRUE(Synth->WaitForSoundFont());
    }

    // Runs call, which must return within CallLimit.
    template <typename TCall> auto Quick(const char* what, TCall call)
    {
        const auto start = std::chrono::steady_clock::now();
        auto result = call();
        EXPECT_LT(std::chrono::steady_clock::now() - start, CallLimit) << what;
        return result;
    }

    // Plays a note every 100 ms until done() or the time is up; counts the refusals, and checks
    // no note keeps the caller waiting.
    bool PlayUntil(std::function<bool()> done, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const uint32_t result
                = Quick("a note", [this] { return Synth->ShortMsg(Handle, NoteOn); });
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

    void HangAndComeBack(bool alsaFallback);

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

// While the server hangs, libpulse gives up after its 0.5 s limit, and ALSA's PulseAudio plugin
// waits without one: notes, opening and closing the device and the synth's destruction all
// return at once throughout, and once the server answers again the notes are heard.
TEST_F(SynthServer, AHungServerKeepsNothingWaitingAndSoundComesBackAfter)
{
    for (bool alsaFallback : { false, true }) {
        SCOPED_TRACE(alsaFallback ? "with ALSA" : "server only");
        Refusals = 0;
        HangAndComeBack(alsaFallback);
    }
}

void SynthServer::HangAndComeBack(bool alsaFallback)
{
    OpenSynth(alsaFallback);
    Pulse->Freeze();
    const auto end = std::chrono::steady_clock::now() + 2500ms;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        const uint32_t result = Quick("a note", [this] { return Synth->ShortMsg(Handle, NoteOn); });
        if (result == mrNoDevice)
            ++Refusals;
        else
            EXPECT_EQ(result, mrNoError);
        if (i == 10) {
            // A device opened again while an output is being started.
            EXPECT_EQ(Quick("Close", [this] { return Synth->Close(Handle); }), mrNoError);
            EXPECT_EQ(
                Quick("Open", [this] { return Synth->Open(&Handle, 0, nullptr, 0); }), mrNoError);
            EXPECT_TRUE(Synth->WaitForSoundFont());
        }
        Quick("OutputRunning", [this] { return Synth->OutputRunning(); });
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(Synth->OutputRunning());
    // ALSA's plugin is still waiting; without it the sound server's failure is said, once by
    // each of the two devices that found none (the first may have been closed before it did).
    if (alsaFallback) {
        EXPECT_EQ(Refusals, 0);
    } else {
        EXPECT_GE(Refusals, 1);
        EXPECT_LE(Refusals, 2);
    }
    Quick("the destructor", [this] {
        Synth.reset();
        return 0;
    });

    Synth = std::make_unique<TBuiltinSynth>([alsaFallback] {
        TBuiltinSynthOptions options;
        options.SoundFonts = { TimGM6mb };
        options.AlsaFallback = alsaFallback;
        return options;
    }());
    EXPECT_EQ(Quick("Open", [this] { return Synth->Open(&Handle, 0, nullptr, 0); }), mrNoError);
    ASSERT_TRUE(Synth->WaitForSoundFont());
    EXPECT_EQ(Quick("a note", [this] { return Synth->ShortMsg(Handle, NoteOn); }), mrNoError);
    std::this_thread::sleep_for(300ms);

    Pulse->Thaw();
    Pulse->StartRecording();
    // The recorder's own stream takes a moment to start.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(PlayUntil([this] { return Synth->OutputRunning(); }, 5s));
    PlayUntil([] { return false; }, 1s);
    const std::vector<float> heard = Pulse->StopRecording();
    float peak = 0;
    for (float sample : heard)
        peak = std::max(peak, std::fabs(sample));
    EXPECT_GT(peak, 0.01f) << "no sound reached the server";

    // The engines left behind while the server hung finish once it answers.
    Synth.reset();
    for (int i = 0; i < 1000 && TBuiltinSynth::LiveEngines() > 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(TBuiltinSynth::LiveEngines(), 0);
}

}
