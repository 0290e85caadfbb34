/*
 * Builds the Sound menu and switches SoundFonts through it. With the built-in synth, a chosen file
 * is handed to the synth, the menu item is disabled, and a timer polls the change until it is no
 * longer loading. Without it, the file is checked and recorded as chosen at once. The in-use item
 * is named anew each time the menu opens and after each change.
 */
#include "SoundFontMenu.h"

#include "BuiltinSynth.h"
#include "Errors.h"
#include "MidiService.h"
#include "SoundFonts.h"

#include <QFile>
#include <QFileInfo>

namespace {

// How often a change that is loading is looked at.
constexpr int PollMilliseconds = 50;

}

TSoundFontMenu::TSoundFontMenu(TForm& window, QMenuBar& menuBar)
    : Menu(menuBar.addMenu("S&ound"))
    , mnuSoundFont(new TMenuItem(Menu, "SoundFont..."))
    , mnuInUse(Menu->addAction(QString()))
    , Window(window)
    , Dialog(new TFileDialog(&window, QFileDialog::AcceptOpen))
{
    mnuInUse->setEnabled(false);
    Dialog->Filter = "SoundFont (*.sf2 *.SF2 *.sf3 *.SF3);;All files (*)";
    mnuSoundFont->OnClick = [this] { ChooseInDialog(); };
    QObject::connect(Menu, &QMenu::aboutToShow, [this] { ShowInUse(); });
    Poller.setInterval(PollMilliseconds);
    // Poll runs through Application().Dispatch, so the exception it throws for a failed load
    // reaches Dispatch instead of leaving the timer's slot.
    QObject::connect(
        &Poller, &QTimer::timeout, [this] { Application().Dispatch([this] { Poll(); }); });
    ShowInUse();
}

TBuiltinSynth* TSoundFontMenu::Synth()
{
    return dynamic_cast<TBuiltinSynth*>(&MidiOutService());
}

void TSoundFontMenu::ShowInUse()
{
    // Takes the synth's loaded file first, then the one chosen this session, and otherwise the
    // system's.
    std::string file = Synth() ? Synth()->SoundFontFile() : std::string();
    if (file.empty())
        file = ChosenSoundFont();
    const QString name = file.empty() ? QString("the system's")
                                      : QFileInfo(QFile::decodeName(file.c_str())).fileName();
    mnuInUse->setText("In use: " + name);
}

void TSoundFontMenu::ChooseInDialog()
{
    if (!Dialog->Execute())
        return;
    const std::string file = QFile::encodeName(Dialog->FileName).toStdString();
    if (TBuiltinSynth* synth = Synth()) {
        synth->ChangeSoundFont(file);
        // The item stays disabled until Poll sees the change end, so a second change cannot start
        // meanwhile.
        mnuSoundFont->setEnabled(false);
        Poller.start();
        return;
    }
    // No engine to load it on: only the exports use it, and they check it as they render.
    if (const std::string problem = SoundFontProblem(file); !problem.empty())
        throw Exception(problem);
    ChooseSoundFont(file);
    ShowInUse();
}

void TSoundFontMenu::Poll()
{
    TBuiltinSynth* synth = Synth();
    std::string failure;
    const TBuiltinSynth::TSoundFontChange change
        = synth ? synth->PollSoundFontChange(&failure) : TBuiltinSynth::TSoundFontChange::None;
    if (change == TBuiltinSynth::TSoundFontChange::Loading)
        return;
    Poller.stop();
    mnuSoundFont->setEnabled(true);
    if (change == TBuiltinSynth::TSoundFontChange::Changed)
        ChooseSoundFont(synth->SoundFontFile());
    ShowInUse();
    // Thrown last, after the item is enabled again and the name is shown, so the menu stays
    // usable.
    if (change == TBuiltinSynth::TSoundFontChange::Failed)
        throw Exception(failure + "; the SoundFont in use stays");
}
