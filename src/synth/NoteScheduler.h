#pragma once

#include "GuardedSynth.h"
#include "MessageQueue.h"
#include "MidiMessage.h"
#include "StreamClock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// Every message on its way to the synth: notes, controllers, program changes, pitch bends. The
// caller posts each with its due time into one preallocated ring (MessageQueue.h); the audio
// thread takes them into a buffer of its own, kept in the order of due time (messages due at the
// same moment in the order they were posted), and applies each when it renders the block its
// frame falls in (the frame heard at its due time plus the latency, on the stream's clock): the
// synth is rendered up to that frame, the message applied there, and rendering goes on
// (FluidSynth starts voices on its 64-frame blocks). A message that arrives after its frame was
// rendered is applied at once (a note so is counted late). When a stream starts, the notes left
// from before whose frame has passed are dropped (they would all sound at once); the channel
// messages among them are applied at its start. Until the SoundFont has loaded, messages stay in
// the ring and the stream is silence. A message posted while the ring is full is dropped and
// counted; the ring holds 4096, far more than the program sends in the latency.
//
// Threads: Post on the caller's thread alone; Idle, RestartStream, LateNotes and DroppedMessages
// on any thread; Render on the audio thread alone (one call at a time). No lock is taken and
// nothing allocates on either side.
class TNoteScheduler
{
public:
    struct TOptions
    {
        double SampleRate = 44100;
        // A message takes effect this long after its due time.
        int64_t LatencyNs = 0;
        // Render reports rest after this long without sound.
        int64_t RestNs = 0;
        // Called on the audio thread with each message as it is applied to the synth, and the
        // frame it is applied at (tests).
        std::function<void(int64_t frame, TShortMsg message)> MessageApplied;
    };

    TNoteScheduler(TGuardedSynth& synth, TOptions options);
    TNoteScheduler(const TNoteScheduler&) = delete;
    TNoteScheduler& operator=(const TNoteScheduler&) = delete;

    // Queues a message due at dueNs on the monotonic clock; false when the ring was full and it
    // was dropped.
    bool Post(int64_t dueNs, TShortMsg message);
    // True when every message posted has been applied or dropped.
    bool Idle() const { return FUnapplied.load() == 0; }
    // The next block rendered is the first of a new stream.
    void RestartStream();

    // Renders frames frames into left and right, the first of them heard at playNs, or at a
    // moment not yet known (UnknownPlayNs: the messages wait for the next block). True when the
    // stream has been silent for RestNs (below -80 dB, fading voices included) and no message
    // waits.
    bool Render(int64_t playNs, int frames, float* left, float* right);
    static constexpr int64_t UnknownPlayNs = -1;

    // Notes that arrived after their frame had been rendered.
    int LateNotes() const { return FLateNotes; }
    // Messages dropped because the ring was full.
    int DroppedMessages() const { return FQueue.Dropped(); }

private:
    // Moves what the ring holds into FPending, in order, while it has room.
    void TakePosted();
    // Drops the notes whose frame has passed; the channel messages among them stay.
    void DropStaleNotes();
    void Write(int from, int to, float* left, float* right);
    int64_t FrameOf(const TTimedMessage& message) const;

    TGuardedSynth& FSynth;
    const TOptions FOptions;
    TMessageQueue FQueue;
    // Posted and neither applied nor dropped: the ring's and FPending's together.
    std::atomic<int> FUnapplied { 0 };
    std::atomic<bool> FNewStream { false };
    std::atomic<int> FLateNotes { 0 };

    // Audio thread only. FPending is ordered by due time and never grows past the capacity it
    // is given at construction.
    TStreamClock FClock;
    std::vector<TTimedMessage> FPending;
    int64_t FSilentFrames = 0;
};
