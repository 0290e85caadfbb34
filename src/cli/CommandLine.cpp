#include "CommandLine.h"

#include "Errors.h"
#include "IntText.h"
#include "MidiOut.h"
#include "ProgramTitle.h"
#include "SongExport.h"
#include "SongNotes.h"
#include "SongSource.h"
#include "SoundFonts.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

const char* const HelpText
    = "Usage: strumlet [FILE] [--soundfont SF2]\n"
      "       strumlet --export OUT IN [--smart [--no-repeats] [--no-rhythm]] [--speed PERCENT]\n"
      "                [--tempo BPM] [--metronome] [--count-in] [--soundfont SF2]\n"
      "\n"
      "Plays guitar tablature. FILE opens in the window: a .slt song file as File > Open does,\n"
      "any other file as tab text loaded into the board.\n"
      "\n"
      "  --export OUT IN  convert IN (a .slt song file or tab text) to OUT, by its extension:\n"
      "                   .mid (MIDI file), .wav (audio), .txt (tab text) or .slt; no window\n"
      "  --smart          read tab text with Smart reading: repeats written out, notes at\n"
      "                   the times the tab's rhythm gives them\n"
      "  --no-repeats     with --smart, read each staff once as written\n"
      "  --no-rhythm      with --smart, time every tab column alike (1/8 s at speed 100)\n"
      "  --speed PERCENT  playback speed for .mid and .wav, 10 to 1000 (default 100)\n"
      "  --tempo BPM      quarter notes a minute for .mid and .wav, 10 to 999, in place of the\n"
      "                   song's tempo\n"
      "  --metronome      a click on every beat in .mid and .wav (MIDI channel 10)\n"
      "  --count-in       a bar of clicks before the song in .mid and .wav\n"
      "  --soundfont SF2  play and render .wav with this SoundFont, not the system's\n"
      "  --help           show this text\n"
      "  --version        show the version\n"
      "\n"
      "Options come in any order, also as --option=VALUE; after --, every argument is a file.\n";

