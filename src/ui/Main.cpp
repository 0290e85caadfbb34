#include "Main.h"

#include "Errors.h"
#include "FileIO.h"
#include "GuitarIcon.h"
#include "IntText.h"
#include "SongFile.h"
#include "SongSource.h"
#include "TabNote.h"
#include "TabReader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <malloc.h>
#include <new>
#include <unordered_map>

namespace {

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

constexpr uint32_t StringBarColor = 16768220;
constexpr uint32_t StringPenColor = 8421440;
constexpr uint32_t LabelColor = 8404992;
const QColor Silver(192, 192, 192);
const QColor Aqua(0, 255, 255);
const QColor LoopStartColor(0, 160, 0);
const QColor LoopEndColor(200, 0, 0);
// A loop marker is a thin mark centred on its position at the board's top edge.
constexpr int LoopMarkWidth = 3;
constexpr int LoopMarkHeight = 9;
// Playback moves 64 positions a second at 100 percent.
constexpr int64_t PositionsPerSecond = 64;
// One notch of a mouse wheel turns 120 eighths of a degree and scrolls the board this far.
constexpr int WheelNotch = 120;
constexpr int WheelNotchPixels = 64;
// Ctrl+Minus and Ctrl+Plus change the speed by this many percent.
constexpr int SpeedKeyStep = 10;

// Where a click places the cursor and the wheel scrolls: the board from its left edge to the
// cursor's last column.
const QRect Board(TfrmMain::BoardLeft, TfrmMain::BoardTop,
    TfrmMain::BoardRight - TfrmMain::BoardLeft + 1, TfrmMain::BoardHeight);

// Tenths of a second as "m:ss.t".
QString TimeText(int64_t tenths)
{
    return QString("%1:%2.%3")
        .arg(tenths / 600)
        .arg(tenths / 10 % 60, 2, 10, QChar('0'))
        .arg(tenths % 10);
}

// A board of at least this many entries leaves enough freed memory to hand back when cleared.
constexpr int LargeBoard = 10000;

// What a command that ran out of memory says it could not do.
Exception NotEnoughMemory(const char* doing)
{
    return Exception(std::string("Not enough memory to ") + doing);
}

// Scroll range for a song that reaches length pixels.
int32_t ScrollMaxFor(int64_t length)
{
    return static_cast<int32_t>(std::clamp<int64_t>(length - TfrmMain::ViewLength, 0, INT_MAX));
}

}

QColor ColorFromValue(uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
        static_cast<int>((value >> 16) & 0xFF));
}

uint16_t TfrmMain::StringBand(int top)
{
    const auto below = std::ranges::upper_bound(StringBandLimits, top);
    return static_cast<uint16_t>(below - StringBandLimits.begin() + 1);
}

TfrmMain::TfrmMain()
{
    CreateControls();
    Application().Dispatch([this] { FormCreate(); });
}

TfrmMain::~TfrmMain()
{
    if (Application().MainForm == this)
        Application().MainForm = nullptr;
    Timer.SetEnabled(false);
    edtFret->OnExit = nullptr;
    edtFret->OnKeyDown = nullptr;
    OnCaptureLost = nullptr;
    edtFret->removeEventFilter(this);
    ScrollBar->OnChange = nullptr;
    ScrollBar->OnMove = nullptr;
    Application().Dispatch([this] { FormDestroy(); });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!CommitFretEdit() || !ConfirmDiscard()) {
        event->ignore();
        return;
    }
    Timer.SetEnabled(false);
    TForm::closeEvent(event);
}

