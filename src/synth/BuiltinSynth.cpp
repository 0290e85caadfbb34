#include "BuiltinSynth.h"

#include "DueTime.h"
#include "GuardedSynth.h"
#include "NoteScheduler.h"
#include "OutputSupervisor.h"
#include "SoundFontLoader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <thread>

namespace {

constexpr char ProductName[] = "Strumlet Built-in Synth";

std::atomic<int> LiveEngineCount { 0 };

}

// One open device: its synth and the three jobs around it. Declared synth, scheduler, loader,
// output: the output, whose thread renders through the others, is destroyed first.
struct TBuiltinSynth::TEngine
{
    explicit TEngine(const TBuiltinSynthOptions& options);
    ~TEngine();
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    // The engine's thread: makes the synth, looks up and loads the SoundFont, then supervises
    // the output until Close.
    static void Run(std::shared_ptr<TEngine> engine);
    // Caller's thread.
    uint32_t Send(TShortMsg message);
    std::string PresetName(int channel) const;
    // Takes over the channels' programs of the engine it replaces.
    void Adopt(const TEngine& replaced);
    void Close();
    int64_t Now() const { return Clock ? Clock() : MonotonicNs(); }

    // What the caller has selected on a channel: the bank of its last bank select and its last
    // program (none: -1).
    struct TChannel
    {
        int Bank = 0;
        int Program = -1;
    };

    const bool Offline;
    const std::function<int64_t()> Clock;
    TGuardedSynth Synth;
    TNoteScheduler Notes;
    TSoundFontLoader Loader;
    TOutputSupervisor Output;
    // Caller's thread only.
    std::array<TChannel, 16> Channels;
};

TBuiltinSynth::TEngine::TEngine(const TBuiltinSynthOptions& options)
    : Offline(options.Offline)
    , Clock(options.Clock)
    , Synth(options.SynthLocked)
    , Notes(
          Synth, { Synth.SampleRate(), options.LatencyNs, options.RestNs, options.MessageApplied })
    , Loader(Synth, { options.SoundFonts, options.BeforeLoad })
    , Output(Synth, Notes,
          { options.Offline, options.AlsaFallback, options.OutputBufferNs, options.OutputRequestNs,
              options.Clock })
{
    ++LiveEngineCount;
}

TBuiltinSynth::TEngine::~TEngine()
{
    --LiveEngineCount;
}

void TBuiltinSynth::TEngine::Run(std::shared_ptr<TEngine> engine)
{
    engine->Loader.Load();
    engine->Output.Watch();
}

uint32_t TBuiltinSynth::TEngine::Send(TShortMsg message)
{
    const int64_t tickDue = TickDueNs();
    const int64_t dueNs = tickDue != 0 ? tickDue : Now();
    const TSoundFontLoader::TState state = Loader.State();
    if (state == TSoundFontLoader::fsFailed)
        return mrInvalidSetup;
    TChannel& channel = Channels[size_t(message.Channel())];
    if (!message.IsNote()) {
        // Posted while loading too: the audio thread takes them once the SoundFont is in.
        if (!Notes.Post(dueNs, message))
            return mrNoError; // the ring is full: dropped, and counted
        if (message.Kind() == MidiProgramChange)
            channel.Program = message.Data1;
        else if (message.Kind() == MidiControlChange && message.Data1 == 0)
            channel.Bank = message.Data2;
        return mrNoError;
    }
    // A note sent while loading would sound late once the SoundFont is in.
    if (state == TSoundFontLoader::fsLoading)
        return mrNoError;
    // A channel first played without a program change gets its General MIDI default (the drum
    // kit's on channel 10), applied just before the note. Only the samples of the presets
    // selected are read, and selecting a piano and a drum kit on every channel at load would
    // read them for nothing.
    if (message.Kind() == MidiNoteOn && channel.Program < 0
        && Notes.Post(dueNs, { uint8_t(MidiProgramChange | message.Channel()), 0, 0 }))
        channel.Program = 0;
    return Output.Play(dueNs, message);
}

