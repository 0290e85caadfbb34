#include "OutputSupervisor.h"

#include "DueTime.h"
#include "MidiService.h"

#include <chrono>

namespace {

// An output whose thread has not asked for sound in this long has died (the server went away).
constexpr int64_t DeadOutputNs = 1'000'000'000;
constexpr auto WatchInterval = std::chrono::milliseconds(250);
// A failed output is tried again on a note at most this often.
constexpr int64_t RetryOutputNs = 1'000'000'000;

static_assert(TPulseOutput::UnknownPlayNs == TNoteScheduler::UnknownPlayNs,
    "the sound server's stream hands its unknown play time on as it is");

}

TOutputSupervisor::TOutputSupervisor(TGuardedSynth& synth, TNoteScheduler& notes, TOptions options)
    : FSynth(synth)
    , FNotes(notes)
    , FOptions(std::move(options))
{ }

TOutputSupervisor::~TOutputSupervisor()
{
    FPulse.reset();
    FDriver.reset();
}

int64_t TOutputSupervisor::Now() const
{
    return FOptions.Clock ? FOptions.Clock() : MonotonicNs();
}

uint32_t TOutputSupervisor::Start()
{
    std::lock_guard lock(StateLock);
    if (FRunning || FClosed)
        return mrNoError;
    if (FOptions.Offline) {
        FRunning = true;
        FNotes.RestartStream();
        return mrNoError;
    }
    if (FWanted || FStarting)
        return mrNoError; // the note waits in the queue for the output
    if (FFailed && !FFailureReported) {
        // Said once; the notes that follow are dropped until an output starts again.
        FFailureReported = true;
        FNotes.Drop();
        return mrNoDevice;
    }
    if (FFailed && Now() - FLastAttemptNs < RetryOutputNs) {
        FNotes.Drop();
        return mrNoError;
    }
    FWanted = true;
    Changed.notify_all();
    return mrNoError;
}

bool TOutputSupervisor::Running() const
{
    std::lock_guard lock(StateLock);
    return FRunning;
}

void TOutputSupervisor::Close()
{
    std::lock_guard lock(StateLock);
    FClosed = true;
    FRunning = false;
    Changed.notify_all();
}

void TOutputSupervisor::Watch()
{
    std::unique_lock lock(StateLock);
    while (!FClosed) {
        if (FWanted) {
            FWanted = false;
            FStarting = true;
            FResting = false;
            FLastAttemptNs = Now();
            lock.unlock();
            const bool started = StartOutput();
            lock.lock();
            FStarting = false;
            FFailed = !started;
            if (started) {
                FFailureReported = false;
                FRunning = !FClosed;
                // However long the start took, the output is a second from counting as dead.
                FLastCallbackNs = Now();
            } else {
                FNotes.Drop();
            }
            continue;
        }
        if (FRunning && !FOptions.Offline)
            Changed.wait_for(lock, WatchInterval);
        else
            Changed.wait(lock);
        if (FClosed || FWanted || !FRunning || FOptions.Offline)
            continue;
        const bool dead = Now() - FLastCallbackNs > DeadOutputNs;
        const bool rested = FResting && FNotes.Empty();
        FResting = false;
        if (!rested && !dead)
            continue;
        FRunning = false;
        // Notes left from a dead output would wait for the next one; at rest there are none,
        // unless one came just now, which the output started for it plays.
        if (dead)
            FNotes.Drop();
        lock.unlock();
        StopOutput(dead);
        lock.lock();
    }
    lock.unlock();
    FPulse.reset();
    FDriver.reset();
}

bool TOutputSupervisor::StartOutput()
{
    FDriver.reset();
    FNotes.RestartStream();
    // The sound server first (the connection is kept between streams); ALSA where there is none.
    if (FPulse && !FPulse->Connected())
        FPulse.reset();
    if (!FPulse) {
        FPulse = TPulseOutput::Connect(
            { FSynth.SampleRate(), FOptions.OutputBufferNs, FOptions.OutputRequestNs },
            [this](int frames, int64_t playNs, float* left, float* right) {
                Render(playNs, frames, left, right);
            });
    }
    if (FPulse && FPulse->Play())
        return true;
    FPulse.reset();
    if (FOptions.AlsaFallback
        && fluid_settings_setstr(FSynth.Settings(), "audio.driver", "alsa") != FLUID_FAILED)
        FDriver.reset(
            new_fluid_audio_driver2(FSynth.Settings(), &TOutputSupervisor::DriverCallback, this));
    return FDriver != nullptr;
}

void TOutputSupervisor::StopOutput(bool dead)
{
    // Joins or stops the audio thread, which may be waiting for the state lock. At rest the
    // connection to the server stays; a dead output is dropped whole.
    if (FPulse && !dead)
        FPulse->Rest();
    else
        FPulse.reset();
    FDriver.reset();
}

int TOutputSupervisor::DriverCallback(
    void* data, int length, int, float*[], int outputs, float* out[])
{
    if (outputs < 2 || length <= 0)
        return FLUID_FAILED;
    auto* supervisor = static_cast<TOutputSupervisor*>(data);
    supervisor->Render(supervisor->Now(), length, out[0], out[1]);
    return FLUID_OK;
}

// playNs: the moment the stream's next frame stands for. From the sound server it is when the
// frame will be heard; from a driver that cannot tell, when the frame is rendered (the moment of
// the call), which the stream's clock corrects for late wake-ups.
void TOutputSupervisor::Render(int64_t playNs, int frames, float* left, float* right)
{
    FLastCallbackNs = Now();
    if (!FNotes.Render(playNs, frames, left, right))
        return;
    std::lock_guard lock(StateLock);
    if (!FNotes.Empty() || !FRunning)
        return;
    if (FOptions.Offline) {
        FRunning = false;
    } else if (!FResting) {
        FResting = true;
        Changed.notify_all();
    }
}