void TfrmMain::CreateControls()
{
    setWindowTitle("Strumlet 1.0");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(DrawGuitarIcon()));
    QFont windowFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPointSize(8);
    setFont(windowFont);
    move(274, 141);

    QWidget* client = Surface();
    auto shape = [this](int left, int top, int width, int height) {
        auto* s = new TShape(this);
        s->SetBounds(left, top, width, height);
        return s;
    };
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
    for (int s = 0; s < 6; ++s) {
        *strings[s] = shape(BoardLeft, StringBarTop(s + 1), BoardWidth, StringBarHeight);
        (*strings[s])->SetBrushColor(ColorFromValue(StringBarColor));
        (*strings[s])->SetPenColor(ColorFromValue(StringPenColor));
    }
    Line = shape(0, BoardTop, 1, BoardHeight);
    Line->SetPenColor(palette().color(QPalette::Highlight));
    Line->SetBrushColor(palette().color(QPalette::Highlight));
    shpLoopA = shape(ParkedLeft, BoardTop + 1, LoopMarkWidth, LoopMarkHeight);
    shpLoopB = shape(ParkedLeft, BoardTop + 1, LoopMarkWidth, LoopMarkHeight);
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
    edtInput->setTabChangesFocus(true);
    edtInput->setPlainText(InitialText);
    btnLoad = button("Load ", 8, 216);
    chkSmart = new TCheckBox(this, client);
    chkSmart->setText("Smart reading");
    chkSmart->SetBounds(96, 220, 120, 17);
    // Free space above the scroll bar, right of the check box.
    lblReadNote = new TStaticText(this, client);
    lblReadNote->SetBounds(224, 217, BoardLeft + BoardWidth - 224, 13);
    btnStop = button("Pause", 88, 448);

    StatusBar1 = new TStatusBar(this, client);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->SetBounds(0, 478, 811, 19);

    auto panel = [this, client](int left) {
        auto* p = new TPanel(this, client);
        p->SetBounds(left, BoardTop, 11, BoardHeight);
        p->setAutoFillBackground(true);
        return p;
    };
    Panel1 = panel(-3);
    const char* names[] = { "E", "B", "G", "D", "A", "E" };
    const int nameTops[] = { 30, 55, 78, 102, 126, 151 };
    const int nameWidths[] = { 5, 7, 7, 8, 7, 6 };
    TEdit** nameEdits[] = { &Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6 };
    for (int s = 0; s < 6; ++s) {
        auto* edit = new TEdit(this, Panel1);
        edit->setFrame(false);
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
    ScrollBar->setRange(0, 100);
    ScrollBar->setSingleStep(1);
    ScrollBar->setPageStep(1);

    edtFret = new TEdit(this, client);
    edtFret->setFrame(false);
    edtFret->setTextMargins(-2, -2, -2, -2);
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
    spnSpeed->setRange(25, 200);
    spnSpeed->setSingleStep(5);
    spnSpeed->setSuffix(" %");
    spnSpeed->setValue(100);
    btnLoopA = button("A", 368, 448);
    btnLoopA->resize(28, 25);
    btnLoopB = button("B", 400, 448);
    btnLoopB->resize(28, 25);
    chkLoop = new TCheckBox(this, client);
    chkLoop->setText("Loop");
    chkLoop->SetBounds(436, 452, 56, 17);
    lblTime = new TStaticText(this, client);
    lblTime->SetBounds(500, 453, 728 - 500, 13);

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
    mnuRedo->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    UndoStack = new QUndoStack(this);
    auto follow = [](QAction* action, const QString& verb) {
        action->setEnabled(false);
        return [action, verb](const QString& step) {
            action->setText(step.isEmpty() ? verb : verb + ' ' + step);
        };
    };
    QObject::connect(UndoStack, &QUndoStack::canUndoChanged, mnuUndo, &QAction::setEnabled);
    QObject::connect(UndoStack, &QUndoStack::canRedoChanged, mnuRedo, &QAction::setEnabled);
    QObject::connect(UndoStack, &QUndoStack::undoTextChanged, mnuUndo, follow(mnuUndo, "&Undo"));
    QObject::connect(UndoStack, &QUndoStack::redoTextChanged, mnuRedo, follow(mnuRedo, "&Redo"));

    Timer.SetEnabled(false);
    Timer.SetInterval(1);
    ActionList1 = new TComponent(this, TComponent::TKind::Component);
    ImageList = new TImageList(this);
    ImageList->Images.push_back(DrawPlayTriangle());
    SaveDialog = new TFileDialog(this, QFileDialog::AcceptSave);
    OpenDialog = new TFileDialog(this, QFileDialog::AcceptOpen);
    for (TFileDialog* dialog : { SaveDialog, OpenDialog }) {
        dialog->DefaultExt = "slt";
        dialog->Filter = "Strumlet file (*.slt)";
    }
    SaveDialog->OverwritePrompt = true;
    ImportDialog = new TFileDialog(this, QFileDialog::AcceptOpen);
    ImportDialog->DefaultExt = "txt";
    ImportDialog->Filter = "Tab text (*.txt);;All files (*)";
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
    setAcceptDrops(true);
    edtInput->viewport()->installEventFilter(this);

    setTabOrder(btnPlay, edtInput);
    setTabOrder(edtInput, btnLoad);
    setTabOrder(btnLoad, chkSmart);
    setTabOrder(chkSmart, btnStop);
    setTabOrder(btnStop, Edit1);
    for (int s = 0; s < 5; ++s)
        setTabOrder(*nameEdits[s], *nameEdits[s + 1]);
    setTabOrder(Edit6, ScrollBar);
    setTabOrder(ScrollBar, edtFret);
    setTabOrder(edtFret, btnReset);
    setTabOrder(btnReset, spnSpeed);
    setTabOrder(spnSpeed, btnLoopA);
    setTabOrder(btnLoopA, btnLoopB);
    setTabOrder(btnLoopB, chkLoop);
    setTabOrder(chkLoop, btnExit);

    SetClientSize(811, 497);

    btnPlay->OnClick = [this] { btnPlayClick(); };
    btnLoad->OnClick = [this] { btnLoadClick(); };
    btnStop->OnClick = [this] { btnStopClick(); };
    // ClearBoard rewinds through btnResetClick; only the command commits the fret box first.
    const auto reset = [this] {
        if (CommitFretEdit())
            btnResetClick();
    };
    btnReset->OnClick = reset;
    btnExit->OnClick = [this] { btnExitClick(); };
    mnuOpen->OnClick = [this] { mnuOpenClick(); };
    mnuSave->OnClick = [this] { mnuSaveClick(); };
    mnuImport->OnClick = [this] { mnuImportClick(); };
    mnuExportTabText->OnClick = [this] { mnuExportTabTextClick(); };
    mnuExportMidi->OnClick = [this] { mnuExportMidiClick(); };
    mnuExportAudio->OnClick = [this] { mnuExportAudioClick(); };
    mnuUndo->OnClick = [this] { mnuUndoClick(); };
    mnuRedo->OnClick = [this] { mnuRedoClick(); };
    btnLoopA->OnClick = [this] { btnLoopAClick(); };
    btnLoopB->OnClick = [this] { btnLoopBClick(); };
    spnSpeed->OnChange = [this] { spnSpeedChange(); };
    // The transport's keys work wherever the focus is, but for a text box, which keeps its keys.
    auto key = [this](QKeySequence keys, std::function<void()> handler) {
        (new TShortcut(this, keys))->OnActivate = std::move(handler);
    };
    key(Qt::Key_Space, [this] { Timer.Enabled() ? btnStopClick() : btnPlayClick(); });
    key(Qt::Key_Home, reset);
    for (auto keys : { Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal })
        key(keys, [this] { spnSpeed->setValue(spnSpeed->value() + SpeedKeyStep); });
    key(Qt::CTRL | Qt::Key_Minus, [this] { spnSpeed->setValue(spnSpeed->value() - SpeedKeyStep); });
    OnSurfaceMouseDown = [this](TMouseButton b, QPoint p) { BoardMouseDown(b, p); };
    OnSurfaceWheel = [this](QPoint p, QPoint delta) { BoardMouseWheel(p, delta); };
    OnCaptureLost = [this](TGraphicControl* control) { DragLost(control); };
    // The loop marks scroll with the board however the bar moves.
    ScrollBar->OnMove = [this] { PlaceLoopMarks(); };
    Timer.OnTimer = [this] { TimerTimer(); };
    AttachScrollHandler(true);
    edtFret->OnExit = [this] { edtFretExit(); };
    edtFret->OnKeyDown = [this](int pressed) { return edtFretKeyDown(pressed); };
    edtFret->installEventFilter(this);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtInput->viewport() && edtInputDragEvent(event))
        return true;
    if (watched == edtFret && event->type() == QEvent::ShortcutOverride) {
        // Undo and Redo are the song's, not the box's own history of typing: left unaccepted,
        // the keys reach the Edit menu, which commits the box first.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        if (mnuUndo->shortcuts().contains(pressed) || mnuRedo->shortcuts().contains(pressed))
            return true;
    }
    return TForm::eventFilter(watched, event);
}

