/*
 * Implements the built-in MIDI output device on FluidSynth. Open builds settings, synth and audio
 * driver through CreateDevice, then starts a thread running LoadSoundFont and returns at once.
 * Until that thread sets the font state, ShortMsg queues non-note messages in FPending under
 * FLock; LoadSoundFont replays them through Send and wakes WaitForSoundFont. Send unpacks a packed
 * message into the matching FluidSynth call. Shutdown joins the loader before freeing the device,
 * and both Close and the destructor go through it.
 */
#include "BuiltinSynth.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

constexpr char ProductName[] = "Strumlet Built-in Synth";
constexpr int Polyphony = 256;
// Frames per audio period and periods per buffer: FluidSynth's usual 1024 frames (23 ms at
// 44.1 kHz), but in two periods, not sixteen: an open device that plays nothing still costs one
// wake-up per period, and that, not the rendering, is what uses the CPU.
constexpr int PeriodSize = 512;
constexpr int Periods = 2;
// The sound server first; ALSA where there is none.
constexpr const char* AudioDrivers[] = { "pulseaudio", "alsa" };

// The one place where FluidSynth's results become ours: failure when FluidSynth failed.
uint32_t Check(int fluidResult, uint32_t failure)
{
    // Any result other than FLUID_FAILED counts as success.
    return fluidResult == FLUID_FAILED ? failure : mrNoError;
}

// The overload for FluidSynth's constructors, which report failure by giving null.
uint32_t Check(const void* created, uint32_t failure)
{
    return created ? mrNoError : failure;
}

// FluidSynth writes its warnings and errors to stderr; we report failures through result codes.
void QuietFluidSynth()
{
    // A function-local static is initialised once, even when several threads construct synths at
    // the same time.
    static const bool quiet = [] {
        for (int level : { FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG })
            fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    (void)quiet;
}

bool IsNote(uint32_t message)
{
    // The kind is the upper half of the status byte: 0x80 note off, 0x90 note on. For example,
    // 0x00402091 is a note on for channel 1.
    uint32_t kind = message & 0xF0;
    return kind == 0x80 || kind == 0x90;
}

}

TBuiltinSynth::TBuiltinSynth()
    : TBuiltinSynth(TBuiltinSynthOptions {})
{ }

TBuiltinSynth::TBuiltinSynth(TBuiltinSynthOptions options)
    : FOptions(std::move(options))
{
    QuietFluidSynth();
}

TBuiltinSynth::~TBuiltinSynth()
{
    Shutdown();
}

uint32_t TBuiltinSynth::GetNumDevs()
{
    return 1;
}

uint32_t TBuiltinSynth::GetDevCaps(int32_t deviceId, TMidiOutCaps* caps, size_t capsSize)
{
    // The mapper is accepted as another name for the one device.
    if (deviceId != 0 && deviceId != MidiMapper)
        return mrBadDeviceId;
    if (!caps)
        return mrInvalidParam;
    int major = 0, minor = 0, micro = 0;
    fluid_version(&major, &minor, &micro);
    TMidiOutCaps full;
    // Micro is dropped. For example, version 2.3.x gives (2 << 8) | 3 = 0x0203.
    full.DriverVersion = static_cast<uint32_t>((major << 8) | minor);
    std::strncpy(full.ProductName, ProductName, sizeof full.ProductName - 1);
    full.Technology = MidiTechSoftwareSynth;
    full.Voices = Polyphony;
    full.Notes = Polyphony;
    full.ChannelMask = 0xFFFF;
    // A caller with a smaller struct gets only its leading part. A larger capsSize still copies no
    // more than the struct holds.
    std::memcpy(caps, &full, std::min(capsSize, sizeof full));
    return mrNoError;
}

