/*
 * Builds every control of the main window at its fixed place and size: the grey board with its six
 * string bars, the play cursor and the two loop marks, the tab text box with the reading options,
 * the string-name panels, the scroll bar and fret box, the bottom row of transport and practice
 * controls, the menus and the file dialogs. Each control is stored in its field of TfrmMain and
 * owned by the form; no events are connected here, which BindControls does afterwards. The method
 * ends by setting the Tab order and the client size.
 */
#include "BoardGeometry.h"
#include "GuitarIcon.h"
#include "Main.h"
#include "SongSource.h"
#include "SoundFontMenu.h"

#include <QFontDatabase>

// The window's stored layout: every control with its place, size and settings, in the order the
// window creates them.

namespace {

// The box's starting text: instructions around a sample tab of six lines, one per string, named E
// B G D A E from top to bottom like the name edits on the left panel.
const char* const InitialText
    = "Instructions ...\n"
      "1. Copy here the guitar tabs in following format\n"
      "E-------------------------------------------------------------------------\n"
      "B-------------------------------------------------------------------------\n"
      "G------2-------3--2--3--2--3--2--3--2-------0-2-0----0---------------0--\n"
      "D--0-----------------------------------------------3----3--2--0------2--\n"
      "A----------------------------------------------------------------0---0---\n"
      "E------------------------------------------------------------------------\n"
      "\n"
      "2. Click 'Load' to edit the tabs and save it in SLT file format for future use.\n"
      "3. Tabs can be adjusted by draging and fret number can be edited by right click.\n"
      "4. Listen the tabs through Play/Pause/Reset buttons. ";

// String bar colours as packed values, which ColorFromValue turns into colours.
constexpr uint32_t StringBarColor = 16768220;
constexpr uint32_t StringPenColor = 8421440;
const QColor Silver(192, 192, 192);
const QColor Aqua(0, 255, 255);
const QColor LoopStartColor(0, 160, 0);
const QColor LoopEndColor(200, 0, 0);
// A loop marker is a thin mark centred on its position at the board's top edge.
constexpr int LoopMarkWidth = 3;
// Playback.cpp keeps its own LoopMarkWidth and centres each mark by half of it, so the two widths
// must stay equal or the marks sit off their positions.
constexpr int LoopMarkHeight = 9;

}

