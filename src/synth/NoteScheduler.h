#pragma once

#include "GuardedSynth.h"
#include "MidiMessage.h"
#include "StreamClock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// The notes on their way to the synth. Each waits, in the order of its due time, until the audio
// thread renders the block its frame falls in (the frame heard at its due time plus the latency,
// on the stream's clock); the synth is rendered up to that frame, the note started there, and
// rendering goes on (FluidSynth starts voices on its 64-frame blocks). A note that arrives after
// its frame was rendered sounds at once; one left from a stream that ended is dropped.
//
// Threads: Add, Drop, Empty, RestartStream and LateNotes on any thread; Render on the audio thread
// alone (one call at a time). The queue is guarded by a lock held only to add, take or drop
// notes, never while rendering; the audio thread takes the notes of a block into a buffer of its
// own, so it allocates nothing (the queue grows on the thread that adds to it).
class TNoteScheduler
{
public:
    struct TOptions
    {
        double SampleRate = 44100;
        // A note is heard this long after its due time.
        int64_t LatencyNs = 0;
        // Render reports rest after this long without sound.
        int64_t RestNs = 0;
        // Called on the audio thread with each note and the frame it starts at (tests).
        std::function<void(int64_t frame, TShortMsg message)> NoteApplied;
    };

    TNoteScheduler(TGuardedSynth& synth, TOptions options);
    TNoteScheduler(const TNoteScheduler&) = delete;
    TNoteScheduler& operator=(const TNoteScheduler&) = delete;

    // Queues a note due at dueNs on the monotonic clock.
    void Add(int64_t dueNs, TShortMsg note);
    // Forgets the queued notes.
    void Drop();
    bool Empty() const;
    // The next block rendered is the first of a new stream.
    void RestartStream();

    // Renders frames frames into left and right, the first of them heard at playNs, or at a
    // moment not yet known (UnknownPlayNs: the notes wait for the next block). True when the
    // stream has been silent for RestNs (below -80 dB, fading voices included) and no note waits.
    bool Render(int64_t playNs, int frames, float* left, float* right);
    static constexpr int64_t UnknownPlayNs = -1;

    // Notes that arrived after their frame had been rendered.
    int LateNotes() const { return FLateNotes; }

private:
    struct TNote
    {
        int64_t DueNs;
        TShortMsg Message;
    };
    // How many notes the audio thread takes at a time; more in one block are taken in turns.
    static constexpr size_t TakeSize = 64;

    // Takes the queued notes whose frame falls before end into FTaken; their number.
    size_t TakeDue(int64_t end);
    void Write(int from, int to, float* left, float* right);

    TGuardedSynth& FSynth;
    const TOptions FOptions;

    mutable std::mutex Lock;
    std::vector<TNote> FQueue; // guarded by Lock; ordered by due time, the earlier sent first

    std::atomic<bool> FNewStream { false };
    std::atomic<int> FLateNotes { 0 };
    // Audio thread only.
    TStreamClock FClock;
    std::array<TNote, TakeSize> FTaken;
    int64_t FSilentFrames = 0;
};
