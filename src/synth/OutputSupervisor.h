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
// once a server is there.
//
// Starting an output can take as long as the sound server or the driver likes (a hung server
// keeps ALSA's PulseAudio plugin waiting without a limit), so Play only asks for it: the output
// is started, rested, dropped and freed on the supervisor's thread (Watch), and the caller's
// thread never waits for it. Notes sent meanwhile wait in the scheduler's ring and sound once the
// output runs (those whose time has passed by then are dropped as the stream starts). When an
// output could not be started, the next note is refused with mrNoDevice and later ones are
// dropped quietly; a failed output is tried again, on a note, at most once a second.
//
// Threads: Play, Running and Close on the caller's thread; Watch on the supervisor's thread (the
// engine's thread, once the SoundFont has loaded); Render on the audio thread (the stream's, the
// driver's, or the caller of Render offline). The output itself is the supervisor's thread's
// alone. The state lock is taken by the caller's and the supervisor's threads, briefly and never
// while the output is started or stopped; the audio thread takes no lock of ours: it says the
// output may rest through an atomic flag that Watch reads on its round (every 250 ms).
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

    // Queues a note in the scheduler and asks for the output unless it runs, and returns at once
    // (offline: starts it); mrNoDevice the first time after an output could not be started (the
    // note is dropped, as are the notes after it until the next try).
    uint32_t Play(int64_t dueNs, TShortMsg note);
    // True while the output runs (offline: while Render is expected to be called).
    bool Running() const;
    // Makes Watch stop and free the output for good, and return; never waits for it.
    void Close();
    // Until Close: starts the output when asked, stops it at rest or when it has died.
    void Watch();
    // Renders a block of the stream, the first frame heard at playNs (see TNoteScheduler).
    void Render(int64_t playNs, int frames, float* left, float* right);

private:
    int64_t Now() const;
    // Supervisor's thread: starts the output; true when one runs.
    bool StartOutput();
    // Supervisor's thread: stops the output; a dead one is dropped with its connection.
    void StopOutput(bool dead);
    static int DriverCallback(void* data, int length, int, float*[], int outputs, float* out[]);

    TGuardedSynth& FSynth;
    TNoteScheduler& FNotes;
    const TOptions FOptions;

    // The supervisor's thread's alone (and the destructor's, once Watch has returned or never
    // ran).
    std::unique_ptr<TPulseOutput> FPulse;
    TFluidDriver FDriver { nullptr, &delete_fluid_audio_driver };

    // Written under StateLock; read anywhere.
    std::atomic<bool> FRunning { false };
    // Set by the audio thread when the output has been quiet long enough to stop.
    std::atomic<bool> FResting { false };
    // Guarded by StateLock.
    mutable std::mutex StateLock;
    std::condition_variable Changed;
    bool FClosed = false;
    bool FWanted = false; // a note asked for the output, which Watch has not tried yet
    bool FStarting = false; // Watch is starting the output
    bool FFailed = false; // the last start failed
    bool FFailureReported = false;
    int64_t FLastAttemptNs = 0;

    std::atomic<int64_t> FLastCallbackNs { 0 };
};
