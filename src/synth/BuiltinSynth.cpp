#include "BuiltinSynth.h"

#include "DueTime.h"
#include "FluidLog.h"
#include "PulseOutput.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace {

constexpr char ProductName[] = "Strumlet Built-in Synth";
constexpr int Polyphony = 256;
// Where there is no sound server, FluidSynth's ALSA driver plays, in periods of 384 frames
// (8.7 ms at 44.1 kHz): short enough that Play sounds within 80 ms.
constexpr int PeriodSize = 384;
constexpr int Periods = 2;
// Peak level below which a block counts as silent (-80 dB), reverb tail and fading voices
// included.
constexpr float SilentLevel = 1e-4f;
// The stream's clock is re-read over windows of this many seconds; a change of less than
// ClockToleranceNs is wake-up jitter, not drift or a gap in the stream.
constexpr double ClockWindowSeconds = 2;
constexpr int64_t ClockToleranceNs = 1'000'000;
// An output whose thread has not asked for sound in this long has died (the server went away).
constexpr int64_t DeadOutputNs = 1'000'000'000;
constexpr auto WatchInterval = std::chrono::milliseconds(250);
// A failed output is tried again on a note at most this often.
constexpr int64_t RetryOutputNs = 1'000'000'000;

std::atomic<int> LiveEngineCount { 0 };

// The one place where FluidSynth's results become ours: failure when FluidSynth failed.
uint32_t Check(int fluidResult, uint32_t failure)
{
    return fluidResult == FLUID_FAILED ? failure : mrNoError;
}

uint32_t Check(const void* created, uint32_t failure)
{
    return created ? mrNoError : failure;
}

// The synth's answer to one channel message.
uint32_t Apply(fluid_synth_t* synth, TShortMsg message)
{
    const int channel = message.Channel();
    const int data1 = message.Data1;
    const int data2 = message.Data2;
    switch (message.Kind()) {
    case MidiNoteOff:
        return Check(fluid_synth_noteoff(synth, channel, data1), mrError);
    case MidiNoteOn:
        return Check(fluid_synth_noteon(synth, channel, data1, data2), mrError);
    case MidiKeyPressure:
        return Check(fluid_synth_key_pressure(synth, channel, data1, data2), mrError);
    case MidiControlChange:
        return Check(fluid_synth_cc(synth, channel, data1, data2), mrError);
    case MidiProgramChange:
        return Check(fluid_synth_program_change(synth, channel, data1), mrError);
    case MidiChannelPressure:
        return Check(fluid_synth_channel_pressure(synth, channel, data1), mrError);
    case MidiPitchBend:
        return Check(fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7)), mrError);
    default:
        return mrNoError;
    }
}

std::string NoSoundFontText()
{
    return MidiResultText(mrInvalidSetup);
}

}

struct TBuiltinSynth::TEngine
{
    enum TFontState { fsLoading, fsReady, fsFailed };

    struct TEvent
    {
        int64_t DueNs;
        TShortMsg Message;
    };

    explicit TEngine(const TBuiltinSynthOptions& options);
    ~TEngine();
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    uint32_t Create();
    int64_t Now() const { return Clock ? Clock() : MonotonicNs(); }

    // Loading thread.
    static void Run(std::shared_ptr<TEngine> engine);
    void Load();
    void Watch();

    // Caller's thread.
    uint32_t Send(TShortMsg message);
    uint32_t ApplyChannelMessage(TShortMsg message);
    // A channel gets its General MIDI default preset when its first note comes without a program
    // change before it: only the samples of the presets selected are read into memory, and
    // selecting a piano and a drum kit on every channel at load would read them for nothing.
    void SelectDefaultPreset(int channel);
    uint32_t StartOutput();
    void Close();

    // Audio thread.
    static int AudioCallback(void* data, int length, int, float*[], int outputs, float* out[]);
    void Render(int64_t now, int length, float* left, float* right);
    void WriteFrames(int from, int to, float* left, float* right);
    int64_t FramesToNs(int64_t frames) const;
    int64_t TargetFrame(int64_t dueNs) const;

    // Fixed once created.
    const std::vector<std::string> SoundFonts;
    const bool Offline;
    const bool AlsaFallback;
    const std::function<int64_t()> Clock;
    const int64_t LatencyNs;
    const int64_t RestNs;
    const int64_t OutputBufferNs;
    const int64_t OutputRequestNs;
    const std::function<void(const std::string&)> BeforeLoad;
    const std::function<void(int64_t, TShortMsg)> NoteApplied;
    double SampleRate = 44100;
    TFluidSettings Settings { nullptr, &delete_fluid_settings };
    TFluidSynth Synth { nullptr, &delete_fluid_synth };