void TfrmMain::FormCreate()
{
    Guitar = std::make_unique<TGuitar>();
    TotalLength = 0;
    ShowTime();
    try {
        Guitar->SetDeviceID(MidiMapper);
        Guitar->Open(); // reports only through its result; a silent guitar shows itself on Play
    } catch (...) {
        // The window still comes up ready for work; the device's error box follows.
        Dragging = false;
        ParkFretBox();
        throw;
    }
    Dragging = false;
    ParkFretBox();
}

void TfrmMain::FormDestroy()
{
    Guitar->Close();
}

void TfrmMain::btnExitClick()
{
    // closeEvent commits the fret box and asks about unsaved changes, as for the close box.
    if (close())
        QCoreApplication::exit(0);
}

void TfrmMain::ParkFretBox()
{
    edtFret->move(ParkedLeft, edtFret->y());
}

void TfrmMain::AttachScrollHandler(bool attach)
{
    ScrollBar->OnChange = attach ? std::function<void()>([this] { ScrollBarChange(); }) : nullptr;
    // While playback runs or is paused the user cannot scroll: playback alone moves the bar.
    ScrollBar->setEnabled(attach);
}

void TfrmMain::ShowFrets()
{
    TUpdateBatch batch(this);
    // A song repeats a few fret numbers many times: the labels share their caption texts.
    std::unordered_map<uint16_t, QString> captions;
    for (const TFretEntry& entry : FretEntries(Guitar->FStrings)) {
        auto caption = captions.find(entry.Fret);
        if (caption == captions.end())
            caption
                = captions.emplace(entry.Fret, QString::fromStdString(IntToStr(entry.Fret))).first;
        auto* label = new TLabel(this,
            QRect(
                entry.Position - LastScrollPos, LabelTop(entry.StringNo), LabelWidth, LabelHeight),
            caption->second, ColorFromValue(LabelColor), Aqua, TAlignment::taCenter);
        label->OnMouseDown
            = [this](TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers shift,
                  int x, int y) { MouseDown(sender, button, shift, x, y); };
        label->OnMouseUp
            = [this](TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers shift,
                  int x, int y) { MouseUp(sender, button, shift, x, y); };
        label->OnMouseMove = [this](TGraphicControl* sender, Qt::KeyboardModifiers shift, int x,
                                 int y) { MouseMove(sender, shift, x, y); };
    }
}