uint32_t TBuiltinSynth::Open(
    TMidiOutHandle* handle, int32_t deviceId, TMidiOutCallback callback, uintptr_t instance)
{
    if (deviceId != 0 && deviceId != MidiMapper)
        return mrBadDeviceId;
    if (!handle)
        return mrInvalidParam;
    // One open at a time: FHandle is nonzero only while open.
    if (FHandle)
        return mrAllocated;
    // An exception from the font search, device creation or thread start unwinds through Shutdown
    // and is reported as mrNoMem.
    try {
        std::string file = FindSoundFont(FOptions.SoundFonts);
        // None of the candidate files exists.
        if (file.empty())
            return mrInvalidSetup;
        TDevice device;
        // CreateDevice fills a local device, so a failure frees whatever part was built when
        // device goes out of scope.
        if (uint32_t result = CreateDevice(device))
            return result;
        {
            // Each session starts at fsLoading with an empty queue, before the loader thread can
            // touch either.
            std::lock_guard lock(FLock);
            FFontState = fsLoading;
            FPending.clear();
        }
        FSoundFontFile = file;
        // FDevice must be in place before the thread starts, since the loader's replay through
        // Send reads FDevice.Synth.
        FDevice = std::move(device);
        // Loading a large SoundFont takes seconds; Open returns while it loads.
        FLoader = std::thread(&TBuiltinSynth::LoadSoundFont, this, FDevice.Synth.get(), file);
    } catch (const std::exception&) {
        // Joins the loader if it was started and frees whatever was moved into FDevice.
        Shutdown();
        return mrNoMem;
    }
    // A fresh handle per open, so ShortMsg and Close refuse a handle from an earlier open.
    FHandle = ++FLastHandle;
    FCallback = callback;
    FInstance = instance;
    *handle = FHandle;
    if (FCallback)
        FCallback(FHandle, MidiOutOpened, FInstance, 0, 0);
    return mrNoError;
}

uint32_t TBuiltinSynth::ShortMsg(TMidiOutHandle handle, uint32_t message)
{
    // Zero is never handed out, since FHandle 0 marks the closed state.
    if (handle == 0 || handle != FHandle)
        return mrInvalidHandle;
    // The lock also keeps Send from running alongside the loader's replay of FPending.
    std::lock_guard lock(FLock);
    switch (FFontState) {
    case fsReady:
        return Send(message);
    case fsFailed:
        return mrInvalidSetup;
    case fsLoading:
        // Notes would sound late once the font is in; the channel settings must not be lost.
        if (!IsNote(message)) {
            try {
                // Channel messages keep their order. A program change followed by a controller
                // change is replayed in that order.
                FPending.push_back(message);
            } catch (const std::exception&) {
                return mrNoMem;
            }
        }
        // Dropped notes still report success.
        return mrNoError;
    }
    return mrError;
}

uint32_t TBuiltinSynth::Close(TMidiOutHandle handle)
{
    if (handle == 0 || handle != FHandle)
        return mrInvalidHandle;
    // Shutdown waits for a running load, so Close can block for as long as the font takes to load.
    Shutdown();
    if (FCallback)
        FCallback(handle, MidiOutClosed, FInstance, 0, 0);
    FCallback = nullptr;
    FInstance = 0;
    return mrNoError;
}

uint32_t TBuiltinSynth::GetErrorText(uint32_t code, char* text, uint32_t length)
{
    return CopyErrorText(code, text, length);
}

bool TBuiltinSynth::WaitForSoundFont()
{
    // Closed: there is no load to wait for.
    if (!FHandle)
        return false;
    std::unique_lock lock(FLock);
    // Woken by LoadSoundFont's notify_all. The predicate also covers a load that ended before the
    // wait began.
    FFontLoaded.wait(lock, [this] { return FFontState != fsLoading; });
    return FFontState == fsReady;
}

std::string TBuiltinSynth::SoundFontFile() const
{
    return FSoundFontFile;
}

std::string TBuiltinSynth::ChannelPresetName(int channel)
{
    if (!FHandle)
        return {};
    std::lock_guard lock(FLock);
    // Until the font is in, there is no preset from it to name.
    if (FFontState != fsReady)
        return {};
    fluid_preset_t* preset = fluid_synth_get_channel_preset(FDevice.Synth.get(), channel);
    const char* name = preset ? fluid_preset_get_name(preset) : nullptr;
    return name ? name : "";
}

double TBuiltinSynth::SampleRate() const
{
    double rate = 0;
    if (!FHandle
        || Check(
            fluid_settings_getnum(FDevice.Settings.get(), "synth.sample-rate", &rate), mrError))
        return 0;
    return rate;
}

bool TBuiltinSynth::Render(std::span<float> left, std::span<float> right)
{
    // Refused while a driver plays the synth, so only an offline device renders. The spans must
    // match because each frame fills one slot of each.
    if (!FHandle || FDevice.Driver || left.size() != right.size())
        return false;
    // Offset 0 and step 1 write each channel straight into its own span, not interleaved.
    return Check(fluid_synth_write_float(FDevice.Synth.get(), static_cast<int>(left.size()),
                     left.data(), 0, 1, right.data(), 0, 1),
               mrError)
        == mrNoError;
}

