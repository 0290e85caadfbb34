#pragma once

#include "MidiService.h"
#include "SoundFonts.h"

#include <fluidsynth.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

struct TBuiltinSynthOptions
{
    // Candidate SoundFont files; the first one that exists is used.
    std::vector<std::string> SoundFonts = DefaultSoundFonts();
    // No audio driver: the synth is heard only through Render.
    bool Offline = false;
};

// Owners of FluidSynth's objects; each deletes its object with the library's own function.
using TFluidSettings = std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)>;
using TFluidSynth = std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)>;
using TFluidDriver = std::unique_ptr<fluid_audio_driver_t, decltype(&delete_fluid_audio_driver)>;

// The built-in synth as MIDI output device 0 (and the mapper, -1): FluidSynth with a General
// MIDI SoundFont, playing through the sound server or ALSA. The SoundFont loads in the
// background after Open; channel messages sent meanwhile take effect once it has loaded, notes
// sent meanwhile are dropped.
class TBuiltinSynth : public TMidiOutService
{
public:
    TBuiltinSynth();
    explicit TBuiltinSynth(TBuiltinSynthOptions options);
    // Closes the device if it is still open, without a closing notice.
    ~TBuiltinSynth() override;
    TBuiltinSynth(const TBuiltinSynth&) = delete;
    TBuiltinSynth& operator=(const TBuiltinSynth&) = delete;

    uint32_t GetNumDevs() override;
    uint32_t GetDevCaps(int32_t deviceId, TMidiOutCaps* caps, size_t capsSize) override;
    uint32_t Open(TMidiOutHandle* handle, int32_t deviceId, TMidiOutCallback callback,
        uintptr_t instance) override;
    // Channel messages reach the synth; system messages and data bytes above 127 are ignored.
    uint32_t ShortMsg(TMidiOutHandle handle, uint32_t message) override;
    uint32_t Close(TMidiOutHandle handle) override;
    uint32_t GetErrorText(uint32_t code, char* text, uint32_t length) override;

    // Blocks until the SoundFont has finished loading; true when it loaded.
    bool WaitForSoundFont();
    // The SoundFont file the open device uses; empty while closed.
    std::string SoundFontFile() const;
    // Name of the preset selected on a channel; empty when there is none.
    std::string ChannelPresetName(int channel);
    // Sample rate of the open device in Hz; 0 while closed.
    double SampleRate() const;
    // Renders left.size() frames into left and right (same size) when open offline.
    bool Render(std::span<float> left, std::span<float> right);

private:
    enum TFontState { fsLoading, fsReady, fsFailed };

    // Everything that exists while the device is open, destroyed driver -> synth -> settings.
    struct TDevice
    {
        TFluidSettings Settings { nullptr, &delete_fluid_settings };
        TFluidSynth Synth { nullptr, &delete_fluid_synth };
        TFluidDriver Driver { nullptr, &delete_fluid_audio_driver };
    };

    uint32_t CreateDevice(TDevice& device) const;
    void LoadSoundFont(fluid_synth_t* synth, std::string file);
    uint32_t Send(uint32_t message);
    void Shutdown();

    TBuiltinSynthOptions FOptions;
    TDevice FDevice;
    std::string FSoundFontFile;
    TMidiOutHandle FHandle = 0;
    TMidiOutHandle FLastHandle = 0;
    TMidiOutCallback FCallback = nullptr;
    uintptr_t FInstance = 0;

    // Guards FFontState and FPending, which the loading thread and the callers share.
    std::mutex FLock;
    std::condition_variable FFontLoaded;
    TFontState FFontState = fsLoading;
    std::vector<uint32_t> FPending;
    std::thread FLoader;
};