void TfrmMain::ClearBoard()
{
    TUpdateBatch batch(this);
    btnResetClick();
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        TComponent* component = Component(i);
        if (component->Kind() == TComponent::TKind::Label)
            DestroyComponent(component);
    }
    // The fret box can no longer be open over a label of this board.
    EditLabelIndex = 0;
    ParkFretBox();
    const bool large = Guitar->FretCount(1) + Guitar->FretCount(2) + Guitar->FretCount(3)
            + Guitar->FretCount(4) + Guitar->FretCount(5) + Guitar->FretCount(6)
        >= LargeBoard;
    Guitar->ClearFrets();
    ScrollBar->SetMax(0);
    TotalLength = 0;
    ShowTime();
    // The allocator keeps freed memory for the process unless asked to hand it back.
    if (large)
        malloc_trim(0);
}

void TfrmMain::ScrollBarChange()
{
    ShiftLabels(LastScrollPos - ScrollBar->Position());
    LastScrollPos = ScrollBar->Position();
    // The cursor keeps its place over the board, so the next note is the one under it.
    Guitar->FPosition = Line->Left() + ScrollBar->Position();
    ShowTime();
}

void TfrmMain::btnResetClick()
{
    if (Timer.Enabled()) {
        // The running playback has scrolled the labels since LastScrollPos was taken.
        LastScrollPos = ScrollBar->Position();
    }
    Timer.SetEnabled(false);
    AttachScrollHandler(true);
    Guitar->FPosition = 0;
    Line->SetLeft(0);
    ScrollBar->SetPosition(0);
    LastScrollPos = 0;
    ShowTime();
}

