#include "SoundFontLoader.h"

#include "MidiService.h"
#include "SoundFonts.h"

#include <malloc.h>

#include <filesystem>

TSoundFontLoader::TSoundFontLoader(TGuardedSynth& synth, TOptions options)
    : FSynth(synth)
    , FOptions(std::move(options))
{ }

void TSoundFontLoader::Load()
{
    std::string loaded;
    std::string failure = MidiResultText(mrInvalidSetup);
    try {
        FSynth.Create();
    } catch (const TSynthCreateError& error) {
        Finish(loaded, error.what());
        return;
    }
    const std::vector<std::string> candidates
        = FOptions.SoundFonts.empty() ? DefaultSoundFonts() : FOptions.SoundFonts;
    for (const std::string& file : candidates) {
        {
            std::lock_guard lock(Lock);
            if (FCancelled)
                return;
        }
        if (!IsSoundFontFile(file)) {
            // A file of the user's own choice that is there but no SoundFont is named in the
            // failure; missing files are passed over (the system's candidates not installed).
            std::error_code error;
            if (candidates.size() == 1 && !FOptions.SoundFonts.empty()
                && std::filesystem::exists(file, error))
                failure = file + " is not a SoundFont";
            continue;
        }
        if (FOptions.BeforeLoad)
            FOptions.BeforeLoad(file);
        if (FSynth.LoadSoundFont(file)) {
            loaded = file;
            break;
        }
        failure = "The SoundFont " + file + " cannot be read by the built-in synthesizer";
    }
    Finish(loaded, failure);
    // Making the synth and reading the file leave megabytes freed in the heap, which an idle
    // program would otherwise keep.
    malloc_trim(0);
}

void TSoundFontLoader::Finish(const std::string& loaded, const std::string& failure)
{
    std::lock_guard lock(Lock);
    FState = loaded.empty() ? fsFailed : fsReady;
    FFile = loaded;
    FFailure = loaded.empty() ? failure : std::string();
    Ended.notify_all();
}

void TSoundFontLoader::Cancel()
{
    std::lock_guard lock(Lock);
    FCancelled = true;
}

bool TSoundFontLoader::Wait()
{
    std::unique_lock lock(Lock);
    Ended.wait(lock, [this] { return FState != fsLoading; });
    return FState == fsReady;
}

TSoundFontLoader::TState TSoundFontLoader::State() const
{
    std::lock_guard lock(Lock);
    return FState;
}

std::string TSoundFontLoader::File() const
{
    std::lock_guard lock(Lock);
    return FFile;
}

std::string TSoundFontLoader::Failure() const
{
    std::lock_guard lock(Lock);
    return FFailure;
}