namespace {

constexpr char Program[] = "strumlet";
constexpr char SeeHelp[] = " (see strumlet --help)";

// The message on one line: the texts a message quotes may hold line breaks.
std::string OneLine(std::string message)
{
    std::replace_if(
        message.begin(), message.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return message;
}

int SpeedOf(const std::string& text)
{
    const bool digits = !text.empty() && text.size() <= 4
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int speed = digits ? StrToInt(text) : 0;
    CheckSpeed(speed);
    return speed;
}

int TempoOf(const std::string& text)
{
    const bool digits = !text.empty() && text.size() <= 3
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int tempo = digits ? StrToInt(text) : 0;
    if (tempo < MinTempo || tempo > MaxTempo)
        throw Exception("Tempo must be a whole number of beats a minute from 10 to 999");
    return tempo;
}

// Qt's own options, which QApplication takes out of the arguments for the window; Qt reads them
// with one dash or two, and those with a value also as -option=value.
constexpr std::string_view QtOptionsWithValue[]
    = { "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display", "geometry",
          "name", "title", "visual", "qmljsdebugger", "dialogs", "fontengine" };
constexpr std::string_view QtFlags[]
    = { "reverse", "widgetcount", "nograb", "dograb", "sync", "testability" };

// How many arguments from i on are one of Qt's options: 0, 1 or 2.
size_t QtOptionAt(const std::vector<std::string>& args, size_t i)
{
    std::string_view name = args[i];
    if (name.starts_with("--"))
        name.remove_prefix(2);
    else if (name.starts_with("-"))
        name.remove_prefix(1);
    else
        return 0;
    const size_t equals = name.find('=');
    const std::string_view bare = name.substr(0, equals);
    if (std::find(std::begin(QtOptionsWithValue), std::end(QtOptionsWithValue), bare)
        != std::end(QtOptionsWithValue))
        return equals != std::string_view::npos || i + 1 >= args.size() ? 1 : 2;
    if (equals == std::string_view::npos
        && std::find(std::begin(QtFlags), std::end(QtFlags), bare) != std::end(QtFlags))
        return 1;
    return 0;
}

// A failure about a file, naming it once.
Exception AboutFile(const std::string& file, const std::string& message)
{
    if (message.starts_with(file + " "))
        return Exception(message);
    return Exception(file + ": " + message);
}

bool HasFrets(const TSongStrings& strings)
{
    return std::any_of(
        strings.begin(), strings.end(), [](const TFretList& list) { return list.Count() > 0; });
}

// How far an export has come, in whole percent, on a line of its own on a terminal; nothing
// where err is not one. The line ends when the export does.
class TProgressLine
{
public:
    TProgressLine(std::ostream& err, bool terminal)
        : Err(err)
        , Terminal(terminal)
    { }
    ~TProgressLine()
    {
        if (Shown >= 0)
            Err << '\n' << std::flush;
    }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    TExportProgress Callback()
    {
        if (!Terminal)
            return {};
        return [this](double fraction) {
            const int percent = static_cast<int>(fraction * 100);
            if (percent != Shown) {
                Shown = percent;
                Err << "\rExporting... " << percent << "%" << std::flush;
            }
            return true;
        };
    }

private:
    std::ostream& Err;
    bool Terminal;
    int Shown = -1; // the percent on the line, or -1 before the first
};

}

bool IsHeadless(const std::vector<std::string>& args)
{
    try {
        return ParseCommandLine(args).Action != TCommandLine::TAction::Window;
    } catch (const std::exception&) {
        return true;
    }
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    TCommandLine command;
    std::vector<std::string> files;
    std::vector<std::string> given; // our options, in order
    bool onlyFiles = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (onlyFiles || args[i].size() < 2 || args[i][0] != '-') {
            files.push_back(args[i]);
            continue;
        }
        if (const size_t qtArguments = QtOptionAt(args, i)) {
            i += qtArguments - 1;
            continue;
        }
        if (args[i] == "--") {
            onlyFiles = true;
            continue;
        }
        const size_t equals = args[i].find('=');
        const std::string option = args[i].substr(0, equals);
        const bool takesValue = option == "--export" || option == "--speed"
            || option == "--soundfont" || option == "--tempo";
        if (equals != std::string::npos && !takesValue)
            throw Exception("Unknown option " + args[i] + SeeHelp);
        const auto value = [&]() -> std::string {
            if (equals != std::string::npos)
                return args[i].substr(equals + 1);
            if (i + 1 >= args.size())
                throw Exception(option + " needs a value");
            return args[++i];
        };
        if (std::find(given.begin(), given.end(), option) != given.end())
            throw Exception(option + " given twice" + SeeHelp);
        if (option == "--help")
            command.Action = TCommandLine::TAction::Help;
        else if (option == "--version")
            command.Action = TCommandLine::TAction::Version;
        else if (option == "--export")
            command.Out = value();
        else if (option == "--smart")
            command.Smart = true;
        else if (option == "--no-repeats")
            command.Repeats = false;
        else if (option == "--no-rhythm")
            command.Rhythm = false;
        else if (option == "--speed")
            command.Speed = SpeedOf(value());
        else if (option == "--tempo")
            command.Tempo = TempoOf(value());
        else if (option == "--metronome")
            command.Metronome = true;
        else if (option == "--count-in")
            command.CountIn = true;
        else if (option == "--soundfont") {
            command.SoundFont = value();
            if (const std::string problem = SoundFontProblem(command.SoundFont); !problem.empty())
                throw Exception(problem);
        } else
            throw Exception("Unknown option " + option + SeeHelp);
        given.push_back(option);
    }
    const auto has = [&](const char* option) {
        return std::find(given.begin(), given.end(), option) != given.end();
    };
    if (command.Action != TCommandLine::TAction::Window) {
        if (given.size() > 1 || !files.empty())
            throw Exception(
                std::string(has("--help") ? "--help" : "--version") + " takes nothing else");
        return command;
    }
    if (has("--export"))
        command.Action = TCommandLine::TAction::Export;
    for (const char* option : { "--smart", "--no-repeats", "--no-rhythm", "--speed", "--tempo",
             "--metronome", "--count-in" })
        if (has(option) && !has("--export"))
            throw Exception(std::string(option) + " goes with --export" + SeeHelp);
    for (const char* option : { "--no-repeats", "--no-rhythm" })
        if (has(option) && !has("--smart"))
            throw Exception(std::string(option) + " goes with --smart" + SeeHelp);
    if (files.size() > 1)
        throw Exception(std::string("One file at a time") + SeeHelp);
    if (command.Action == TCommandLine::TAction::Export && files.empty())
        throw Exception(std::string("--export needs the file to convert") + SeeHelp);
    if (!files.empty())
        command.File = files[0];
    return command;
}

int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    try {
        const TCommandLine command = ParseCommandLine(args);
        switch (command.Action) {
        case TCommandLine::TAction::Help:
            out << HelpText;
            break;
        case TCommandLine::TAction::Version:
            out << ProgramTitle << '\n';
            break;
        case TCommandLine::TAction::Export: {
            const TExportKind kind = ExportKindOf(command.Out);
            if (!command.SoundFont.empty())
                ChooseSoundFont(command.SoundFont);
            TSong song;
            try {
                song = ReadSongSource(command.File, command.Smart, command.Repeats, command.Rhythm);
                if (!IsSongFileName(command.File) && !HasFrets(song.Strings))
                    throw Exception("no frets found");
            } catch (const Exception& error) {
                throw AboutFile(command.File, error.Message);
            }
            try {
                TProgressLine progress(err, isatty(STDERR_FILENO) == 1);
                if (command.Tempo != 0)
                    song.Time.Tempos = Normalized({ { { 0, command.Tempo } }, {} }).Tempos;
                ExportSong(song, command.Out, kind, command.Speed, progress.Callback(),
                    { command.Metronome, command.CountIn });
            } catch (const Exception& error) {
                throw AboutFile(command.Out, error.Message);
            }
            break;
        }
        case TCommandLine::TAction::Window:
            throw Exception("Nothing to do without a window");
        }
        out.flush();
        return out ? 0 : 1;
    } catch (const std::exception& error) {
        err << Program << ": " << OneLine(error.what()) << '\n';
        return 1;
    }
}
