#include "BuiltinSynth.h"
#include "Main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Application().Title = "Strumlet 1.0";
    TBuiltinSynth synth;
    SetMidiOutService(&synth);
    {
        TfrmMain frmMain;
        Application().MainForm = &frmMain;
        frmMain.show();
        app.exec();
        Application().MainForm = nullptr;
    }
    SetMidiOutService(nullptr);
    return 0;
}
