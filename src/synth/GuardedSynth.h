#pragma once

#include "MidiMessage.h"

#include <fluidsynth.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// Owners of FluidSynth's objects; each deletes its object with the library's own function.
using TFluidSettings = std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)>;
using TFluidSynth = std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)>;
using TFluidDriver = std::unique_ptr<fluid_audio_driver_t, decltype(&delete_fluid_audio_driver)>;

// Plays a channel message on synth; FluidSynth's result, FLUID_OK for a kind it has no call for.
int PlayOnSynth(fluid_synth_t* synth, TShortMsg message);

// Voices the built-in synth plays at once.
constexpr int SynthPolyphony = 256;

// The synth could not be made; Code is the MIDI result code that says why.
class TSynthCreateError : public std::runtime_error
{
public:
    explicit TSynthCreateError(uint32_t code);
    uint32_t Code;
};

// A preset of the loaded SoundFont.
struct TSynthPreset
{
    int Bank = 0;
    int Program = 0;
    std::string Name;
};

// The preset FluidSynth gives a channel for a program change to program after a bank select of
// bank (ignored on the drum channel, which takes bank 128): that one, or its fallback (the drum
// kit of program 0; the melodic program of bank 0, then bank 0's program 0). Null when none is.
const TSynthPreset* FindChannelPreset(
    const std::vector<TSynthPreset>& presets, int channel, int bank, int program);

// FluidSynth's settings and synth for the built-in synth, and the one place it calls the synth.
// They are made by Create, on the engine's thread: making a synth takes tens of milliseconds that
// the window's thread does not wait for.
//
// Threads and lock: the engine's thread makes the synth and loads the SoundFont (Create,
// LoadSoundFont) before HasSoundFont turns true; from then on only the audio thread calls the
// synth (Apply, Write). The caller's thread never calls it. Every call of the synth still takes
// Lock, which is therefore never contended: it marks who owns the synth, and the Locked hook
// (tests) sees each thread that takes it. FluidSynth's own lock (its thread-safe API, left on)
// lies beneath ours and is never contended either. The settings are FluidSynth's thread-safe
// part: the audio driver is made from them.
class TGuardedSynth
{
public:
    // Holds nothing of FluidSynth's yet (see Create); locked, if given, is called on each thread
    // that takes the synth's lock, as it takes it.
    explicit TGuardedSynth(std::function<void()> locked = {});
    TGuardedSynth(const TGuardedSynth&) = delete;
    TGuardedSynth& operator=(const TGuardedSynth&) = delete;

    // Makes the settings and the synth, once; throws TSynthCreateError when FluidSynth fails.
    // Nothing else here may be called before it returns, but SampleRate and HasSoundFont.
    void Create();
    // The synth's sample rate, the same before and after Create.
    double SampleRate() const { return FSampleRate; }
    fluid_settings_t* Settings() const { return FSettings.get(); }

    // Loads a SoundFont file and lists its presets; false when FluidSynth cannot read it. No
    // channel is given a preset: only the samples of the presets selected are read into memory,
    // when a program change selects them.
    bool LoadSoundFont(const std::string& file);
    // True once a SoundFont has loaded (and Presets is final).
    bool HasSoundFont() const { return FHasSoundFont; }
    // The presets of the SoundFont loaded; read it only once HasSoundFont is true.
    const std::vector<TSynthPreset>& Presets() const { return FPresets; }
    // The synth's answer to a channel message.
    uint32_t Apply(TShortMsg message);
    // Renders frames frames into left and right.
    void Write(int frames, float* left, float* right);

private:
    std::unique_lock<std::mutex> Take();

    mutable std::mutex Lock;
    const std::function<void()> FLocked;
    const double FSampleRate = 44100;
    // Declared settings, synth: the synth is deleted first.
    TFluidSettings FSettings { nullptr, &delete_fluid_settings };
    TFluidSynth FSynth { nullptr, &delete_fluid_synth };
    std::vector<TSynthPreset> FPresets;
    std::atomic<bool> FHasSoundFont { false };
};