    // Guarded by Lock.
    std::mutex Lock;
    std::condition_variable Changed;
    TFontState FontState = fsLoading;
    std::string FontFile;
    std::string FontFailure;
    std::vector<TShortMsg> Pending; // channel messages sent while the SoundFont loads
    std::vector<TEvent> Incoming; // notes for the audio thread
    bool Closed = false;
    bool Running = false; // the audio output is started
    bool NewStream = false; // the output was (re)started: the audio thread maps its clock anew
    bool Resting = false; // the audio thread found the output quiet long enough to stop
    int64_t LastCallbackNs = 0;

    // Guarded by DriverLock, which is taken before Lock and never by the audio thread. The output
    // is the sound server's stream (Pulse) or, where there is no server, FluidSynth's driver.
    std::mutex DriverLock;
    std::unique_ptr<TPulseOutput> Pulse;
    TFluidDriver Driver { nullptr, &delete_fluid_audio_driver };
    bool OutputFailed = false;
    bool FailureReported = false;
    int64_t LastAttemptNs = 0;

    // Audio thread only: the queue of notes and the mapping of stream frames to the clock.
    // Frame f of the stream stands for the moment OriginNs + f / SampleRate; OriginNs is the
    // earliest the audio thread ever asked for a block, so the mapping ignores late wake-ups.
    std::vector<TEvent> Queue;
    bool Anchored = false;
    int64_t OriginNs = 0;
    int64_t LastWakeNs = 0;
    int64_t Frames = 0;
    int64_t WindowStart = 0;
    int64_t WindowMinNs = 0;
    int64_t SilentFrames = 0;
    std::atomic<int> LateNotes { 0 };
    std::atomic<uint32_t> ChannelsWithPreset { 0 };
};

TBuiltinSynth::TEngine::TEngine(const TBuiltinSynthOptions& options)
    : SoundFonts(options.SoundFonts)
    , Offline(options.Offline)
    , AlsaFallback(options.AlsaFallback)
    , Clock(options.Clock)
    , LatencyNs(options.LatencyNs)
    , RestNs(options.RestNs)
    , OutputBufferNs(options.OutputBufferNs)
    , OutputRequestNs(options.OutputRequestNs)
    , BeforeLoad(options.BeforeLoad)
    , NoteApplied(options.NoteApplied)
{
    ++LiveEngineCount;
}

TBuiltinSynth::TEngine::~TEngine()
{
    Pulse.reset();
    Driver.reset();
    Synth.reset();
    Settings.reset();
    --LiveEngineCount;
}

uint32_t TBuiltinSynth::TEngine::Create()
{
    Settings.reset(new_fluid_settings());
    if (uint32_t result = Check(Settings.get(), mrNoMem))
        return result;
    fluid_settings_t* settings = Settings.get();
    uint32_t result = Check(fluid_settings_setint(settings, "synth.polyphony", Polyphony), mrError);
    // Only the samples of the presets in use are read into memory.
    if (!result)
        result = Check(fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1), mrError);
    if (!result)
        result = Check(fluid_settings_setint(settings, "audio.period-size", PeriodSize), mrError);
    if (!result)
        result = Check(fluid_settings_setint(settings, "audio.periods", Periods), mrError);
    if (!result)
        result = Check(fluid_settings_getnum(settings, "synth.sample-rate", &SampleRate), mrError);
    if (result)
        return result;
    Synth.reset(new_fluid_synth(settings));
    return Check(Synth.get(), mrNoMem);
}

void TBuiltinSynth::TEngine::Run(std::shared_ptr<TEngine> engine)
{
    engine->Load();
    engine->Watch();
}

void TBuiltinSynth::TEngine::Load()
{
    std::string loaded;
    std::string failure = NoSoundFontText();
    for (const std::string& file : SoundFonts) {
        {
            std::lock_guard lock(Lock);
            if (Closed)
                return;
        }
        if (!IsSoundFontFile(file))
            continue;
        if (BeforeLoad)
            BeforeLoad(file);
        // No preset is selected yet: see SelectDefaultPreset.
        if (fluid_synth_sfload(Synth.get(), file.c_str(), 0) != FLUID_FAILED) {
            loaded = file;
            break;
        }
        failure = "The SoundFont " + file + " cannot be read by the built-in synthesizer";
    }
    // The channel messages sent meanwhile are applied outside the lock: a program change reads
    // its preset's samples.
    std::unique_lock lock(Lock);
    while (!loaded.empty() && !Pending.empty() && !Closed) {
        std::vector<TShortMsg> pending;
        pending.swap(Pending);
        lock.unlock();
        for (TShortMsg message : pending)
            ApplyChannelMessage(message);
        lock.lock();
    }
    Pending.clear();
    FontState = loaded.empty() ? fsFailed : fsReady;
    FontFile = loaded;
    FontFailure = loaded.empty() ? failure : std::string();
    Changed.notify_all();
}

