#pragma once

#include "GuardedSynth.h"
#include "NoteScheduler.h"
#include "PulseOutput.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Starts, rests, retries and watches the built-in synth's audio output, which renders the note
// scheduler's stream: the sound server's stream (PulseOutput.h) or, where there is no server,
// FluidSynth's ALSA driver.
//
// The output starts on a note (Start) and stops again once the scheduler has been silent for
// its rest time, so an idle program costs nothing (the connection to the sound server stays, so
// the next stream starts in a few milliseconds). An output whose thread has not asked for sound
// in a second has died (the server went away): it is dropped, and the next note starts it again
// once a server is there. The first note that finds no output is refused with mrNoDevice, later
// ones are dropped quietly; a failed output is tried again at most once a second.
//
// Threads: Start, Running and Close on the caller's thread; Watch on the loading thread; Render
// on the audio thread (the stream's, the driver's, or the caller of Render offline). Locks, taken
// in this order: the output lock (starting, resting and deleting the output; never taken by the
// audio thread), the sound server loop's lock (held around the audio thread's callbacks), the
// state lock (Running, Resting, Closed), the scheduler's queue lock.
class TOutputSupervisor
{
public:
    struct TOptions
    {
        // No audio output: Render is called by the caller, as the driver's thread would.
        bool Offline = false;
        bool AlsaFallback = true;
        int64_t OutputBufferNs = 30'000'000;
        int64_t OutputRequestNs = 5'000'000;
        // The monotonic clock in nanoseconds.
        std::function<int64_t()> Clock;
    };

    TOutputSupervisor(TGuardedSynth& synth, TNoteScheduler& notes, TOptions options);
    // Stops the output.
    ~TOutputSupervisor();
    TOutputSupervisor(const TOutputSupervisor&) = delete;
    TOutputSupervisor& operator=(const TOutputSupervisor&) = delete;

    // Starts the output unless it runs; mrNoDevice the first time none can be started.
    uint32_t Start();
    // True while the output runs (offline: while Render is expected to be called).
    bool Running() const;
    // Stops and frees the output for good; Watch returns.
    void Close();
    // Stops the output at rest or when it has died, until Close.
    void Watch();
    // Renders a block of the stream, the first frame heard at playNs (see TNoteScheduler).
    void Render(int64_t playNs, int frames, float* left, float* right);

private:
    int64_t Now() const;
    static int DriverCallback(void* data, int length, int, float*[], int outputs, float* out[]);

    TGuardedSynth& FSynth;
    TNoteScheduler& FNotes;
    const TOptions FOptions;

    // Guarded by OutputLock.
    std::mutex OutputLock;
    std::unique_ptr<TPulseOutput> FPulse;
    TFluidDriver FDriver { nullptr, &delete_fluid_audio_driver };
    bool FFailed = false;
    bool FFailureReported = false;
    int64_t FLastAttemptNs = 0;

    // Guarded by StateLock.
    mutable std::mutex StateLock;
    std::condition_variable Changed;
    bool FClosed = false;
    bool FRunning = false;
    bool FResting = false; // the audio thread found the output quiet long enough to stop

    std::atomic<int64_t> FLastCallbackNs { 0 };
};
