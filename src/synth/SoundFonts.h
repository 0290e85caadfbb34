#pragma once

#include <string>
#include <vector>

// Where the built-in synth looks for its General MIDI SoundFont.

// The candidate SoundFont files in the order they are tried: the one FluidSynth names as its
// default (when it names one), then the system's General MIDI SoundFonts. Files that do not
// exist are listed too; callers check each one.
std::vector<std::string> DefaultSoundFonts();

// True when file exists and looks like a SoundFont (by its header; the samples are not read).
bool IsSoundFontFile(const std::string& file);