void TBuiltinSynth::TEngine::Watch()
{
    std::unique_lock lock(Lock);
    while (!Closed) {
        if (Running && !Offline)
            Changed.wait_for(lock, WatchInterval);
        else
            Changed.wait(lock);
        if (Closed || !Running || Offline)
            continue;
        const bool dead = Now() - LastCallbackNs > DeadOutputNs;
        if (!Resting && !dead)
            continue;
        // Stop the output: take the locks in their order, then look again.
        lock.unlock();
        std::lock_guard driverLock(DriverLock);
        lock.lock();
        const bool stillDead = Now() - LastCallbackNs > DeadOutputNs;
        if (Closed || !Running || !((Resting && Incoming.empty()) || stillDead)) {
            Resting = false;
            continue;
        }
        Running = false;
        Resting = false;
        Incoming.clear();
        lock.unlock();
        // Joins or stops the audio thread, which may be waiting for Lock. At rest the connection
        // to the server stays; a dead output is dropped whole.
        if (Pulse && !stillDead)
            Pulse->Rest();
        else
            Pulse.reset();
        Driver.reset();
        lock.lock();
    }
}

uint32_t TBuiltinSynth::TEngine::Send(TShortMsg message)
{
    const int64_t tickDue = TickDueNs();
    const int64_t dueNs = tickDue != 0 ? tickDue : Now();
    {
        std::lock_guard lock(Lock);
        switch (FontState) {
        case fsFailed:
            return mrInvalidSetup;
        case fsLoading:
            // Notes would sound late once the font is in; the channel settings must not be lost.
            if (!message.IsNote())
                Pending.push_back(message);
            return mrNoError;
        case fsReady:
            break;
        }
    }
    if (!message.IsNote())
        return ApplyChannelMessage(message);
    if (message.Kind() == MidiNoteOn)
        SelectDefaultPreset(message.Channel());
    bool running = false;
    {
        std::lock_guard lock(Lock);
        Incoming.push_back({ dueNs, message });
        running = Running;
    }
    return running ? mrNoError : StartOutput();
}

uint32_t TBuiltinSynth::TEngine::ApplyChannelMessage(TShortMsg message)
{
    const uint32_t result = Apply(Synth.get(), message);
    if (message.Kind() == MidiProgramChange && result == mrNoError)
        ChannelsWithPreset |= 1u << message.Channel();
    return result;
}

void TBuiltinSynth::TEngine::SelectDefaultPreset(int channel)
{
    const uint32_t bit = 1u << channel;
    if (ChannelsWithPreset.fetch_or(bit) & bit)
        return;
    // The channel's bank (the drum kit's on channel 10) with program 0, as General MIDI has it.
    fluid_synth_program_change(Synth.get(), channel, 0);
}

uint32_t TBuiltinSynth::TEngine::StartOutput()
{
    std::lock_guard driverLock(DriverLock);
    {
        std::lock_guard lock(Lock);
        if (Running)
            return mrNoError;
        if (Offline) {
            Running = true;
            NewStream = true;
            return mrNoError;
        }
    }
    const int64_t now = Now();
    if (OutputFailed && now - LastAttemptNs < RetryOutputNs) {
        std::lock_guard lock(Lock);
        Incoming.clear();
        return mrNoError;
    }
    LastAttemptNs = now;
    Driver.reset();
    {
        std::lock_guard lock(Lock);
        NewStream = true;
        Resting = false;
        LastCallbackNs = now;
    }
    // The sound server first (the connection is kept between streams); ALSA where there is none.
    if (Pulse && !Pulse->Connected())
        Pulse.reset();
    if (!Pulse) {
        Pulse = TPulseOutput::Connect({ SampleRate, OutputBufferNs, OutputRequestNs },
            [this](int frames, int64_t playNs, float* left, float* right) {
                Render(playNs, frames, left, right);
            });
    }
    bool started = Pulse && Pulse->Play();
    if (!started) {
        Pulse.reset();
        if (AlsaFallback
            && !Check(fluid_settings_setstr(Settings.get(), "audio.driver", "alsa"), mrError))
            Driver.reset(new_fluid_audio_driver2(Settings.get(), &TEngine::AudioCallback, this));
        started = Driver != nullptr;
    }
    std::lock_guard lock(Lock);
    if (!started) {
        // Said once; the notes that follow are dropped until an output starts again.
        Incoming.clear();
        OutputFailed = true;
        const bool report = !FailureReported;
        FailureReported = true;
        return report ? mrNoDevice : mrNoError;
    }
    OutputFailed = false;
    FailureReported = false;
    Running = true;
    Changed.notify_all();
    return mrNoError;
}

