#include "NoteScheduler.h"

#include <algorithm>
#include <cmath>

namespace {

// Peak level below which a block counts as silent (-80 dB), reverb tail and fading voices
// included.
constexpr float SilentLevel = 1e-4f;

}

TNoteScheduler::TNoteScheduler(TGuardedSynth& synth, TOptions options)
    : FSynth(synth)
    , FOptions(std::move(options))
    , FClock(FOptions.SampleRate)
{
    FPending.reserve(TMessageQueue::Capacity);
}

bool TNoteScheduler::Post(int64_t dueNs, TShortMsg message)
{
    // Counted before it can be seen, so that Idle never misses a message on its way.
    ++FUnapplied;
    if (FQueue.Push({ dueNs, message }))
        return true;
    --FUnapplied;
    return false;
}

void TNoteScheduler::RestartStream()
{
    FNewStream = true;
}

int64_t TNoteScheduler::FrameOf(const TTimedMessage& message) const
{
    return FClock.FrameAt(message.DueNs + FOptions.LatencyNs);
}

void TNoteScheduler::TakePosted()
{
    TTimedMessage message;
    while (FPending.size() < FPending.capacity() && FQueue.Pop(message)) {
        // Due times come nearly in order: the place is found from the back, after every message
        // due at the same moment.
        auto at = FPending.end();
        while (at != FPending.begin() && (at - 1)->DueNs > message.DueNs)
            --at;
        FPending.insert(at, message);
    }
}

void TNoteScheduler::DropStaleNotes()
{
    const auto stale
        = std::remove_if(FPending.begin(), FPending.end(), [this](const TTimedMessage& queued) {
              return queued.Message.IsNote() && FrameOf(queued) < 0;
          });
    FUnapplied -= static_cast<int>(FPending.end() - stale);
    FPending.erase(stale, FPending.end());
}

void TNoteScheduler::Write(int from, int to, float* left, float* right)
{
    if (to <= from)
        return;
    if (FSynth.HasSoundFont()) {
        FSynth.Write(to - from, left + from, right + from);
    } else {
        std::fill(left + from, left + to, 0.0f);
        std::fill(right + from, right + to, 0.0f);
    }
}

bool TNoteScheduler::Render(int64_t playNs, int frames, float* left, float* right)
{
    if (FNewStream.exchange(false)) {
        FClock.Restart();
        FSilentFrames = 0;
    }
    // Messages wait while the stream's time is unknown and until the SoundFont is in.
    if (playNs == UnknownPlayNs || !FSynth.HasSoundFont()) {
        Write(0, frames, left, right);
        FClock.Advance(frames);
        return false;
    }
    const bool anchored = FClock.Wake(playNs, frames);
    TakePosted();
    if (anchored)
        DropStaleNotes();

    // Render up to each message's frame, apply it there, render on.
    const int64_t start = FClock.Frames();
    int done = 0;
    size_t applied = 0;
    for (; applied < FPending.size(); ++applied) {
        const TTimedMessage& message = FPending[applied];
        const int64_t target = FrameOf(message) - start;
        if (target >= frames)
            break;
        const int64_t at = std::max<int64_t>(target, done);
        if (at > target && message.Message.IsNote())
            ++FLateNotes;
        Write(done, static_cast<int>(at), left, right);
        done = static_cast<int>(at);
        FSynth.Apply(message.Message);
        if (FOptions.MessageApplied)
            FOptions.MessageApplied(start + at, message.Message);
    }
    // Erasing from the front moves the rest down; a vector never frees its storage doing so.
    FPending.erase(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(applied));
    FUnapplied -= static_cast<int>(applied);
    Write(done, frames, left, right);
    FClock.Advance(frames);

    float peak = 0;
    for (int i = 0; i < frames; ++i)
        peak = std::max({ peak, std::fabs(left[i]), std::fabs(right[i]) });
    // Voices below the level count as silent: a guitar note is never ended (no note-off), and
    // with some SoundFonts its voice fades on below hearing for minutes.
    const bool quiet = Idle() && peak < SilentLevel;
    FSilentFrames = quiet ? FSilentFrames + frames : 0;
    return double(FSilentFrames) >= double(FOptions.RestNs) * FOptions.SampleRate / 1e9;
}
