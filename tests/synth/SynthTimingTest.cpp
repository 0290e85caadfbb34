#include "BuiltinSynth.h"
#include "DueTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <random>
#include <thread>
#include <utility>
#include <vector>

// The built-in synth's timing and its threads, offline: the test is the audio thread, calling
// Render where the driver would, on a simulated clock.

namespace {

const std::string TimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr uint32_t GuitarProgramChange = PackShortMsg(MidiProgramChange | 10, 25, 0);
constexpr int64_t Ms = 1'000'000;
const int64_t LatencyNs = TBuiltinSynthOptions {}.LatencyNs;
// What the audio driver asks for at a time.
constexpr int BlockFrames = 384;
// FluidSynth starts a voice on its next 64-frame block; the sample's attack may take a few more
// frames to leave exact silence.
constexpr int64_t VoiceStartFrames = 64 + 16;

uint32_t NoteOn(uint8_t note)
{
    return PackShortMsg(MidiNoteOn | 10, note, 120);
}

struct TApplied
{
    int64_t Frame;
    uint8_t Note;
};

// A synth on a simulated clock, with the guitar voice loaded, that records where each note-on
// was applied and keeps everything it rendered since the output last started.
class SynthTiming : public testing::Test
{
protected:
    void SetUp() override
    {
        TBuiltinSynthOptions options;
        options.SoundFonts = { TimGM6mb };
        options.Offline = true;
        options.Clock = [this] { return Clock.load(); };
        options.LatencyNs = LatencyNs;
        options.RestNs = 1000 * Ms;
        options.MessageApplied = [this](int64_t frame, TShortMsg message) {
            Messages.push_back({ frame, message });
            if (message.Kind() == MidiNoteOn)
                Applied.push_back({ frame, message.Data1 });
        };
        Synth = std::make_unique<TBuiltinSynth>(options);
        ASSERT_EQ(Synth->Open(&Handle, MidiMapper, nullptr, 0), mrNoError);
        ASSERT_EQ(Synth->ShortMsg(Handle, GuitarProgramChange), mrNoError);
        ASSERT_TRUE(Synth->WaitForSoundFont());
        Rate = Synth->SampleRate();
    }

    // Sends a note as a tick with deadline dueNs would, handled at the current clock.
    void SendTickNote(int64_t dueNs, uint8_t note)
    {
        TDueTimeScope due(dueNs);
        ASSERT_EQ(Synth->ShortMsg(Handle, NoteOn(note)), mrNoError);
    }

    // One call of the audio thread at the current clock.
    void RenderBlock()
    {
        std::vector<float> left(BlockFrames), right(BlockFrames);
        ASSERT_TRUE(Synth->Render(left, right));
        Output.insert(Output.end(), left.begin(), left.end());
    }

    // The frame dueNs + latency falls on, for an output started at originNs.
    int64_t FrameOf(int64_t dueNs, int64_t originNs) const
    {
        return std::llround(double(dueNs + LatencyNs - originNs) * Rate / 1e9);
    }

    // First frame from `from` on that is not silent, or -1.
    int64_t FirstSound(int64_t from) const
    {
        for (size_t i = size_t(from); i < Output.size(); ++i)
            if (std::fabs(Output[i]) > 1e-6f)
                return int64_t(i);
        return -1;
    }