std::string TBuiltinSynth::TEngine::PresetName(int channel) const
{
    if (channel < 0 || channel >= int(Channels.size()) || Channels[size_t(channel)].Program < 0
        || Loader.State() != TSoundFontLoader::fsReady)
        return {};
    const TChannel& selected = Channels[size_t(channel)];
    const TSynthPreset* preset
        = FindChannelPreset(Synth.Presets(), channel, selected.Bank, selected.Program);
    return preset ? preset->Name : std::string();
}

void TBuiltinSynth::TEngine::Adopt(const TEngine& replaced)
{
    Channels = replaced.Channels;
    const int64_t now = Now();
    for (size_t i = 0; i < Channels.size(); ++i) {
        const TChannel& channel = Channels[i];
        if (channel.Program < 0)
            continue;
        const auto status = [i](uint8_t kind) { return uint8_t(kind | i); };
        if (channel.Bank != 0)
            Notes.Post(now, { status(MidiControlChange), 0, uint8_t(channel.Bank) });
        Notes.Post(now, { status(MidiProgramChange), uint8_t(channel.Program), 0 });
    }
}

void TBuiltinSynth::TEngine::Close()
{
    Output.Close();
    Loader.Cancel();
}

TBuiltinSynth::TBuiltinSynth()
    : TBuiltinSynth(TBuiltinSynthOptions {})
{ }

TBuiltinSynth::TBuiltinSynth(TBuiltinSynthOptions options)
    : FOptions(std::move(options))
    , FAwake(!FOptions.Dormant)
{ }

TBuiltinSynth::~TBuiltinSynth()
{
    Shutdown();
}

int TBuiltinSynth::LiveEngines()
{
    return LiveEngineCount;
}

uint32_t TBuiltinSynth::GetNumDevs()
{
    return 1;
}

uint32_t TBuiltinSynth::GetDevCaps(int32_t deviceId, TMidiOutCaps* caps, size_t capsSize)
{
    if (deviceId != 0 && deviceId != MidiMapper)
        return mrBadDeviceId;
    if (!caps)
        return mrInvalidParam;
    // The version built against: asking the library would open it.
    TMidiOutCaps full;
    full.DriverVersion = (FLUIDSYNTH_VERSION_MAJOR << 8) | FLUIDSYNTH_VERSION_MINOR;
    std::strncpy(full.ProductName, ProductName, sizeof full.ProductName - 1);
    full.Technology = MidiTechSoftwareSynth;
    full.Voices = SynthPolyphony;
    full.Notes = SynthPolyphony;
    full.ChannelMask = 0xFFFF;
    std::memcpy(caps, &full, std::min(capsSize, sizeof full));
    return mrNoError;
}

uint32_t TBuiltinSynth::Fail(uint32_t code, std::string reason)
{
    FFailure = code;
    FFailureText = std::move(reason);
    return code;
}

uint32_t TBuiltinSynth::Open(
    TMidiOutHandle* handle, int32_t deviceId, TMidiOutCallback callback, uintptr_t instance)
{
    if (deviceId != 0 && deviceId != MidiMapper)
        return mrBadDeviceId;
    if (!handle)
        return mrInvalidParam;
    if (FHandle)
        return mrAllocated;
    FOpenFailure = mrNoError;
    try {
        // The engine looks for its SoundFont on its own thread, and the first message after it
        // found none says so.
        FEngine = std::make_shared<TEngine>(FOptions);
        FEngineDormant = true;
        if (FAwake)
            Wake();
    } catch (const std::exception&) {
        Shutdown();
        return FOpenFailure = mrNoMem;
    }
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
    if (handle == 0 && FOpenFailure != mrNoError)
        return FOpenFailure;
    if (handle == 0 || handle != FHandle)
        return mrInvalidHandle;
    const TShortMsg unpacked = UnpackShortMsg(message);
    // System messages have no meaning for the synth, and a data byte of 128 or more cannot
    // travel in a MIDI stream: the synth never hears either.
    if (!unpacked.IsChannelMessage() || unpacked.Data1 > 0x7F
        || (unpacked.HasData2() && unpacked.Data2 > 0x7F))
        return mrNoError;
    try {
        const uint32_t result = FEngine->Send(unpacked);
        if (result == mrInvalidSetup)
            return Fail(result, FEngine->Loader.Failure());
        if (result == mrNoDevice)
            return Fail(result, MidiResultText(mrNoDevice));
        return result;
    } catch (const std::exception&) {
        return mrNoMem;
    }
}

