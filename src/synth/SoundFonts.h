#pragma once

#include <string>
#include <vector>

// Where the built-in synth looks for its General MIDI SoundFont.

// The candidate SoundFont files in the order they are tried: the one FluidSynth names as its
// default (when it names one), then the system's General MIDI SoundFonts. Files that do not
// exist are listed too; callers check each one.
std::vector<std::string> DefaultSoundFonts();

// The SoundFont chosen for this run of the program (--soundfont, the Sound menu), kept for the
// session only: empty until one is chosen. Any thread.
std::string ChosenSoundFont();
// Makes file the session's SoundFont; empty goes back to the system's.
void ChooseSoundFont(const std::string& file);
// What the synth and the exports try, in order: the chosen SoundFont alone, or the system's
// (DefaultSoundFonts) while none is chosen.
std::vector<std::string> SessionSoundFonts();

// True when file exists and looks like a SoundFont (by its header; the samples are not read).
bool IsSoundFontFile(const std::string& file);

// Why file cannot be a SoundFont, in words for the user, from its header alone and without
// FluidSynth; empty when it may be one.
std::string SoundFontProblem(const std::string& file);