void TfrmMain::btnPlayClick()
{
    if (!CommitFretEdit())
        return;
    if (Line->Left() >= BoardRight)
        btnResetClick(); // the last playback ran to the end: start again from the beginning
    Timer.SetEnabled(true);
    AttachScrollHandler(false);
}

void TfrmMain::btnStopClick()
{
    Timer.SetEnabled(false);
    LastScrollPos = ScrollBar->Position();
}

void TfrmMain::TimerTimer()
{
    const int x = Line->Left();
    if (x < CursorScrollX || ScrollBar->Position() == ScrollBar->Max()) {
        Line->SetLeft(x + 1);
    } else {
        ShiftLabels(-1);
        ScrollBar->SetPosition(ScrollBar->Position() + 1);
    }
    ++Guitar->FPosition;
    try {
        Guitar->PlayPosition();
    } catch (const EMidiOutputError&) {
        // One box, not one per tick: playback waits on Pause while the user reads it.
        btnStopClick();
        ShowTime();
        throw;
    }
    if (const std::optional<int32_t> target = LoopTarget()) {
        MoveCursorTo(*target);
    } else if (Line->Left() == BoardRight) {
        Timer.SetEnabled(false);
        LastScrollPos = ScrollBar->Position();
        AttachScrollHandler(true);
    }
    ShowTime();
}

std::optional<int32_t> TfrmMain::LoopTarget() const
{
    if (!chkLoop->isChecked())
        return std::nullopt;
    const bool markedLoop = LoopStart && LoopEnd && *LoopStart < *LoopEnd;
    if (markedLoop && Guitar->FPosition == *LoopEnd)
        return LoopStart;
    if (Line->Left() == BoardRight)
        return markedLoop ? *LoopStart : 0;
    return std::nullopt;
}

void TfrmMain::MoveCursorTo(int32_t position)
{
    const int scroll = std::clamp(position - CursorScrollX, 0, ScrollBar->Max());
    // Playing, the bar's change handler is detached: the labels move here, once.
    if (!ScrollBar->OnChange)
        ShiftLabels(ScrollBar->Position() - scroll);
    Line->SetLeft(position - scroll);
    ScrollBar->SetPosition(scroll);
    Guitar->FPosition = position;
}

void TfrmMain::ClearLoop()
{
    LoopStart.reset();
    LoopEnd.reset();
    PlaceLoopMarks();
}

void TfrmMain::SetLoopMark(std::optional<int32_t>& mark)
{
    mark = Guitar->FPosition;
    if (LoopStart && LoopEnd && *LoopEnd < *LoopStart)
        std::swap(LoopStart, LoopEnd);
    PlaceLoopMarks();
}

void TfrmMain::btnLoopAClick()
{
    SetLoopMark(LoopStart);
}

void TfrmMain::btnLoopBClick()
{
    SetLoopMark(LoopEnd);
}

void TfrmMain::PlaceLoopMarks()
{
    const auto place = [this](TShape* mark, const std::optional<int32_t>& position) {
        mark->SetLeft(
            position ? *position - ScrollBar->Position() - LoopMarkWidth / 2 : ParkedLeft);
    };
    place(shpLoopA, LoopStart);
    place(shpLoopB, LoopEnd);
}

void TfrmMain::spnSpeedChange()
{
    Timer.SetSpeed(spnSpeed->value());
    ShowTime();
}

void TfrmMain::ShowTime()
{
    // Tenths of a second at 64 x speed / 100 positions a second; a playback from the start
    // runs to BoardRight plus the scroll range.
    const auto tenths = [this](int64_t position) {
        return position * 1000 / (PositionsPerSecond * spnSpeed->value());
    };
    const std::pair shown { tenths(Guitar->FPosition), tenths(BoardRight + ScrollBar->Max()) };
    if (shown == ShownTime)
        return; // the text changes ten times a second, not on every tick
    ShownTime = shown;
    lblTime->setText(TimeText(shown.first) + " / " + TimeText(shown.second));
}

