#pragma once

#include "MidiService.h"
#include "SoundFonts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct TBuiltinSynthOptions
{
    // Candidate SoundFont files, tried in order until one loads; none: the system's
    // (DefaultSoundFonts), looked up on the engine's thread.
    std::vector<std::string> SoundFonts;
    // Open leaves the device's engine dormant (no synth made, no SoundFont looked for or read, no
    // thread) until Wake: the program opens its device before its window shows, and wakes it once
    // the window is up, so start-up does not wait for the synth.
    bool Dormant = false;
    // No audio driver: the sound is heard only through Render, which the caller drives as the
    // driver's thread would.
    bool Offline = false;
    // Where no sound server answers, FluidSynth's ALSA driver plays (tests of the server turn it
    // off, so that a machine's sound card cannot stand in).
    bool AlsaFallback = true;
    // The monotonic clock in nanoseconds that due times are read on (DueTime.h); tests put a
    // simulated one in its place.
    std::function<int64_t()> Clock;
    // A note is heard this long after its due time: the sound server's buffer, plus time for a
    // tick handled late by a busy window thread (up to LatencyNs - OutputBufferNs, 32 ms) to still
    // sound on its grid time. The first note after Play (one tick) sounds 78 ms after the click.
    int64_t LatencyNs = 62'000'000;
    // What the sound server holds of ours (its device's part included), and how often it asks for
    // more: the buffer is what a busy machine has to wake the audio thread up in time.
    int64_t OutputBufferNs = 30'000'000;
    int64_t OutputRequestNs = 5'000'000;
    // After this long without sound the audio output stops; the next note starts it again.
    int64_t RestNs = 3'000'000'000;
    // Called on the engine's thread before each SoundFont file is loaded (tests).
    std::function<void(const std::string& file)> BeforeLoad;
    // Called on the audio thread with each message as it is applied to the synth, and the frame
    // of the stream it is applied at, counted from the start of the output (tests).
    std::function<void(int64_t frame, TShortMsg message)> MessageApplied;
    // Called on each thread that takes the synth's lock, as it takes it (tests).
    std::function<void()> SynthLocked;
};

// The built-in synth as MIDI output device 0 (and the mapper, -1): FluidSynth with a General
// MIDI SoundFont, playing through the sound server (PulseOutput.h) or, with none, ALSA. Each open
// device has an engine of four parts: the synth (GuardedSynth.h), the SoundFont loader
// (SoundFontLoader.h), the scheduler of every message with the stream's clock (NoteScheduler.h)
// and the output supervisor (OutputSupervisor.h).
//
// Messages: every channel message (notes, controllers, program changes, pitch bends) travels to
// the synth through one preallocated ring, in the order of its due time (DueTime.h), messages
// due at the same moment in the order they were sent. Each takes effect at its due time plus the
// constant latency, placed at that frame of the output stream (FluidSynth starts voices on its
// 64-frame blocks), whenever the audio thread happens to wake up. A message that arrives after
// its frame was rendered takes effect at once (a note so is counted late, LateNotes). While the
// output rests, channel messages wait in the ring and take effect as the next stream starts. The
// ring holds 4096 messages; one sent while it is full is dropped and counted (DroppedMessages).
// A channel first played without a program change gets its General MIDI default just before
// the note.
//
// SoundFont: Open returns at once; the synth is made and the file looked up and loaded on the
// engine's thread, only the samples of the presets in use being read (when a program change
// selects them, on the audio thread). Channel messages sent meanwhile wait in the ring and take
// effect once it has loaded; notes sent meanwhile are dropped (they would sound late). A file
// that fails to load gives way to the next candidate; when none loads, the messages sent after
// are refused with mrInvalidSetup.
//
// Output: the audio output starts on the first note and stops again after RestNs of silence
// (below -80 dB, voices still fading included), so an idle program costs nothing (the connection to
// the sound server stays, so the next stream starts in a few milliseconds). The output is started
// on the engine's thread, however long the sound server or the driver takes, while the notes
// wait in the ring. If the sound server goes away, the output is dropped and the next note
// starts it again once a server is there. When no output can be started, the next note is
// refused with mrNoDevice, later ones are dropped quietly.
//
// Threads:
// - The caller's thread (one thread, the window's): every TMidiOutService call, Wake,
//   WaitForSoundFont, ChangeSoundFont, PollSoundFontChange, SoundFontFile, ChannelPresetName,
//   SampleRate, OutputRunning, LateNotes, DroppedMessages, and the constructor and destructor. The
//   open callback is called on it. It posts messages into the ring and never calls FluidSynth nor
//   takes the synth's lock; nothing on it waits for the sound server, the audio driver, the
//   SoundFont (but WaitForSoundFont) or the audio thread.
// - The engine's thread, one per open device: makes the synth, looks up and loads the SoundFont,
//   then starts the output when a note asks for it, stops it when it has been quiet long enough
//   or its thread has died, and frees it on Close. Close does not wait for it: it finishes what
//   it is doing on its own and frees the device's engine when done.
// - The audio thread: the sound server stream's thread, FluidSynth's driver thread, or the
//   caller of Render when offline. It alone calls the synth once the SoundFont has loaded: it
//   takes the messages from the ring and renders, applying each at its frame. Until then it
//   renders silence without the synth, so it never waits for the load.
// Locks: the synth's lock is taken by the engine's thread while it makes the synth and loads the
// SoundFont, and by the audio thread after; they never contend (GuardedSynth.h). The audio thread
// takes no other lock of ours and allocates nothing. The output's state lock and the loader's are
// taken by the caller's and the engine's threads, briefly, never while the synth, the sound
// server or the driver is called. The sound server loop's own lock is held around the audio
// thread's callbacks.
class TBuiltinSynth : public TMidiOutService
{
public:
    TBuiltinSynth();
    explicit TBuiltinSynth(TBuiltinSynthOptions options);
    // Closes the device if it is still open, without a closing notice; never waits for a load.
    ~TBuiltinSynth() override;
    TBuiltinSynth(const TBuiltinSynth&) = delete;
    TBuiltinSynth& operator=(const TBuiltinSynth&) = delete;