uint32_t TBuiltinSynth::CreateDevice(TDevice& device) const
{
    device.Settings.reset(new_fluid_settings());
    if (uint32_t result = Check(device.Settings.get(), mrNoMem))
        return result;
    fluid_settings_t* settings = device.Settings.get();
    // Each setting is tried only while all earlier ones succeeded, and the first failure is
    // returned.
    uint32_t result = Check(fluid_settings_setint(settings, "synth.polyphony", Polyphony), mrError);
    if (!result)
        result = Check(fluid_settings_setint(settings, "audio.period-size", PeriodSize), mrError);
    if (!result)
        result = Check(fluid_settings_setint(settings, "audio.periods", Periods), mrError);
    if (result)
        return result;

    device.Synth.reset(new_fluid_synth(settings));
    if (uint32_t failure = Check(device.Synth.get(), mrNoMem))
        return failure;
    // Offline: no driver, so the synth sounds only through Render.
    if (FOptions.Offline)
        return mrNoError;

    // A driver that cannot be selected or started moves on to the next one. mrNoDevice is returned
    // only when none of them starts.
    for (const char* driver : AudioDrivers) {
        if (Check(fluid_settings_setstr(settings, "audio.driver", driver), mrError))
            continue;
        device.Driver.reset(new_fluid_audio_driver(settings, device.Synth.get()));
        if (device.Driver)
            return mrNoError;
    }
    return mrNoDevice;
}

void TBuiltinSynth::LoadSoundFont(fluid_synth_t* synth, std::string file)
{
    // Loads outside FLock, so ShortMsg and ChannelPresetName keep answering during the seconds it
    // takes. The 1 asks FluidSynth to reset the channels' presets.
    bool loaded = Check(fluid_synth_sfload(synth, file.c_str(), 1), mrInvalidSetup) == mrNoError;
    std::lock_guard lock(FLock);
    FFontState = loaded ? fsReady : fsFailed;
    // Replayed under the lock, so a ShortMsg arriving meanwhile waits and lands after the queued
    // messages.
    if (loaded)
        for (uint32_t message : FPending)
            Send(message);
    // A failed load discards the queue; later ShortMsg calls return mrInvalidSetup.
    FPending.clear();
    FFontLoaded.notify_all();
}

uint32_t TBuiltinSynth::Send(uint32_t message)
{
    fluid_synth_t* synth = FDevice.Synth.get();
    // Status sits in the low byte, then the two data bytes. For example, 0x00402090 is a note on,
    // channel 0, key 32, velocity 64.
    int status = static_cast<int>(message & 0xFF);
    int data1 = static_cast<int>((message >> 8) & 0xFF);
    int data2 = static_cast<int>((message >> 16) & 0xFF);
    int channel = status & 0x0F;
    int kind = status & 0xF0;
    // Program change and channel pressure carry one data byte, so whatever sits in data2 is not
    // checked.
    bool hasData2 = kind != 0xC0 && kind != 0xD0;
    // A data byte of 128 or more cannot travel in a MIDI stream; the synth never hears it.
    if (status < 0x80 || data1 > 0x7F || (hasData2 && data2 > 0x7F))
        return mrNoError;
    switch (kind) {
    case 0x80:
        return Check(fluid_synth_noteoff(synth, channel, data1), mrError);
    case 0x90:
        return Check(fluid_synth_noteon(synth, channel, data1, data2), mrError);
    case 0xA0:
        return Check(fluid_synth_key_pressure(synth, channel, data1, data2), mrError);
    case 0xB0:
        return Check(fluid_synth_cc(synth, channel, data1, data2), mrError);
    case 0xC0:
        return Check(fluid_synth_program_change(synth, channel, data1), mrError);
    case 0xD0:
        return Check(fluid_synth_channel_pressure(synth, channel, data1), mrError);
    case 0xE0:
        // Pitch bend takes its low seven bits from data1 and its high seven from data2. Data1 0
        // with data2 0x40 gives 8192, the centre.
        return Check(fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7)), mrError);
    default:
        // System messages have no meaning for the synth.
        return mrNoError;
    }
}

void TBuiltinSynth::Shutdown()
{
    // Joined first: the loader holds a raw pointer to the synth freed below.
    if (FLoader.joinable())
        FLoader.join();
    // Driver before synth, so the audio driver stops before the synth it plays is gone.
    FDevice.Driver.reset();
    FDevice.Synth.reset();
    FDevice.Settings.reset();
    FSoundFontFile.clear();
    // Marks the device closed; FFontState stays as it was until the next Open resets it.
    FHandle = 0;
}