    std::atomic<int64_t> Clock { 1'000'000 * Ms };
    std::unique_ptr<TBuiltinSynth> Synth;
    TMidiOutHandle Handle = 0;
    double Rate = 0;
    std::vector<TApplied> Applied; // the note-ons
    std::vector<std::pair<int64_t, TShortMsg>> Messages; // every message
    std::vector<float> Output;
};

// Plays notes on the 64 Hz tick grid while the audio thread wakes up with the given jitter; each
// note must start at the frame of its deadline plus the latency, however late its tick ran.
TEST_F(SynthTiming, NotesStartAtTheFrameOfTheirDeadlinePlusTheLatency)
{
    const int64_t tickNs = 15'625'000;
    const int64_t blockNs = std::llround(BlockFrames * 1e9 / Rate);
    struct TCase
    {
        const char* Name;
        int64_t MaxJitterNs; // how late the audio thread may wake up
        int64_t LateTickNs; // how late the busy window thread handles tick 9
    } cases[] = { { "punctual", 0, 0 }, { "jittery", 5 * Ms, 0 }, { "late tick", 0, 40 * Ms },
        { "both", 5 * Ms, 40 * Ms } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Applied.clear();
        Output.clear();
        std::mt19937 random(7);
        std::uniform_int_distribution<int64_t> jitter(0, c.MaxJitterNs);

        // A note every third tick, the first one starting the output.
        const int64_t firstDue = Clock + 3 * tickNs;
        std::vector<int64_t> sendAt, dues;
        for (int i = 0; i < 12; ++i) {
            dues.push_back(firstDue + 3 * i * tickNs);
            sendAt.push_back(dues.back() + 300'000 + (i == 9 ? c.LateTickNs : 0));
        }
        Clock = sendAt[0];
        SendTickNote(dues[0], uint8_t(40 + 0));
        ASSERT_TRUE(Synth->OutputRunning());
        const int64_t origin = Clock;
        size_t next = 1;
        for (int block = 0;
             next < dues.size() || block * blockNs < 80 * Ms + (sendAt.back() - origin); ++block) {
            const int64_t wake = origin + block * blockNs + (block == 0 ? 0 : jitter(random));
            while (next < dues.size() && sendAt[next] <= wake) {
                Clock = sendAt[next];
                SendTickNote(dues[next], uint8_t(40 + next));
                ++next;
            }
            Clock = wake;
            RenderBlock();
        }
        ASSERT_EQ(Applied.size(), dues.size());
        for (size_t i = 0; i < dues.size(); ++i) {
            EXPECT_EQ(Applied[i].Note, 40 + i) << i;
            EXPECT_EQ(Applied[i].Frame, FrameOf(dues[i], origin)) << "note " << i;
        }
        const int64_t first = FirstSound(0);
        EXPECT_GE(first, FrameOf(dues[0], origin));
        EXPECT_LT(first, FrameOf(dues[0], origin) + VoiceStartFrames);
        Clock = Clock + 60'000 * Ms;
        // Silence the voices before the next case: all notes off.
        ASSERT_EQ(Synth->ShortMsg(Handle, PackShortMsg(MidiControlChange | 10, 123, 0)), mrNoError);
        while (Synth->OutputRunning()) {
            Clock = Clock + blockNs;
            RenderBlock();
        }
    }
}

// At rest the output stops; the next note starts it again and still sounds on time.
TEST_F(SynthTiming, OutputStopsAtRestAndTheNextNoteStartsItOnTime)
{
    const int64_t blockNs = std::llround(BlockFrames * 1e9 / Rate);
    Clock = Clock + 10 * Ms;
    const int64_t origin = Clock;
    ASSERT_EQ(Synth->ShortMsg(Handle, NoteOn(64)), mrNoError);
    ASSERT_EQ(Synth->ShortMsg(Handle, PackShortMsg(MidiNoteOff | 10, 64, 0)), mrNoError);
    int blocks = 0;
    while (Synth->OutputRunning() && blocks < 20'000) {
        RenderBlock();
        Clock = Clock + blockNs;
        ++blocks;
    }
    ASSERT_FALSE(Synth->OutputRunning());
    ASSERT_EQ(Applied.size(), 1u);
    EXPECT_EQ(Applied[0].Frame, FrameOf(origin, origin));
    // It stopped a second (RestNs) after the last sound, not while the note rang.
    int64_t lastSound = int64_t(Output.size()) - 1;
    while (lastSound >= 0 && std::fabs(Output[size_t(lastSound)]) < 1e-4f)
        --lastSound;
    ASSERT_GT(lastSound, FrameOf(origin, origin));
    const double quietSeconds = double(int64_t(Output.size()) - 1 - lastSound) / Rate;
    EXPECT_GE(quietSeconds, 1.0);
    EXPECT_LT(quietSeconds, 2.5);

    // Ten seconds later a tick plays a note; the output takes 20 ms to start.
    Clock = Clock + 10'000 * Ms;
    const int64_t due = Clock;
    Clock = Clock + 1 * Ms;
    SendTickNote(due, 67);
    ASSERT_TRUE(Synth->OutputRunning());
    Clock = Clock + 20 * Ms;
    const int64_t restart = Clock;
    Output.clear();
    for (int block = 0; block < 40; ++block) {
        RenderBlock();
        Clock = Clock + blockNs;
    }
    ASSERT_EQ(Applied.size(), 2u);
    EXPECT_EQ(Applied[1].Note, 67);
    EXPECT_EQ(Applied[1].Frame, FrameOf(due, restart));
    EXPECT_GE(FirstSound(0), FrameOf(due, restart));
    EXPECT_LT(FirstSound(0), FrameOf(due, restart) + VoiceStartFrames);
}

// One queue keeps every message in the order of its due time: messages due at the same moment
// apply at the same frame in the order sent (a program change before the note it is for, the
// default preset of a channel first played just before its note), and a message sent later
// but due earlier (from a tick handled late) goes before.
TEST_F(SynthTiming, MessagesApplyInTheOrderOfTheirDueTime)
{
    const int64_t origin = Clock;
    const int64_t due = Clock + 20 * Ms;
    const TShortMsg violin { MidiProgramChange | 3, 40, 0 },
        guitar { MidiProgramChange | 3, 25, 0 };
    const TShortMsg first { MidiNoteOn | 3, 60, 100 }, second { MidiNoteOn | 3, 62, 100 };
    const TShortMsg piano { MidiProgramChange | 4, 0, 0 }, other { MidiNoteOn | 4, 64, 100 };
    const TShortMsg early { MidiNoteOn | 3, 55, 100 };
    {
        TDueTimeScope scope(due);
        for (TShortMsg message : { violin, first, guitar, second, other })
            ASSERT_EQ(Synth->ShortMsg(Handle, PackShortMsg(message)), mrNoError);
    }
    {
        TDueTimeScope scope(due - 10 * Ms);
        ASSERT_EQ(Synth->ShortMsg(Handle, PackShortMsg(early)), mrNoError);
    }
    const int64_t blockNs = std::llround(BlockFrames * 1e9 / Rate);
    for (int block = 0; block < 40; ++block) {
        RenderBlock();
        Clock = Clock + blockNs;
    }
    const int64_t earlyFrame = FrameOf(due - 10 * Ms, origin), frame = FrameOf(due, origin);
    const std::vector<std::pair<int64_t, TShortMsg>> expected
        = { { FrameOf(origin, origin), UnpackShortMsg(GuitarProgramChange) }, { earlyFrame, early },
              { frame, violin }, { frame, first }, { frame, guitar }, { frame, second },
              { frame, piano }, { frame, other } };
    ASSERT_EQ(Messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Messages[i].first, expected[i].first) << i;
        EXPECT_EQ(PackShortMsg(Messages[i].second), PackShortMsg(expected[i].second)) << i;
    }
    EXPECT_EQ(Synth->ChannelPresetName(3), "Steel Guitar");
    EXPECT_EQ(Synth->ChannelPresetName(4), "Piano 1");
    EXPECT_EQ(Synth->LateNotes(), 0);
}

// A file that looks like a SoundFont but cannot be read gives way to the next candidate; when
// none loads, notes are refused with a reason that names the file.
TEST(SynthSoundFonts, AFontThatFailsToLoadFallsBackToTheNext)
{
    const std::string broken = testing::TempDir() + "broken.sf2";
    {
        std::ofstream file(broken, std::ios::binary);
        file << "RIFF" << std::string(4, '\x10') << "sfbk" << std::string(64, 'x');
    }
    struct TCase
    {
        std::vector<std::string> Fonts;
        bool Loads;
    } cases[] = { { { broken, TimGM6mb }, true }, { { "/nonexistent.sf2", broken }, false } };
    for (const TCase& c : cases) {
        TBuiltinSynthOptions options;
        options.SoundFonts = c.Fonts;
        options.Offline = true;
        TBuiltinSynth synth(options);
        TMidiOutHandle handle = 0;
        ASSERT_EQ(synth.Open(&handle, 0, nullptr, 0), mrNoError);
        ASSERT_EQ(synth.WaitForSoundFont(), c.Loads);
        EXPECT_EQ(synth.SoundFontFile(), c.Loads ? TimGM6mb : "");
        const uint32_t result = synth.ShortMsg(handle, NoteOn(64));
        if (c.Loads) {
            EXPECT_EQ(result, mrNoError);
            continue;
        }
        ASSERT_EQ(result, mrInvalidSetup);
        char text[256];
        ASSERT_EQ(synth.GetErrorText(result, text, sizeof text), mrNoError);
        EXPECT_EQ(std::string(text),
            "The SoundFont " + broken + " cannot be read by the built-in synthesizer");
    }
    std::remove(broken.c_str());
}

// Close, and the destructor, return while a SoundFont load runs on and notes arrive; the load
// finishes on its own and frees what it used.
TEST(SynthThreads, CloseAndDestroyDuringALoadReturnAtOnce)
{
    for (bool destroy : { false, true }) {
        std::promise<void> entered, release;
        std::shared_future<void> released = release.get_future().share();
        TBuiltinSynthOptions options;
        options.SoundFonts = { TimGM6mb };
        options.Offline = true;
        options.BeforeLoad = [&entered, released](const std::string&) {
            entered.set_value();
            released.wait();
        };
        auto synth = std::make_unique<TBuiltinSynth>(options);
        TMidiOutHandle handle = 0;
        ASSERT_EQ(synth->Open(&handle, 0, nullptr, 0), mrNoError);
        entered.get_future().wait();
        for (uint8_t note = 40; note < 60; ++note)
            EXPECT_EQ(synth->ShortMsg(handle, NoteOn(note)), mrNoError);
        EXPECT_EQ(synth->ShortMsg(handle, GuitarProgramChange), mrNoError);
        std::vector<float> left(BlockFrames), right(BlockFrames);
        EXPECT_TRUE(synth->Render(left, right));

        // Were the load waited for, this would never finish: the load waits for us.
        auto closing = std::async(std::launch::async, [&] {
            if (destroy)
                synth.reset();
            else
                EXPECT_EQ(synth->Close(handle), mrNoError);
        });
        EXPECT_EQ(closing.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        release.set_value();
        closing.wait();
        for (int i = 0; i < 2000 && TBuiltinSynth::LiveEngines() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(TBuiltinSynth::LiveEngines(), 0);
    }
}

// Program changes, controllers and notes from the caller's thread while the audio thread renders:
// the caller never takes the synth's lock (nor calls the synth), the audio thread applies them
// all.
TEST(SynthThreads, TheCallersThreadNeverTakesTheSynthLock)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> callerLocks { 0 }, otherLocks { 0 }, programChanges { 0 };
    TBuiltinSynthOptions options;
    options.SoundFonts = { TimGM6mb };
    options.Offline = true;
    options.SynthLocked
        = [&] { ++(std::this_thread::get_id() == caller ? callerLocks : otherLocks); };
    options.MessageApplied = [&](int64_t, TShortMsg message) {
        EXPECT_NE(std::this_thread::get_id(), caller);
        if (message.Kind() == MidiProgramChange)
            ++programChanges;
    };
    TBuiltinSynth synth(options);
    TMidiOutHandle handle = 0;
    ASSERT_EQ(synth.Open(&handle, 0, nullptr, 0), mrNoError);
    ASSERT_TRUE(synth.WaitForSoundFont());
    std::atomic<bool> stop { false };
    std::thread audio([&] {
        std::vector<float> left(BlockFrames), right(BlockFrames);
        while (!stop) {
            synth.Render(left, right);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const int sent = 50;
    for (int i = 0; i < sent; ++i) {
        EXPECT_EQ(
            synth.ShortMsg(handle, PackShortMsg(MidiProgramChange | 10, uint8_t(i), 0)), mrNoError);
        EXPECT_EQ(synth.ShortMsg(handle, PackShortMsg(MidiControlChange | 10, 7, 100)), mrNoError);
        EXPECT_EQ(synth.ShortMsg(handle, NoteOn(uint8_t(40 + i % 30))), mrNoError);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // Every program change reaches the synth, on the audio thread.
    for (int i = 0; i < 2000 && programChanges < sent; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    audio.join();
    EXPECT_EQ(programChanges, sent);
    EXPECT_EQ(callerLocks, 0);
    EXPECT_GT(otherLocks, 0);
    EXPECT_EQ(synth.DroppedMessages(), 0);
    EXPECT_EQ(synth.Close(handle), mrNoError);
}

// Notes from the caller's thread while the audio thread renders and the SoundFont loads, then a
// close in the middle of it all (the ThreadSanitizer build runs this).
TEST(SynthThreads, NotesRenderingAndCloseRaceCleanly)
{
    TBuiltinSynthOptions options;
    options.SoundFonts = { TimGM6mb };
    options.Offline = true;
    options.RestNs = 20 * Ms;
    auto synth = std::make_unique<TBuiltinSynth>(options);
    TMidiOutHandle handle = 0;
    ASSERT_EQ(synth->Open(&handle, 0, nullptr, 0), mrNoError);
    std::atomic<bool> stop { false };
    // The audio thread renders until told to stop; Render itself is the caller's to serialise.
    std::mutex renderLock;
    std::thread audio([&] {
        std::vector<float> left(BlockFrames), right(BlockFrames);
        while (!stop) {
            {
                std::lock_guard lock(renderLock);
                if (synth)
                    synth->Render(left, right);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    EXPECT_EQ(synth->ShortMsg(handle, GuitarProgramChange), mrNoError);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(synth->ShortMsg(handle, NoteOn(uint8_t(40 + i % 30))), mrNoError);
        if (i == 150) {
            std::lock_guard lock(renderLock);
            EXPECT_EQ(synth->Close(handle), mrNoError);
            EXPECT_EQ(synth->Open(&handle, 0, nullptr, 0), mrNoError);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    {
        std::lock_guard lock(renderLock);
        synth.reset();
    }
    stop = true;
    audio.join();
    for (int i = 0; i < 2000 && TBuiltinSynth::LiveEngines() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(TBuiltinSynth::LiveEngines(), 0);
}

}
