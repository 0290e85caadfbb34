#include "SoundFonts.h"

#include <fluidsynth.h>

#include <memory>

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
