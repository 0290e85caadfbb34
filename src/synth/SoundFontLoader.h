#pragma once

#include "GuardedSynth.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Makes the synth (TGuardedSynth::Create), looks up its SoundFont and loads it: the first of the
// candidate files that FluidSynth can read, only the samples of the presets in use being read
// (when they are selected). Messages sent meanwhile wait in the note scheduler's ring, which the
// audio thread does not take from until the SoundFont is in.
//
// Threads: Load runs on the engine's thread, the only one that looks for or reads a SoundFont;
// the rest on any thread. The loader's lock guards its state and is never held while the synth
// is called.
class TSoundFontLoader
{
public:
    enum TState { fsLoading, fsReady, fsFailed };

    struct TOptions
    {
        // Candidate SoundFont files, tried in order until one loads; none: the system's
        // (DefaultSoundFonts), looked up by Load.
        std::vector<std::string> SoundFonts;
        // Called on the loading thread before each file is loaded (tests).
        std::function<void(const std::string& file)> BeforeLoad;
    };

    TSoundFontLoader(TGuardedSynth& synth, TOptions options);
    TSoundFontLoader(const TSoundFontLoader&) = delete;
    TSoundFontLoader& operator=(const TSoundFontLoader&) = delete;

    // Makes the synth, looks up and loads the SoundFont. Returns early once cancelled.
    void Load();
    // Makes Load stop before its next file.
    void Cancel();

    // Blocks until the load has ended; true when a SoundFont loaded.
    bool Wait();
    TState State() const;
    // The file loaded; empty while loading or when none loaded.
    std::string File() const;
    // Why no SoundFont loaded, in words; empty unless the load failed.
    std::string Failure() const;

private:
    // Says how the load ended.
    void Finish(const std::string& loaded, const std::string& failure);

    TGuardedSynth& FSynth;
    const TOptions FOptions;

    mutable std::mutex Lock;
    std::condition_variable Ended;
    TState FState = fsLoading;
    bool FCancelled = false;
    std::string FFile;
    std::string FFailure;
};