void TfrmMain::BoardMouseDown(TMouseButton button, QPoint point)
{
    if (button != TMouseButton::mbLeft || !Board.contains(point) || Timer.Enabled())
        return;
    Line->SetLeft(point.x());
    Guitar->FPosition = point.x() + ScrollBar->Position();
    ShowTime();
}

void TfrmMain::BoardMouseWheel(QPoint point, QPoint angleDelta)
{
    if (!Board.contains(point) || !ScrollBar->isEnabled())
        return;
    // Turning the wheel towards the user scrolls on through the song; part notches add up.
    WheelRest -= angleDelta.y() != 0 ? angleDelta.y() : angleDelta.x();
    const int notches = WheelRest / WheelNotch;
    WheelRest -= notches * WheelNotch;
    ScrollBar->SetPosition(ScrollBar->Position() + notches * WheelNotchPixels);
}

void TfrmMain::MouseDown(
    TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers, int, int)
{
    if (button == TMouseButton::mbLeft)
        Dragging = true;
    DownString = StringBand(sender->Top());
    const int32_t position = sender->Left() + ScrollBar->Position();
    DownIndex = Guitar->FindFret(DownString, position);
    DownPosition = position;
    DownTop = sender->Top();
}

void TfrmMain::MouseMove(TGraphicControl* sender, Qt::KeyboardModifiers, int x, int y)
{
    if (!Dragging)
        return;
    sender->SetBounds(sender->Left() + x - GripPoint.x(), sender->Top() + y - GripPoint.y(),
        sender->Width(), sender->Height());
}

void TfrmMain::PutBack(TLabel* label) const
{
    label->SetBounds(
        DownPosition - ScrollBar->Position(), DownTop, label->Width(), label->Height());
}

void TfrmMain::DragLost(TGraphicControl* control)
{
    // The release never came: the label goes back as a refused drop does; the song is untouched.
    if (!Dragging)
        return;
    Dragging = false;
    if (control->Kind() == TComponent::TKind::Label)
        PutBack(static_cast<TLabel*>(control));
}

void TfrmMain::MouseUp(
    TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers, int, int)
{
    auto* label = static_cast<TLabel*>(sender);
    if (button == TMouseButton::mbRight) {
        // A number typed for the label the box stood over is kept, as leaving the box keeps it.
        if (!CommitFretEdit())
            return;
        edtFret->move(label->Left(), label->Top());
        edtFret->setText(label->Caption());
        edtFret->setFocus();
        edtFret->selectAll();
        EditLabelIndex = label->ComponentIndex();
    } else {
        Dragging = false;
    }
    UpString = StringBand(label->Top());
    int32_t oldPosition;
    std::string fretText;
    Guitar->GetFret(DownString, DownIndex, oldPosition, fretText);
    const int64_t newPosition = int64_t { label->Left() } + ScrollBar->Position();
    if (newPosition < 0) {
        // A song file cannot hold a position left of the board's start.
        PutBack(label);
        return;
    }
    const auto fret = static_cast<uint16_t>(StrToInt(fretText));
    Guitar->DeleteFret(DownString, DownIndex);
    try {
        Guitar->AddFret(static_cast<int32_t>(newPosition), UpString, fret, false);
    } catch (const EListError&) {
        Guitar->AddFret(oldPosition, DownString, fret, false);
        PutBack(label);
        throw;
    }
    if (UpString != DownString || newPosition != oldPosition)
        UndoStack->push(new TMoveFretCommand(*this, { DownString, oldPosition, DownTop },
            { UpString, static_cast<int32_t>(newPosition), label->Top() }));
}

TLabel* TfrmMain::EditLabel() const
{
    if (EditLabelIndex <= 0 || EditLabelIndex >= ComponentCount())
        return nullptr;
    TComponent* component = Component(EditLabelIndex);
    return component->Kind() == TComponent::TKind::Label ? static_cast<TLabel*>(component)
                                                         : nullptr;
}