void TBuiltinSynth::TEngine::Close()
{
    {
        std::lock_guard driverLock(DriverLock);
        Pulse.reset();
        Driver.reset();
    }
    std::lock_guard lock(Lock);
    Closed = true;
    Running = false;
    Changed.notify_all();
}

int TBuiltinSynth::TEngine::AudioCallback(
    void* data, int length, int, float*[], int outputs, float* out[])
{
    if (outputs < 2 || length <= 0)
        return FLUID_FAILED;
    auto* engine = static_cast<TEngine*>(data);
    engine->Render(engine->Now(), length, out[0], out[1]);
    return FLUID_OK;
}

int64_t TBuiltinSynth::TEngine::FramesToNs(int64_t frames) const
{
    return static_cast<int64_t>(std::llround(double(frames) * 1e9 / SampleRate));
}

int64_t TBuiltinSynth::TEngine::TargetFrame(int64_t dueNs) const
{
    return std::llround(double(dueNs + LatencyNs - OriginNs) * SampleRate / 1e9);
}

void TBuiltinSynth::TEngine::WriteFrames(int from, int to, float* left, float* right)
{
    if (to > from)
        fluid_synth_write_float(Synth.get(), to - from, left, from, 1, right, from, 1);
}

// now: the moment the stream's next frame stands for. From the sound server it is when the frame
// will be heard; from a driver that cannot tell, when the frame is rendered (the moment of the
// call), which the mapping below corrects for late wake-ups.
void TBuiltinSynth::TEngine::Render(int64_t now, int length, float* left, float* right)
{
    bool ready = false;
    bool newStream = false;
    {
        std::lock_guard lock(Lock);
        LastCallbackNs = Now();
        newStream = NewStream;
        NewStream = false;
        Queue.insert(Queue.end(), Incoming.begin(), Incoming.end());
        Incoming.clear();
        ready = FontState == fsReady;
    }
    std::stable_sort(Queue.begin(), Queue.end(),
        [](const TEvent& a, const TEvent& b) { return a.DueNs < b.DueNs; });

    if (newStream) {
        Anchored = false;
        Frames = 0;
        SilentFrames = 0;
    }
    if (now == TPulseOutput::UnknownPlayNs) {
        // The server has not yet said when the stream plays: the notes wait for the next block.
        WriteFrames(0, length, left, right);
        Frames += length;
        return;
    }
    if (!Anchored) {
        Anchored = true;
        OriginNs = now - FramesToNs(Frames);
        WindowStart = Frames;
        WindowMinNs = std::numeric_limits<int64_t>::max();
        // Notes left from a stream that died would all sound at once.
        std::erase_if(Queue, [this](const TEvent& event) { return TargetFrame(event.DueNs) < 0; });
    } else {
        // Only a wake-up after a wait tells when the stream needs its next block; blocks asked
        // for in a burst (the server filling its buffer at the start) are ahead of time. A block
        // asked for earlier than the mapping says moves the mapping back at once; one asked for
        // later is a late wake-up unless the whole window was late (the stream's clock drifts
        // from ours, or the stream had a gap).
        const int64_t offset = now - FramesToNs(Frames);
        if (offset - OriginNs > FramesToNs(length) + ClockToleranceNs) {
            // Later than a whole period, more than the server holds: the stream stalled (its
            // first write waits for the stream to start, or it ran dry) and every frame now plays
            // that much later.
            OriginNs = offset;
            WindowStart = Frames;
            WindowMinNs = std::numeric_limits<int64_t>::max();
        } else if (now - LastWakeNs >= FramesToNs(length) / 2) {
            OriginNs = std::min(OriginNs, offset);
            WindowMinNs = std::min(WindowMinNs, offset);
        }
        if (double(Frames - WindowStart) >= ClockWindowSeconds * SampleRate) {
            if (WindowMinNs - OriginNs > ClockToleranceNs)
                OriginNs = WindowMinNs;
            WindowStart = Frames;
            WindowMinNs = std::numeric_limits<int64_t>::max();
        }
    }

    LastWakeNs = now;

    // Render up to each note's frame, start it there, render on.
    int done = 0;
    size_t applied = 0;
    for (; applied < Queue.size(); ++applied) {
        const int64_t target = TargetFrame(Queue[applied].DueNs) - Frames;
        if (target >= length)
            break;
        const int64_t at = std::max<int64_t>(target, done);
        if (at > target)
            ++LateNotes;
        WriteFrames(done, static_cast<int>(at), left, right);
        done = static_cast<int>(at);
        if (!ready)
            continue;
        Apply(Synth.get(), Queue[applied].Message);
        if (NoteApplied)
            NoteApplied(Frames + at, Queue[applied].Message);
    }
    Queue.erase(Queue.begin(), Queue.begin() + static_cast<std::ptrdiff_t>(applied));
    WriteFrames(done, length, left, right);
    Frames += length;

    float peak = 0;
    for (int i = 0; i < length; ++i)
        peak = std::max({ peak, std::fabs(left[i]), std::fabs(right[i]) });
    // Voices below the level count as silent: a guitar note is never ended (no note-off), and
    // with some SoundFonts its voice fades on below hearing for minutes.
    const bool quiet = Queue.empty() && peak < SilentLevel;
    SilentFrames = quiet ? SilentFrames + length : 0;
    if (double(SilentFrames) < double(RestNs) * SampleRate / 1e9)
        return;
    std::lock_guard lock(Lock);
    if (!Incoming.empty() || !Running)
        return;
    if (Offline) {
        Running = false;
    } else if (!Resting) {
        Resting = true;
        Changed.notify_all();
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
    int major = 0, minor = 0, micro = 0;
    fluid_version(&major, &minor, &micro);
    TMidiOutCaps full;
    full.DriverVersion = static_cast<uint32_t>((major << 8) | minor);
    std::strncpy(full.ProductName, ProductName, sizeof full.ProductName - 1);
    full.Technology = MidiTechSoftwareSynth;
    full.Voices = Polyphony;
    full.Notes = Polyphony;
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
        if (FindSoundFont(FOptions.SoundFonts).empty())
            return FOpenFailure = Fail(mrInvalidSetup, NoSoundFontText());
        auto engine = std::make_shared<TEngine>(FOptions);
        if (uint32_t result = engine->Create())
            return FOpenFailure = result;
        // Loading a large SoundFont takes seconds; Open returns while it loads. The thread owns
        // its share of the engine, so a Close need not wait for it.
        std::thread(&TEngine::Run, engine).detach();
        FEngine = std::move(engine);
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
        if (result == mrInvalidSetup) {
            std::lock_guard lock(FEngine->Lock);
            return Fail(result, FEngine->FontFailure);
        }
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

bool TBuiltinSynth::WaitForSoundFont()
{
    if (!FEngine)
        return false;
    std::unique_lock lock(FEngine->Lock);
    FEngine->Changed.wait(lock, [this] { return FEngine->FontState != TEngine::fsLoading; });
    return FEngine->FontState == TEngine::fsReady;
}

std::string TBuiltinSynth::SoundFontFile() const
{
    if (!FEngine)
        return {};
    std::lock_guard lock(FEngine->Lock);
    return FEngine->FontFile;
}

std::string TBuiltinSynth::ChannelPresetName(int channel)
{
    if (!FEngine)
        return {};
    {
        std::lock_guard lock(FEngine->Lock);
        if (FEngine->FontState != TEngine::fsReady)
            return {};
    }
    fluid_preset_t* preset = fluid_synth_get_channel_preset(FEngine->Synth.get(), channel);
    const char* name = preset ? fluid_preset_get_name(preset) : nullptr;
    return name ? name : "";
}

double TBuiltinSynth::SampleRate() const
{
    return FEngine ? FEngine->SampleRate : 0;
}

int TBuiltinSynth::LateNotes() const
{
    return FEngine ? FEngine->LateNotes.load() : 0;
}

bool TBuiltinSynth::OutputRunning() const
{
    if (!FEngine)
        return false;
    std::lock_guard lock(FEngine->Lock);
    return FEngine->Running;
}

bool TBuiltinSynth::Render(std::span<float> left, std::span<float> right)
{
    if (!FEngine || !FEngine->Offline || left.size() != right.size() || left.empty())
        return false;
    FEngine->Render(FEngine->Now(), static_cast<int>(left.size()), left.data(), right.data());
    return true;
}

void TBuiltinSynth::Shutdown()
{
    if (FEngine)
        FEngine->Close();
    FEngine.reset();
    FHandle = 0;
}
