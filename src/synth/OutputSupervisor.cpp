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

uint32_t TOutputSupervisor::Play(int64_t dueNs, TShortMsg note)
{
    std::lock_guard lock(StateLock);
    if (FClosed)
        return mrNoError;
    if (FOptions.Offline) {
        // Queued before the rest flag is read: Render, finding it, takes the rest back.
        FNotes.Post(dueNs, note);
        if (!FRunning || FResting.exchange(false)) {
            FRunning = true;
            FNotes.RestartStream();
        }
        return mrNoError;
    }
    if (FRunning || FWanted || FStarting) {
        // Watch decides on rest under this lock, so it sees the note before it stops the
        // output; or the note waits in the queue for the output being started.
        FNotes.Post(dueNs, note);
        return mrNoError;
    }
    if (FFailed && !FFailureReported) {
        // Said once; the notes that follow are dropped until an output starts again.
        FFailureReported = true;
        return mrNoDevice;
    }
    if (FFailed && Now() - FLastAttemptNs < RetryOutputNs)
        return mrNoError;
    FNotes.Post(dueNs, note);
    FWanted = true;
    Changed.notify_all();
    return mrNoError;
}

bool TOutputSupervisor::Running() const
{
    return FRunning && !(FOptions.Offline && FResting);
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
        // A note queued since the audio thread found the output quiet keeps it running.
        const bool rested = FResting.exchange(false) && FNotes.Idle();
        if (!rested && !dead)
            continue;
        // Notes left from a dead output wait for the next one, which drops them as it starts.
        FRunning = false;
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
    FResting = true;
    // Offline, a note queued while this block was rendered takes the rest back (Play queues its
    // note before it reads the flag). Online, Watch checks the queue itself.
    if (FOptions.Offline && !FNotes.Idle())
        FResting = false;
}