void TfrmMain::edtFretExit()
{
    TLabel* label = EditLabel();
    if (label) {
        const uint16_t stringNo = StringBand(label->Top());
        const int32_t position = label->Left() + ScrollBar->Position();
        const int index = Guitar->FindFret(stringNo, position);
        if (index >= 0) {
            const QString before = label->Caption();
            Guitar->SetFret(stringNo, index, edtFret->text().toStdString());
            label->SetCaption(edtFret->text());
            if (label->Caption() != before)
                UndoStack->push(
                    new TEditFretCommand(*this, stringNo, position, before, label->Caption()));
        }
    }
    EditLabelIndex = 0;
    ParkFretBox();
}

void TfrmMain::LayOutSong(int32_t scrollMax)
{
    ShowFrets();
    ScrollBar->SetMax(scrollMax);
    LastScrollPos = 0;
    ShowTime();
}

void TfrmMain::btnLoadClick()
{
    if (!CommitFretEdit() || !ConfirmDiscard())
        return;
    LoadBox();
}

void TfrmMain::LoadBox()
{
    TBoardSong previous = TakeSong();
    try {
        lblReadNote->clear();
        const std::string text = edtInput->Text();
        int64_t frets = 0;
        const auto addFret = [this, &frets](int64_t column, uint16_t stringNo, uint16_t fret) {
            AddFretAtColumn(*Guitar, column, stringNo, fret);
            ++frets;
        };
        int64_t totalLength = 0;
        std::string note;
        if (chkSmart->isChecked()) {
            const TSmartReading reading = ReadSmartTablature(text, addFret);
            totalLength = reading.TotalLength;
            note = SmartReadingNote(reading);
        } else {
            totalLength = ReadTablature(text, addFret);
            note = PlainReadingNote(frets, LookAtTablature(text));
        }
        lblReadNote->setText(QString::fromStdString(note));
        TotalLength = static_cast<int32_t>(std::min<int64_t>(totalLength, INT32_MAX));
        LayOutSong(ScrollMaxFor(totalLength * 8));
    } catch (const std::bad_alloc&) {
        RestoreSong(std::move(previous));
        throw NotEnoughMemory("load the tablature");
    } catch (...) {
        // The board is cleared even so: undo brings back the song it held.
        SongReplaced("Load", std::move(previous));
        throw;
    }
    SongReplaced("Load", std::move(previous));
}

void TfrmMain::mnuSaveClick()
{
    if (CommitFretEdit())
        SaveSong();
}

bool TfrmMain::SaveSong()
{
    if (!SaveDialog->Execute())
        return false;
    std::string bytes;
    try {
        bytes = WriteSong(Guitar->FStrings);
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory("save the song");
    }
    WriteFileAtomically(QFile::encodeName(SaveDialog->FileName).toStdString(), bytes);
    UndoStack->setClean();
    return true;
}

void TfrmMain::mnuOpenClick()
{
    if (ChooseFileToReplaceSong(OpenDialog))
        OpenSongFile(OpenDialog->FileName);
}

void TfrmMain::OpenSongFile(const QString& fileName)
{
    // The whole file is read and checked before anything changes: a bad file or a mistyped
    // name leaves the song on the board as it was.
    TSong song;
    try {
        song = ReadSong(ReadFileBytes(QFile::encodeName(fileName).toStdString(), MaxSongFileSize,
            "The file is too large to be a song file"));
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory("open the song file");
    }
    const int32_t scrollMax = ScrollMaxFor(song.TotalLength);
    TBoardSong previous = TakeSong();
    try {
        PutSong({ std::move(song), scrollMax });
    } catch (const std::bad_alloc&) {
        RestoreSong(std::move(previous));
        throw NotEnoughMemory("open the song file");
    }
    SongReplaced("Open", std::move(previous));
}

void TfrmMain::SongReplaced(const QString& step, TBoardSong previous)
{
    UndoStack->push(new TReplaceSongCommand(*this, step, std::move(previous)));
    UndoStack->setClean();
}

void TfrmMain::RestoreSong(TBoardSong previous)
{
    // The new song's labels and entries go first: they hold the memory the old song needs.
    ClearBoard();
    PutSong(std::move(previous));
}

