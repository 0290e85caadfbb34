#pragma once

#include "GuardedSynth.h"
#include "MidiMessage.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Makes the synth (TGuardedSynth::Create) and loads its SoundFont: the first of the candidate
// files that FluidSynth can read, only the samples of the presets in use being read. Channel
// messages sent meanwhile are held and applied once it has loaded; notes sent meanwhile are dropped
// (they would sound late).
//
// Threads: Load runs on the loading thread; the rest on any thread. The loader's lock guards its
// state and the held messages and is never held while the synth is called.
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

    // Makes the synth, loads the SoundFont, then applies the held messages. Returns early once
    // cancelled.
    void Load();
    // Makes Load stop before its next file and forget the held messages.
    void Cancel();

    // The state a message finds; while loading, a channel message is held (a note is not).
    TState Admit(TShortMsg message);
    // Blocks until the load has ended; true when a SoundFont loaded.
    bool Wait();
    TState State() const;
    // The file loaded; empty while loading or when none loaded.
    std::string File() const;
    // Why no SoundFont loaded, in words; empty unless the load failed.
    std::string Failure() const;

private:
    // Applies the held messages once a file has loaded and says how the load ended.
    void Finish(const std::string& loaded, const std::string& failure);

    TGuardedSynth& FSynth;
    const TOptions FOptions;

    mutable std::mutex Lock;
    std::condition_variable Ended;
    TState FState = fsLoading;
    bool FCancelled = false;
    std::string FFile;
    std::string FFailure;
    std::vector<TShortMsg> FHeld;
};
