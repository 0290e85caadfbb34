#pragma once

#include "Forms.h"

#include <QMenu>
#include <QMenuBar>
#include <QTimer>

class TBuiltinSynth;

// The Sound menu: "SoundFont..." chooses the SoundFont the window plays and exports with, for the
// rest of the session (the program keeps no settings), and a disabled item below it names the
// one in use. With the built-in synth, the chosen file loads on the synth's engine thread while
// the one before plays on; the menu polls it and switches only once it has loaded. A file that
// is not a SoundFont shows the error box and leaves the one before in use.
class TSoundFontMenu
{
public:
    TSoundFontMenu(TForm& window, QMenuBar& menuBar);

    QMenu* Menu;
    TMenuItem* mnuSoundFont;
    // "In use: NAME", disabled.
    QAction* mnuInUse;

    // Shows the file dialog and starts the change to the file chosen.
    void ChooseInDialog();
    // Names the SoundFont in use in the menu.
    void ShowInUse();

private:
    // The synth the window plays through, when it is the built-in one.
    static TBuiltinSynth* Synth();
    // Looks at the change under way; once it has ended, tells how.
    void Poll();

    TForm& Window;
    TFileDialog* Dialog;
    // Runs while a change loads.
    QTimer Poller;
};