TBoardSong TfrmMain::TakeSong()
{
    TBoardSong song { { std::move(Guitar->FStrings), TotalLength }, ScrollBar->Max() };
    ClearBoard();
    ClearLoop();
    return song;
}

void TfrmMain::PutSong(TBoardSong song)
{
    Guitar->FStrings = std::move(song.Song.Strings);
    TotalLength = song.Song.TotalLength;
    LayOutSong(song.ScrollMax);
}

TLabel* TfrmMain::FretLabel(uint16_t stringNo, int32_t position) const
{
    const int64_t scroll = ScrollBar->Position();
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        TComponent* component = Component(i);
        if (component->Kind() != TComponent::TKind::Label)
            continue;
        auto* label = static_cast<TLabel*>(component);
        if (label->Left() + scroll == position && StringBand(label->Top()) == stringNo)
            return label;
    }
    return nullptr;
}

bool TfrmMain::CommitFretEdit()
{
    if (!EditLabel())
        return true;
    bool committed = false;
    Application().Dispatch([&] {
        edtFretExit();
        committed = true;
    });
    if (committed && edtFret->hasFocus())
        edtFret->clearFocus(); // what is typed next must not land in the parked box
    return committed;
}

bool TfrmMain::ChooseFileToReplaceSong(TFileDialog* dialog)
{
    return CommitFretEdit() && ConfirmDiscard() && dialog->Execute();
}

bool TfrmMain::ConfirmDiscard()
{
    if (UndoStack->isClean())
        return true;
    QMessageBox box(QMessageBox::Warning, Application().Title,
        "The song has changes that are not saved. Save them first?",
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save: {
        bool saved = false;
        Application().Dispatch([&] { saved = SaveSong(); });
        return saved;
    }
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool TfrmMain::edtFretKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        CommitFretEdit();
        return true;
    }
    if (key == Qt::Key_Escape) {
        EditLabelIndex = 0;
        ParkFretBox();
        edtFret->clearFocus();
        return true;
    }
    return false;
}

void TfrmMain::mnuUndoClick()
{
    if (CommitFretEdit())
        UndoStack->undo();
}

void TfrmMain::mnuRedoClick()
{
    if (CommitFretEdit())
        UndoStack->redo();
}

void TfrmMain::ImportTabFile(const QString& fileName)
{
    const std::string bytes = ReadFileBytes(QFile::encodeName(fileName).toStdString());
    edtInput->setPlainText(QString::fromStdString(bytes));
    LoadBox();
}

void TfrmMain::OpenFile(const QString& fileName)
{
    if (!CommitFretEdit() || !ConfirmDiscard())
        return;
    if (IsSongFileName(QFile::encodeName(fileName).toStdString()))
        OpenSongFile(fileName);
    else
        ImportTabFile(fileName);
}

void TfrmMain::mnuImportClick()
{
    if (ChooseFileToReplaceSong(ImportDialog))
        ImportTabFile(ImportDialog->FileName);
}

void TfrmMain::ExportTo(TFileDialog* dialog, TExportKind kind)
{
    if (!CommitFretEdit() || !dialog->Execute())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ExportSong(*Guitar, QFile::encodeName(dialog->FileName).toStdString(), kind, 100);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TfrmMain::mnuExportTabTextClick()
{
    ExportTo(TabTextDialog, TExportKind::TabText);
}

void TfrmMain::mnuExportMidiClick()
{
    ExportTo(MidiDialog, TExportKind::Midi);
}

void TfrmMain::mnuExportAudioClick()
{
    ExportTo(AudioDialog, TExportKind::Wave);
}

namespace {

// The first local file a drag carries, or empty.
QString DraggedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DraggedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    const QString file = DraggedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    Application().Dispatch([this, &file] { OpenFile(file); });
}

bool TfrmMain::edtInputDragEvent(QEvent* event)
{
    // The box takes dropped text as a paste; a dropped file is opened, not pasted as its name.
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* drag = static_cast<QDropEvent*>(event);
    if (DraggedFile(drag->mimeData()).isEmpty())
        return false;
    if (type == QEvent::Drop)
        dropEvent(drag);
    else
        drag->acceptProposedAction();
    return true;
}
