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
{ }

void TNoteScheduler::Add(int64_t dueNs, TShortMsg note)
{
    std::lock_guard lock(Lock);
    const auto at = std::upper_bound(FQueue.begin(), FQueue.end(), dueNs,
        [](int64_t due, const TNote& queued) { return due < queued.DueNs; });
    FQueue.insert(at, { dueNs, note });
}

void TNoteScheduler::Drop()
{
    std::lock_guard lock(Lock);
    FQueue.clear();
}

bool TNoteScheduler::Empty() const
{
    std::lock_guard lock(Lock);
    return FQueue.empty();
}

void TNoteScheduler::RestartStream()
{
    FNewStream = true;
}

size_t TNoteScheduler::TakeDue(int64_t end)
{
    std::lock_guard lock(Lock);
    size_t taken = 0;
    while (taken < FQueue.size() && taken < TakeSize
        && FClock.FrameAt(FQueue[taken].DueNs + FOptions.LatencyNs) < end) {
        FTaken[taken] = FQueue[taken];
        ++taken;
    }
    // Erasing from the front moves the rest down; a vector never frees its storage doing so.
    FQueue.erase(FQueue.begin(), FQueue.begin() + static_cast<std::ptrdiff_t>(taken));
    return taken;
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
    if (playNs == UnknownPlayNs) {
        Write(0, frames, left, right);
        FClock.Advance(frames);
        return false;
    }
    if (FClock.Wake(playNs, frames)) {
        // Notes left from a stream that died would all sound at once.
        std::lock_guard lock(Lock);
        std::erase_if(FQueue, [this](const TNote& note) {
            return FClock.FrameAt(note.DueNs + FOptions.LatencyNs) < 0;
        });
    }

    // Render up to each note's frame, start it there, render on.
    const int64_t start = FClock.Frames();
    int done = 0;
    while (size_t taken = TakeDue(start + frames)) {
        for (size_t i = 0; i < taken; ++i) {
            const TNote& note = FTaken[i];
            const int64_t target = FClock.FrameAt(note.DueNs + FOptions.LatencyNs) - start;
            const int64_t at = std::max<int64_t>(target, done);
            if (at > target)
                ++FLateNotes;
            Write(done, static_cast<int>(at), left, right);
            done = static_cast<int>(at);
            if (!FSynth.HasSoundFont())
                continue;
            FSynth.Apply(note.Message);
            if (FOptions.NoteApplied)
                FOptions.NoteApplied(start + at, note.Message);
        }
    }
    Write(done, frames, left, right);
    FClock.Advance(frames);

    float peak = 0;
    for (int i = 0; i < frames; ++i)
        peak = std::max({ peak, std::fabs(left[i]), std::fabs(right[i]) });
    // Voices below the level count as silent: a guitar note is never ended (no note-off), and
    // with some SoundFonts its voice fades on below hearing for minutes.
    const bool quiet = Empty() && peak < SilentLevel;
    FSilentFrames = quiet ? FSilentFrames + frames : 0;
    return double(FSilentFrames) >= double(FOptions.RestNs) * FOptions.SampleRate / 1e9;
}
