#pragma once

#include <cstdint>

// Where the frames of an audio stream are heard on the monotonic clock, learnt from the moments
// the stream asks for its blocks. Frame f of the stream stands for the moment OriginNs() + f /
// SampleRate. The origin is the earliest any block was asked for, so a late wake-up does not move
// the mapping; a block asked for earlier moves it back at once. A stall (a block asked for later
// than a whole block and the tolerance) moves it forward at once; a drift of the stream's clock
// from ours is followed once a whole window of two seconds was later than the mapping by more
// than the tolerance (1 ms). Plain arithmetic: it reads no clock and knows no thread.
class TStreamClock
{
public:
    explicit TStreamClock(double sampleRate);

    // A new stream: its next frame is frame 0 and the mapping is learnt anew.
    void Restart();
    // A block of frames frames is about to be rendered, its first frame heard at playNs. True
    // when this block anchors the mapping (the first block since Restart with a known time).
    bool Wake(int64_t playNs, int frames);
    // The block was rendered (as is a block whose time is not known).
    void Advance(int frames);

    bool Anchored() const { return FAnchored; }
    // Frames rendered since Restart: the frame the next block starts at.
    int64_t Frames() const { return FFrames; }
    int64_t OriginNs() const { return FOriginNs; }
    // The frame heard at the moment ns, to the nearest frame (once anchored).
    int64_t FrameAt(int64_t ns) const;
    // Duration of frames frames, to the nearest nanosecond.
    int64_t FramesToNs(int64_t frames) const;

private:
    void StartWindow();

    const double FSampleRate;
    bool FAnchored = false;
    int64_t FFrames = 0;
    int64_t FOriginNs = 0;
    int64_t FLastWakeNs = 0;
    // The drift window: where it started, and the earliest origin its blocks gave.
    int64_t FWindowStart = 0;
    int64_t FWindowMinNs = 0;
};
