#pragma once

#include "MidiMessage.h"

#include <fluidsynth.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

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

// FluidSynth's settings and synth for the built-in synth, and the one place it calls the synth.
// They are made by Create, on the loading thread: making a synth takes tens of milliseconds that
// the window's thread does not wait for.
//
// Lock: every call of the synth here takes Lock, on whichever thread it comes from: the caller's
// (channel messages, a channel's default preset, preset names), the loading thread (the
// SoundFont, then the channel messages held while it loaded) and the audio thread (notes and
// rendering). Lock is the innermost lock of the built-in synth: no other lock is taken while it
// is held. It is held for one call at a time; the longest are loading the SoundFont (seconds for
// a large one) and a program change, which reads its preset's samples the first time. Until a
// SoundFont has loaded, the audio thread renders silence without the synth (HasSoundFont), so
// it never waits for the load; it does wait for a program change from the caller's thread.
// FluidSynth's own lock (its thread-safe API, left on) lies beneath ours and is never contended.
// The settings are FluidSynth's thread-safe part: the audio driver is made from them.
class TGuardedSynth
{
public:
    // Holds nothing of FluidSynth's yet (see Create).
    TGuardedSynth() = default;
    TGuardedSynth(const TGuardedSynth&) = delete;
    TGuardedSynth& operator=(const TGuardedSynth&) = delete;

    // Makes the settings and the synth, once; throws TSynthCreateError when FluidSynth fails.
    // Nothing else here may be called before it returns, but SampleRate and HasSoundFont.
    void Create();
    // The synth's sample rate, the same before and after Create.
    double SampleRate() const { return FSampleRate; }
    fluid_settings_t* Settings() const { return FSettings.get(); }

    // Loads a SoundFont file; false when FluidSynth cannot read it. No preset is selected (see
    // SelectDefaultPreset).
    bool LoadSoundFont(const std::string& file);
    // True once a SoundFont has loaded.
    bool HasSoundFont() const { return FHasSoundFont; }
    // The synth's answer to a channel message; a program change gives its channel a preset.
    uint32_t Apply(TShortMsg message);
    // Gives channel its General MIDI default preset (the channel's bank, the drum kit's on
    // channel 10, with program 0) unless it has a preset. Only the samples of the presets
    // selected are read into memory, and selecting a piano and a drum kit on every channel at
    // load would read them for nothing.
    void SelectDefaultPreset(int channel);
    // Name of the preset selected on a channel; empty when there is none.
    std::string PresetName(int channel);
    // Renders frames frames into left and right.
    void Write(int frames, float* left, float* right);

private:
    mutable std::mutex Lock;
    const double FSampleRate = 44100;
    // Declared settings, synth: the synth is deleted first.
    TFluidSettings FSettings { nullptr, &delete_fluid_settings };
    TFluidSynth FSynth { nullptr, &delete_fluid_synth };
    std::atomic<bool> FHasSoundFont { false };
    // Guarded by Lock: the channels that have a preset, one bit a channel.
    uint32_t FChannelsWithPreset = 0;
};