void TfrmMain::CreateControls()
{
    setWindowTitle(ProgramTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(DrawGuitarIcon()));
    QFont windowFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPointSize(8);
    setFont(windowFont);
    // The window's starting place on screen.
    move(274, 141);

    QWidget* client = Surface();
    // Shapes take the form alone as parent, while the other controls are also placed on the client
    // surface.
    auto shape = [this](int left, int top, int width, int height) {
        auto* s = new TShape(this);
        s->SetBounds(left, top, width, height);
        return s;
    };
    // Every button starts at 75 by 25; A and B are narrowed after they are made.
    auto button = [this, client](const char* caption, int left, int top) {
        auto* b = new TButton(this, client);
        b->setText(caption);
        b->SetBounds(left, top, 75, 25);
        return b;
    };

    Shape1 = shape(BoardLeft, BoardTop, BoardWidth, BoardHeight);
    Shape1->SetBrushColor(Silver);
    Shape1->SetPenColor(Qt::black);
    TShape** strings[]
        = { &shpString1, &shpString2, &shpString3, &shpString4, &shpString5, &shpString6 };
    // StringBarTop counts strings from 1, so shpString1 lies at StringBarTop(1) and shpString6 at
    // StringBarTop(6).
    for (int s = 0; s < 6; ++s) {
        *strings[s] = shape(BoardLeft, StringBarTop(s + 1), BoardWidth, StringBarHeight);
        (*strings[s])->SetBrushColor(ColorFromValue(StringBarColor));
        (*strings[s])->SetPenColor(ColorFromValue(StringPenColor));
    }
    // The play cursor: one pixel wide across the board's full height, starting at x 0, where Reset
    // also puts it.
    Line = shape(0, BoardTop, 1, BoardHeight);
    Line->SetPenColor(palette().color(QPalette::Highlight));
    Line->SetBrushColor(palette().color(QPalette::Highlight));
    // Both marks start at ParkedLeft, where PlaceLoopMarks also puts a mark that has no position.
    shpLoopA = shape(ParkedLeft, BoardTop + 1, LoopMarkWidth, LoopMarkHeight);
    shpLoopB = shape(ParkedLeft, BoardTop + 1, LoopMarkWidth, LoopMarkHeight);
    // A is green and B is red, with pen and brush the same so the mark is one solid colour.
    for (auto [mark, color] :
        { std::pair { shpLoopA, LoopStartColor }, { shpLoopB, LoopEndColor } }) {
        mark->SetBrushColor(color);
        mark->SetPenColor(color);
    }

    btnPlay = button("Play", 8, 448);
    edtInput = new TRichEdit(this, client);
    edtInput->SetBounds(8, 8, BoardWidth, 209);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(8);
    edtInput->setFont(fixed);
    // Tab moves the focus on instead of typing a tab character, so the box can be left with the
    // keyboard.
    edtInput->setTabChangesFocus(true);
    edtInput->setPlainText(InitialText);
    // Pasted text counts characters, near enough to the bytes a file holds.
    edtInput->MaxPaste = static_cast<qsizetype>(MaxTabTextSize);
    // A pasted text gets the same line check as tab text, named "The pasted text" in what the
    // check reports.
    edtInput->TooLarge = TabTextTooLarge;
    edtInput->CheckPaste = [](const std::string& text) { CheckTabLines(text, "The pasted text"); };
    btnLoad = button("Load ", 8, 216);
    chkSmart = new TCheckBox(this, client);
    chkSmart->setText("Smart reading");
    chkSmart->SetBounds(96, 220, 120, 17);
    chkRepeats = new TCheckBox(this, client);
    chkRepeats->setText("Repeats");
    // Repeats and Rhythm start ticked and Smart reading unticked; the two only shape what Smart
    // reading does.
    chkRepeats->setChecked(true);
    chkRepeats->SetBounds(218, 220, 74, 17);
    chkRhythm = new TCheckBox(this, client);
    chkRhythm->setText("Rhythm");
    chkRhythm->setChecked(true);
    chkRhythm->SetBounds(294, 220, 70, 17);
    // Free space above the scroll bar, right of the check boxes.
    lblReadNote = new TStaticText(this, client);
    // Width runs from x 368 to the board's right edge.
    lblReadNote->SetBounds(368, 217, BoardLeft + BoardWidth - 368, 13);
    // btnStop pauses: its caption is Pause.
    btnStop = button("Pause", 88, 448);

    StatusBar1 = new TStatusBar(this, client);
    StatusBar1->setSizeGripEnabled(false);
    // The bar fills the client's full width; 478 plus 19 ends at 497, the client height set at the
    // end.
    StatusBar1->SetBounds(0, 478, 811, 19);

    // An 11 pixel strip at each end of the board, as tall as it: Panel1 at -3 shows 8 pixels, and
    // Panel2 at 801 reaches x 812.
    auto panel = [this, client](int left) {
        auto* p = new TPanel(this, client);
        p->SetBounds(left, BoardTop, 11, BoardHeight);
        p->setAutoFillBackground(true);
        return p;
    };
    Panel1 = panel(-3);
    // Tops and widths go string by string with the names; each width fits its letter, 5 to 8
    // pixels.
    const char* names[] = { "E", "B", "G", "D", "A", "E" };
    const int nameTops[] = { 30, 55, 78, 102, 126, 151 };
    const int nameWidths[] = { 5, 7, 7, 8, 7, 6 };
    TEdit** nameEdits[] = { &Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6 };
    for (int s = 0; s < 6; ++s) {
        auto* edit = new TEdit(this, Panel1);
        edit->setFrame(false);
        // With no frame and negative margins, a letter fits its 5 to 8 pixel edit.
        edit->setTextMargins(-2, 0, -2, 0);
        edit->setText(names[s]);
        edit->SetBounds(3, nameTops[s], nameWidths[s], 17);
        QPalette white = edit->palette();
        white.setColor(QPalette::Base, Qt::white);
        edit->setPalette(white);
        *nameEdits[s] = edit;
    }
    Panel2 = panel(801);

    ScrollBar = new TScrollBar(this, client);
    ScrollBar->SetBounds(336, 230, 465, 17);
    // A starting range only: SetScrollMax gives the song's range, which the bar follows with the
    // zoom.
    ScrollBar->setRange(0, 100);
    ScrollBar->setSingleStep(1);
    ScrollBar->setPageStep(1);

    edtFret = new TEdit(this, client);
    edtFret->setFrame(false);
    edtFret->setTextMargins(-2, -2, -2, -2);
    // The fret box is as large as a fret label, so it can stand over the label being edited.
    edtFret->SetBounds(184, 224, LabelWidth, LabelHeight);
    QPalette aqua = edtFret->palette();
    aqua.setColor(QPalette::Base, Aqua);
    edtFret->setPalette(aqua);

    btnReset = button("Reset", 168, 448);
    btnExit = button("Exit", 728, 448);

    lblSpeed = new TStaticText(this, client);
    lblSpeed->setText("Speed");
    lblSpeed->SetBounds(256, 453, 38, 13);
    spnSpeed = new TSpinEdit(this, client);
    spnSpeed->SetBounds(296, 450, 64, 21);
    // 25 to 200 percent in steps of 5, starting at 100; Playback sets the timer's rate to this
    // value times the tempo over 100 times DefaultTempo, so at DefaultTempo 50 gives half rate.
    spnSpeed->setRange(25, 200);
    spnSpeed->setSingleStep(5);
    spnSpeed->setSuffix(" %");
    spnSpeed->setValue(100);
    btnLoopA = button("A", 368, 448);
    // A and B are narrowed to 28 so they sit side by side at x 368 and 400.
    btnLoopA->resize(28, 25);
    btnLoopB = button("B", 400, 448);
    btnLoopB->resize(28, 25);
    chkLoop = new TCheckBox(this, client);
    chkLoop->setText("Loop");
    chkLoop->SetBounds(436, 452, 56, 17);
    lblTime = new TStaticText(this, client);
    // Ends at x 620, where the tuning button begins.
    lblTime->SetBounds(500, 453, 120, 13);
    // The tuning and capo, right of the time: a click opens their dialog.
    btnTuning = new TButton(this, client);
    // Flat, so it reads as text beside the time, yet takes a click.
    btnTuning->setFlat(true);
    btnTuning->SetBounds(620, 448, 104, 25);

    mnuMain = menuBar();
    mnuFile = mnuMain->addMenu("&File");
    mnuOpen = new TMenuItem(mnuFile, "&Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuSave = new TMenuItem(mnuFile, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuImport = new TMenuItem(mnuFile, "Import Tab...", QKeySequence(Qt::CTRL | Qt::Key_I));
    mnuExport = mnuFile->addMenu("Export");
    mnuExportTabText = new TMenuItem(mnuExport, "Tab Text...");
    mnuExportMidi = new TMenuItem(mnuExport, "MIDI File...");
    mnuExportAudio = new TMenuItem(mnuExport, "Audio (WAV)...");
    mnuEdit = mnuMain->addMenu("&Edit");
    mnuUndo = new TMenuItem(mnuEdit, "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuRedo = new TMenuItem(mnuEdit, "&Redo");
    // Redo answers both Ctrl+Shift+Z and Ctrl+Y.
    mnuRedo->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    mnuView = mnuMain->addMenu("&View");
    mnuZoomIn = new TMenuItem(mnuView, "Zoom &In");
    // Ctrl+= as well as Ctrl++, so zooming in needs no Shift where + shares the = key.
    mnuZoomIn->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus) });
    mnuZoomOut = new TMenuItem(mnuView, "Zoom &Out", QKeySequence(Qt::CTRL | Qt::Key_Minus));
    mnuZoomFit = new TMenuItem(mnuView, "&Fit", QKeySequence(Qt::CTRL | Qt::Key_0));
    mnuPractice = mnuMain->addMenu("&Practice");
    // Practice items are checkable; the shortcut defaults to none.
    const auto practiceItem = [this](const char* caption, const QKeySequence& shortcut = {}) {
        auto* item = new TMenuItem(mnuPractice, caption, shortcut);
        item->setCheckable(true);
        return item;
    };
    // The metronome toggles on a bare M, with no modifier.
    mnuMetronome = practiceItem("&Metronome", QKeySequence(Qt::Key_M));
    mnuCountIn = practiceItem("&Count-in");
    mnuCountEveryPass = practiceItem("Count in before &every pass");
    mnuSong = mnuMain->addMenu("&Song");
    mnuTuning = new TMenuItem(mnuSong, "Tuning and Capo...", QKeySequence(Qt::CTRL | Qt::Key_T));
    // The form owns the Sound menu's unit through SoundMenu; it gets the form and the menu bar.
    SoundMenu = std::make_unique<TSoundFontMenu>(*this, *mnuMain);

    // Playing() reads this flag, so the window starts at rest until Play enables the timer.
    Timer.SetEnabled(false);
    Timer.SetInterval(1);
    ActionList1 = new TComponent(this, TComponent::TKind::Component);
    ImageList = new TImageList(this);
    // The image list's one image is the play triangle.
    ImageList->Images.push_back(DrawPlayTriangle());
    SaveDialog = new TFileDialog(this, QFileDialog::AcceptSave);
    OpenDialog = new TFileDialog(this, QFileDialog::AcceptOpen);
    // Open and Save share extension and filter; only Save asks before overwriting.
    for (TFileDialog* dialog : { SaveDialog, OpenDialog }) {
        dialog->DefaultExt = "slt";
        dialog->Filter = "Strumlet file (*.slt)";
    }
    SaveDialog->OverwritePrompt = true;
    ImportDialog = new TFileDialog(this, QFileDialog::AcceptOpen);
    ImportDialog->DefaultExt = "txt";
    // Import also offers all files, since tab text may come under any extension.
    ImportDialog->Filter = "Tab text (*.txt);;All files (*)";
    // One save dialog per export kind, each with its extension and filter and an overwrite prompt.
    const struct
    {
        TFileDialog** Dialog;
        const char* Ext;
        const char* Filter;
    } exports[] = { { &TabTextDialog, "txt", "Tab text (*.txt)" },
        { &MidiDialog, "mid", "MIDI file (*.mid)" }, { &AudioDialog, "wav", "WAV audio (*.wav)" } };
    for (const auto& e : exports) {
        *e.Dialog = new TFileDialog(this, QFileDialog::AcceptSave);
        (*e.Dialog)->DefaultExt = e.Ext;
        (*e.Dialog)->Filter = e.Filter;
        (*e.Dialog)->OverwritePrompt = true;
    }

    // Tab visits the controls in reading order: the box and what reads it, then the bottom row.
    // The string names, the scroll bar and the fret box take the focus by a click only.
    // The fret box stands before Reset, so Tab from the box goes on there.
    QWidget* const order[] = { edtInput, btnLoad, chkSmart, chkRepeats, chkRhythm, btnPlay, btnStop,
        edtFret, btnReset, spnSpeed, btnLoopA, btnLoopB, chkLoop, btnTuning, btnExit };
    // Links each control to the next: 15 controls, 14 links, from the box down to Exit.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // Last: the chain above is only made between controls that Tab can reach.
    QWidget* const byClick[] = { Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, ScrollBar, edtFret };
    for (QWidget* widget : byClick)
        widget->setFocusPolicy(Qt::ClickFocus);
    // The window opens with Play focused, as it always has: the transport's keys work at once.
    btnPlay->setFocus();

    // 811 by 497 matches the status bar's width and its bottom edge.
    SetClientSize(811, 497);
}