    uint32_t GetNumDevs() override;
    uint32_t GetDevCaps(int32_t deviceId, TMidiOutCaps* caps, size_t capsSize) override;
    uint32_t Open(TMidiOutHandle* handle, int32_t deviceId, TMidiOutCallback callback,
        uintptr_t instance) override;
    // Channel messages reach the synth; system messages and data bytes above 127 are ignored.
    // On handle 0 after a failed Open, the result is the reason Open failed.
    uint32_t ShortMsg(TMidiOutHandle handle, uint32_t message) override;
    uint32_t Close(TMidiOutHandle handle) override;
    // Our texts; for the failure last reported, the text names its cause (the file, the output).
    uint32_t GetErrorText(uint32_t code, char* text, uint32_t length) override;

    // Starts the engine of the open device, and of every device opened later, where Dormant held
    // it back.
    void Wake();
    // Blocks until the SoundFont has finished loading (waking the engine); true when one loaded.
    bool WaitForSoundFont();
    // The SoundFont file the open device uses (once loaded); empty while closed or loading.
    std::string SoundFontFile() const;
    // How a change of SoundFont stands (ChangeSoundFont).
    enum class TSoundFontChange { None, Loading, Changed, Failed };
    // Starts loading file as the SoundFont on a new engine's thread, while the one in use plays
    // on; a change still loading is given up. Never waits for the load.
    void ChangeSoundFont(const std::string& file);
    // Says how the change stands, the caller polling it (the window on its timer). Once the new
    // SoundFont has loaded, the open device plays with it from then on, every channel keeping its
    // program, and later opens use it; when it failed to load, the one before plays on and
    // failure (if given) says why. Changed and Failed are told once, None after.
    TSoundFontChange PollSoundFontChange(std::string* failure = nullptr);
    // Name of the preset the messages sent so far select on a channel (FluidSynth's choice, its
    // fallbacks included), whether or not the audio thread has applied them yet; empty when
    // there is none or the SoundFont has not loaded.
    std::string ChannelPresetName(int channel);
    // Sample rate of the open device in Hz; 0 while closed.
    double SampleRate() const;
    // True while the audio output runs (offline: while Render is expected to be called).
    bool OutputRunning() const;
    // Offline: renders left.size() frames into left and right (same size), as the audio
    // driver's thread would at this moment of the clock.
    bool Render(std::span<float> left, std::span<float> right);

    // Number of engines still alive, counting the ones a Close left to finish their load.
    static int LiveEngines();
    // Notes of the open device that arrived after their frame had been rendered.
    int LateNotes() const;
    // Messages of the open device dropped because its ring was full.
    int DroppedMessages() const;

    struct TEngine;

private:
    uint32_t Fail(uint32_t code, std::string reason);
    void Shutdown();

    TBuiltinSynthOptions FOptions;
    std::shared_ptr<TEngine> FEngine;
    // The engine loading the SoundFont ChangeSoundFont asked for, and that file.
    std::shared_ptr<TEngine> FChange;
    std::string FChangeFile;
    // The open device's engine has no thread yet (Dormant, before Wake).
    bool FEngineDormant = false;
    bool FAwake = false;
    TMidiOutHandle FHandle = 0;
    TMidiOutHandle FLastHandle = 0;
    TMidiOutCallback FCallback = nullptr;
    uintptr_t FInstance = 0;
    // The failure last reported and its cause in words; the reason on handle 0 after Open failed.
    uint32_t FFailure = mrNoError;
    std::string FFailureText;
    uint32_t FOpenFailure = mrNoError;
};
