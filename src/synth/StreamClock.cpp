#include "StreamClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The stream's clock is re-read over windows of this many seconds; a change of less than
// ToleranceNs is wake-up jitter, not drift or a gap in the stream.
constexpr double WindowSeconds = 2;
constexpr int64_t ToleranceNs = 1'000'000;

}

TStreamClock::TStreamClock(double sampleRate)
    : FSampleRate(sampleRate)
{ }

void TStreamClock::Restart()
{
    FAnchored = false;
    FFrames = 0;
}

void TStreamClock::StartWindow()
{
    FWindowStart = FFrames;
    FWindowMinNs = std::numeric_limits<int64_t>::max();
}

bool TStreamClock::Wake(int64_t playNs, int frames)
{
    const bool anchoring = !FAnchored;
    if (anchoring) {
        FAnchored = true;
        FOriginNs = playNs - FramesToNs(FFrames);
        StartWindow();
    } else {
        // Only a wake-up after a wait tells when the stream needs its next block; blocks asked
        // for in a burst (the server filling its buffer at the start) are ahead of time. A block
        // asked for earlier than the mapping says moves the mapping back at once; one asked for
        // later is a late wake-up unless the whole window was late (the stream's clock drifts
        // from ours, or the stream had a gap).
        const int64_t offset = playNs - FramesToNs(FFrames);
        if (offset - FOriginNs > FramesToNs(frames) + ToleranceNs) {
            // Later than a whole period, more than the server holds: the stream stalled (its
            // first write waits for the stream to start, or it ran dry) and every frame now plays
            // that much later.
            FOriginNs = offset;
            StartWindow();
        } else if (playNs - FLastWakeNs >= FramesToNs(frames) / 2) {
            FOriginNs = std::min(FOriginNs, offset);
            FWindowMinNs = std::min(FWindowMinNs, offset);
        }
        if (double(FFrames - FWindowStart) >= WindowSeconds * FSampleRate) {
            if (FWindowMinNs - FOriginNs > ToleranceNs)
                FOriginNs = FWindowMinNs;
            StartWindow();
        }
    }
    FLastWakeNs = playNs;
    return anchoring;
}

void TStreamClock::Advance(int frames)
{
    FFrames += frames;
}

int64_t TStreamClock::FrameAt(int64_t ns) const
{
    return std::llround(double(ns - FOriginNs) * FSampleRate / 1e9);
}

int64_t TStreamClock::FramesToNs(int64_t frames) const
{
    return static_cast<int64_t>(std::llround(double(frames) * 1e9 / FSampleRate));
}
