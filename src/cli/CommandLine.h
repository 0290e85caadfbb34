#pragma once

#include <ostream>
#include <string>
#include <vector>

// What the program was asked to do on its command line.
struct TCommandLine
{
    enum class TAction { Window, Export, Help, Version };
    TAction Action = TAction::Window;
    std::string File; // the window's file to open, or the file to convert
    std::string Out; // where the conversion goes
    bool Smart = false; // tab text read with Smart reading
    bool Repeats = true; // and its repeats written out
    bool Rhythm = true; // smart reading reads the tab's rhythm (not --no-rhythm)
    int Speed = 100;
    int Tempo = 0; // quarter notes a minute in place of the song's tempos; 0: the song's
    bool Metronome = false; // clicks on every beat in .mid and .wav
    bool CountIn = false; // a bar of clicks before the song in .mid and .wav
    std::string SoundFont; // the SoundFont to play and render with; empty: the system's
};

// True when the arguments (without the program's name) need no window: they ask for --export,
// --help or --version, or cannot be read, which is told without a window too.
bool IsHeadless(const std::vector<std::string>& args);

// Reads the arguments, without the program's name:
//   [FILE] [--soundfont SF2]
//   | --export OUT IN [--smart [--no-repeats] [--no-rhythm]] [--speed PERCENT] [--tempo BPM]
//     [--metronome] [--count-in] [--soundfont SF2]
//   | --help | --version
// with options and files in any order, an option's value also after "=" (--speed=80), and
// every argument after "--" a file. Qt's own options (-platform NAME, -style=NAME, -reverse...)
// are left to the window. Throws Exception with a one-line message for anything else.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text --help prints.
extern const char* const HelpText;

// Runs the command without a window: help, version or conversion. Gives the exit code: 0, or 1
// after a one-line message on err.
int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