uint32_t TBuiltinSynth::Close(TMidiOutHandle handle)
{
    if (handle == 0 || handle != FHandle)
        return mrInvalidHandle;
    Shutdown();
    if (FCallback)
        FCallback(handle, MidiOutClosed, FInstance, 0, 0);
    FCallback = nullptr;
    FInstance = 0;
    return mrNoError;
}

uint32_t TBuiltinSynth::GetErrorText(uint32_t code, char* text, uint32_t length)
{
    if (code != FFailure || FFailureText.empty())
        return CopyErrorText(code, text, length);
    if (!text || length == 0)
        return mrInvalidParam;
    std::strncpy(text, FFailureText.c_str(), length - 1);
    text[length - 1] = '\0';
    return mrNoError;
}

void TBuiltinSynth::Wake()
{
    FAwake = true;
    if (!FEngine || !FEngineDormant)
        return;
    // Making the synth and loading a large SoundFont take seconds; the caller goes on meanwhile.
    // The thread owns its share of the engine, so a Close need not wait for it.
    std::thread(&TEngine::Run, FEngine).detach();
    FEngineDormant = false;
}

bool TBuiltinSynth::WaitForSoundFont()
{
    Wake();
    return FEngine && FEngine->Loader.Wait();
}

void TBuiltinSynth::ChangeSoundFont(const std::string& file)
{
    if (FChange)
        FChange->Close();
    TBuiltinSynthOptions options = FOptions;
    options.SoundFonts = { file };
    FChange = std::make_shared<TEngine>(options);
    FChangeFile = file;
    std::thread(&TEngine::Run, FChange).detach();
}

TBuiltinSynth::TSoundFontChange TBuiltinSynth::PollSoundFontChange(std::string* failure)
{
    if (!FChange)
        return TSoundFontChange::None;
    const TSoundFontLoader::TState state = FChange->Loader.State();
    if (state == TSoundFontLoader::fsLoading)
        return TSoundFontChange::Loading;
    std::shared_ptr<TEngine> loaded = std::move(FChange);
    FChange.reset();
    if (state == TSoundFontLoader::fsFailed) {
        if (failure)
            *failure = loaded->Loader.Failure();
        loaded->Close();
        return TSoundFontChange::Failed;
    }
    FOptions.SoundFonts = { FChangeFile };
    if (FEngine) {
        loaded->Adopt(*FEngine);
        FEngine->Close();
        FEngine = std::move(loaded);
        FEngineDormant = false;
    } else {
        loaded->Close();
    }
    return TSoundFontChange::Changed;
}

std::string TBuiltinSynth::SoundFontFile() const
{
    return FEngine ? FEngine->Loader.File() : std::string();
}

std::string TBuiltinSynth::ChannelPresetName(int channel)
{
    return FEngine ? FEngine->PresetName(channel) : std::string();
}

double TBuiltinSynth::SampleRate() const
{
    return FEngine ? FEngine->Synth.SampleRate() : 0;
}

int TBuiltinSynth::LateNotes() const
{
    return FEngine ? FEngine->Notes.LateNotes() : 0;
}

int TBuiltinSynth::DroppedMessages() const
{
    return FEngine ? FEngine->Notes.DroppedMessages() : 0;
}

bool TBuiltinSynth::OutputRunning() const
{
    return FEngine && FEngine->Output.Running();
}

bool TBuiltinSynth::Render(std::span<float> left, std::span<float> right)
{
    if (!FEngine || !FEngine->Offline || left.size() != right.size() || left.empty())
        return false;
    FEngine->Output.Render(
        FEngine->Now(), static_cast<int>(left.size()), left.data(), right.data());
    return true;
}

void TBuiltinSynth::Shutdown()
{
    if (FChange)
        FChange->Close();
    FChange.reset();
    if (FEngine)
        FEngine->Close();
    FEngine.reset();
    FEngineDormant = false;
    FHandle = 0;
}
