#include "BuiltinSynth.h"
#include "CommandLine.h"
#include "Errors.h"
#include "Main.h"
#include "SoundFonts.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <iostream>

int main(int argc, char* argv[])
{
    // Help, version and conversions run without a window, and so without a display.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (IsHeadless(args))
        return RunHeadless(args, std::cout, std::cerr);

    QApplication app(argc, argv);
    TCommandLine command;
    try {
        // What is left once Qt has taken its own options out of argv.
        command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Exception& error) {
        std::cerr << "strumlet: " << error.Message << '\n';
        return 1;
    }
    Application().Title = ProgramTitle;
    // The window opens the synth as it is made; the synth is made, and its SoundFont loaded, once
    // the window is up.
    TBuiltinSynthOptions synthOptions;
    synthOptions.Dormant = true;
    if (!command.SoundFont.empty()) {
        ChooseSoundFont(command.SoundFont);
        synthOptions.SoundFonts = { command.SoundFont };
    }
    TBuiltinSynth synth(synthOptions);
    SetMidiOutService(&synth);
    AfterFirstShow([&synth] { synth.Wake(); });
    {
        TfrmMain frmMain;
        Application().MainForm = &frmMain;
        ReportFirstShowWhenAsked();
        frmMain.show();
        if (!command.File.empty()) {
            const QString file = QFile::decodeName(command.File.c_str());
            QTimer::singleShot(0, &frmMain,
                [&frmMain, file] { Application().Dispatch([&] { frmMain.OpenFile(file); }); });
        }
        app.exec();
        Application().MainForm = nullptr;
    }
    SetMidiOutService(nullptr);
    return 0;
}
