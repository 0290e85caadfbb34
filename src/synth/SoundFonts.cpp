#include "SoundFonts.h"

#include <fluidsynth.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

std::mutex ChoiceLock;
std::string Chosen;

}

std::vector<std::string> DefaultSoundFonts()
{
    std::vector<std::string> fonts;
    std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings(
        new_fluid_settings(), &delete_fluid_settings);
    char* fluidDefault = nullptr;
    if (settings
        && fluid_settings_dupstr(settings.get(), "synth.default-soundfont", &fluidDefault)
            != FLUID_FAILED
        && fluidDefault && *fluidDefault)
        fonts.emplace_back(fluidDefault);
    fluid_free(fluidDefault);
    for (const char* file :
        { "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2" })
        if (fonts.empty() || fonts.front() != file)
            fonts.emplace_back(file);
    return fonts;
}

bool IsSoundFontFile(const std::string& file)
{
    return !file.empty() && fluid_is_soundfont(file.c_str());
}

std::string ChosenSoundFont()
{
    std::lock_guard lock(ChoiceLock);
    return Chosen;
}

void ChooseSoundFont(const std::string& file)
{
    std::lock_guard lock(ChoiceLock);
    Chosen = file;
}

std::vector<std::string> SessionSoundFonts()
{
    const std::string chosen = ChosenSoundFont();
    return chosen.empty() ? DefaultSoundFonts() : std::vector<std::string> { chosen };
}

std::string SoundFontProblem(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "Cannot read " + file;
    // A SoundFont is a RIFF file of the form sfbk.
    char header[12] = {};
    in.read(header, sizeof header);
    if (!in || std::string_view(header, 4) != "RIFF" || std::string_view(header + 8, 4) != "sfbk")
        return file + " is not a SoundFont";
    return {};
}
