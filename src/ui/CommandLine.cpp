#include "CommandLine.h"

#include "Errors.h"
#include "IntText.h"
#include "MidiOut.h"
#include "SongExport.h"
#include "SongNotes.h"
#include "SongSource.h"

#include <algorithm>

const char* const HelpText
    = "Usage: strumlet [FILE]\n"
      "       strumlet --export OUT IN [--smart] [--speed PERCENT]\n"
      "\n"
      "Plays guitar tablature. FILE opens in the window: a .slt song file as File > Open does,\n"
      "any other file as tab text loaded into the board.\n"
      "\n"
      "  --export OUT IN  convert IN (a .slt song file or tab text) to OUT, by its extension:\n"
      "                   .mid (MIDI file), .wav (audio), .txt (tab text) or .slt; no window\n"
      "  --smart          read tab text with Smart reading\n"
      "  --speed PERCENT  playback speed for .mid and .wav, 10 to 1000 (default 100)\n"
      "  --help           show this text\n"
      "  --version        show the version\n";

namespace {

constexpr char Program[] = "strumlet";
constexpr char Version[] = "Strumlet " STRUMLET_VERSION;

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

}

bool IsHeadless(const std::vector<std::string>& args)
{
    return !args.empty()
        && (args[0] == "--export" || args[0] == "--help" || args[0] == "--version");
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    TCommandLine command;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw Exception(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--help" || arg == "--version") {
            if (args.size() != 1)
                throw Exception(arg + " takes nothing else");
            command.Action
                = arg == "--help" ? TCommandLine::TAction::Help : TCommandLine::TAction::Version;
        } else if (arg == "--export" && i == 0) {
            command.Action = TCommandLine::TAction::Export;
            command.Out = value();
        } else if (arg == "--smart" && command.Action == TCommandLine::TAction::Export) {
            command.Smart = true;
        } else if (arg == "--speed" && command.Action == TCommandLine::TAction::Export) {
            command.Speed = SpeedOf(value());
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw Exception("Unknown option " + arg + " (see " + Program + " --help)");
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() > 1)
        throw Exception("One file at a time (see " + std::string(Program) + " --help)");
    if (command.Action == TCommandLine::TAction::Export && files.empty())
        throw Exception(
            "--export needs the file to convert (see " + std::string(Program) + " --help)");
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
            out << Version << '\n';
            break;
        case TCommandLine::TAction::Export: {
            const TExportKind kind = ExportKindOf(command.Out);
            TGuitar song;
            try {
                song.FStrings = ReadSongSource(command.File, command.Smart).Strings;
            } catch (const Exception& error) {
                throw Exception(command.File + ": " + error.Message);
            }
            try {
                ExportSong(song, command.Out, kind, command.Speed);
            } catch (const Exception& error) {
                throw Exception(command.Out + ": " + error.Message);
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
