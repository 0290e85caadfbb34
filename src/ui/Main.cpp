/*
 * Builds the main window: it creates its controls, then the song document, board view, playback,
 * fret editor, tuning controls, drop handling and skipped-line display, each taking references to
 * what was built before it. BindControls then wires menus, buttons, keys, mouse and wheel events
 * to these helpers, and most handlers here only forward to one of them. Before a command changes,
 * replaces, saves or exports the song, it calls FretEditor->CommitFretEdit and does nothing when
 * that fails. Replacing the song also passes ConfirmDiscard, which may save through SaveSong. Zoom
 * commands step through the ZoomSteps table or use the board's fitting zoom.
 */
#include "Main.h"

#include "BoardGeometry.h"
#include "BoardView.h"
#include "FileDrops.h"
#include "FretEditor.h"
#include "Playback.h"
#include "SkippedLines.h"
#include "SongDocument.h"
#include "SongSource.h"
#include "SoundFontMenu.h"
#include "TuningControls.h"
#include "UndoSteps.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>

#include <algorithm>
#include <array>

namespace {

// The zooms Zoom In and Zoom Out step through, in percent.
constexpr std::array ZoomSteps { 50, 67, 75, 100, 125, 150, 200, 300, 400, 600, 800 };
// One notch of a mouse wheel turns this many eighths of a degree.
constexpr int WheelNotch = 120;

}

// Both public constructors delegate to the pointer one; the default one passes no clock.
TfrmMain::TfrmMain()
    : TfrmMain(nullptr)
{ }

TfrmMain::TfrmMain(TTimerClock& clock)
    : TfrmMain(&clock)
{ }

TfrmMain::TfrmMain(TTimerClock* clock)
    : Timer(clock)
    , Guitar(std::make_unique<TGuitar>())
    , Dragging(BoardState.Dragging)
    , DownString(BoardState.DownString)
    , UpString(BoardState.UpString)
    , DownIndex(BoardState.DownIndex)
    , LastScrollPos(BoardState.LastScrollPos)
    , EditLabelIndex(BoardState.EditLabelIndex)
{
    // The controls come first: every helper below is given controls such as ScrollBar, Line or the
    // edit boxes.
    CreateControls();
    Document = std::make_unique<TSongDocument>(this);
    const TSong& song = Document->Song();
    Board = std::make_unique<TBoardView>(*this, *ScrollBar, song, BoardState);
    // The stored layout's range is the empty board's.
    Board->SetScrollMax(ScrollBar->Max());
    Document->ShowIn(*Board);
    Guitar->FSong = &song;
    // The last argument lets playback ask for the board to follow a scroll-bar change, through
    // ScrollBarChange.
    Playback = std::make_unique<TPlayback>(*this,
        TPlaybackControls { &Timer, Line, ScrollBar, spnSpeed, chkLoop, lblTime, shpLoopA, shpLoopB,
            mnuMetronome, mnuCountIn, mnuCountEveryPass },
        *Guitar, song, BoardState, [this] { ScrollBarChange(); });
    FretEditor = std::make_unique<TFretEditor>(*this, *edtFret, *Board, *Document, BoardState);
    TuningControls = std::make_unique<TTuningControls>(
        *this, std::array { Edit1, Edit2, Edit3, Edit4, Edit5, Edit6 }, *btnTuning, *Document);
    // Files dropped on the input box go through OpenFile, so they meet the same unsaved-changes
    // check as the Open and Import menus.
    Drops = new TFileDrops(
        *this, *edtInput->viewport(), [this](const QString& file) { OpenFile(file); });
    Skipped = new TSkippedLines(*edtInput, *lblReadNote);
    // Handlers are bound only now, since each of them calls a helper made above.
    BindControls();
    // Run through Dispatch, an exception from opening the guitar is shown in the error box and the
    // window still gets built.
    Application().Dispatch([this] { FormCreate(); });
}

TfrmMain::~TfrmMain()
{
    if (Application().MainForm == this)
        Application().MainForm = nullptr;
    // The timer is stopped first so no tick reaches Playback while the window is being torn down.
    Timer.SetEnabled(false);
    // The handlers that reach the fret editor, tuning controls and playback are detached, so
    // focus-out or scroll events raised during teardown call none of them.
    for (TEdit* edit : { edtFret, Edit1, Edit2, Edit3, Edit4, Edit5, Edit6 }) {
        edit->OnExit = nullptr;
        edit->OnKeyDown = nullptr;
    }
    OnCaptureLost = nullptr;
    edtFret->removeEventFilter(this);
    ScrollBar->OnChange = nullptr;
    ScrollBar->OnMove = nullptr;
    // Closing the guitar goes through Dispatch, so an exception from it is shown rather than
    // leaving the destructor.
    Application().Dispatch([this] { FormDestroy(); });
}

void TfrmMain::BindControls()
{
    TUndoSteps* steps = Document->UndoSteps();
    // Each step's text is added to the verb, e.g. "&Undo" and "Delete note" give "&Undo Delete
    // note"; an empty text disables the item and leaves the bare verb.
    steps->OnChange = [this, steps] {
        const auto show = [](QAction* action, const QString& verb, const QString& step) {
            action->setEnabled(!step.isEmpty());
            action->setText(step.isEmpty() ? verb : verb + ' ' + step);
        };
        show(mnuUndo, "&Undo", steps->UndoText());
        show(mnuRedo, "&Redo", steps->RedoText());
    };
    // Called once now so the menu items start out matching the empty history.
    steps->OnChange();

    Board->OnLabelMouseDown
        = [this](TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers shift, int x,
              int y) { MouseDown(sender, button, shift, x, y); };
    Board->OnLabelMouseUp
        = [this](TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers shift, int x,
              int y) { MouseUp(sender, button, shift, x, y); };
    Board->OnLabelMouseMove = [this](TGraphicControl* sender, Qt::KeyboardModifiers shift, int x,
                                  int y) { MouseMove(sender, shift, x, y); };
    // ClearBoard rewinds through btnResetClick, and the fret box can no longer be open over a
    // label of the cleared board.
    Board->OnClearing = [this] {
        btnResetClick();
        FretEditor->Forget();
    };
    // The bar lines lie over the string bars, and the cursor and the loop's marks over them.
    FirstOverOwnPainting = Line;
    Board->OnSongCleared = [this] { Playback->ClearLoop(); };
    Board->OnScrolled = [this] { Playback->FollowScroll(); };
    Board->OnLengthChanged = [this] { Playback->ShowTime(); };

    Document->OnTuningChanged = [this] { TuningControls->Show(); };
    const std::array names { Edit1, Edit2, Edit3, Edit4, Edit5, Edit6 };
    // s is the string number, 1 to 6, passed on to the tuning controls; names[s - 1] is its name
    // box.
    for (uint16_t s = 1; s <= names.size(); ++s) {
        names[s - 1u]->OnExit = [this, s] { TuningControls->NameExit(s); };
        names[s - 1u]->OnKeyDown
            = [this, s](int pressed) { return TuningControls->NameKeyDown(s, pressed); };
    }
    mnuTuning->OnClick = [this] { mnuTuningClick(); };
    btnTuning->OnClick = [this] { mnuTuningClick(); };

    btnPlay->OnClick = [this] { btnPlayClick(); };
    btnLoad->OnClick = [this] { btnLoadClick(); };
    btnStop->OnClick = [this] { btnStopClick(); };
    // ClearBoard rewinds through btnResetClick; only the command commits the fret box first.
    const auto reset = [this] {
        if (FretEditor->CommitFretEdit())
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
    // Space toggles between play and pause according to whether playback is running.
    key(Qt::Key_Space, [this] { Playback->Playing() ? btnStopClick() : btnPlayClick(); });
    // Home shares the Reset button's handler, so it too commits the fret box before rewinding.
    key(Qt::Key_Home, reset);
    mnuZoomIn->OnClick = [this] { mnuZoomInClick(); };
    mnuZoomOut->OnClick = [this] { mnuZoomOutClick(); };
    mnuZoomFit->OnClick = [this] { mnuZoomFitClick(); };
    OnSurfaceMouseDown = [this](TMouseButton b, Qt::KeyboardModifiers shift, QPoint p) {
        Playback->BoardMouseDown(b, shift, p);
    };
    OnSurfaceMouseMove = [this](QPoint p) { Playback->BoardMouseMove(p); };
    OnSurfaceMouseUp = [this](TMouseButton b, QPoint p) { Playback->BoardMouseUp(b, p); };
    OnSurfaceDblClick = [this](TMouseButton b, QPoint p) { Playback->BoardDoubleClick(b, p); };
    OnSurfaceWheel = [this](QPoint p, QPoint delta, Qt::KeyboardModifiers modifiers) {
        // Without Ctrl the wheel belongs to playback; with Ctrl it zooms, but only over the board
        // area.
        if (!(modifiers & Qt::ControlModifier)) {
            Playback->BoardMouseWheel(p, delta);
            return;
        }
        if (!BoardArea.contains(p))
            return;
        // Turning the wheel away from the user zooms in, a step a notch; the cursor keeps its
        // place, as for the menu's steps.
        WheelZoomRest += delta.y() != 0 ? delta.y() : delta.x();
        const int notches = WheelZoomRest / WheelNotch;
        WheelZoomRest -= notches * WheelNotch;
        int zoom = Zoom();
        for (int i = 0; i < notches; ++i)
            zoom = *std::ranges::upper_bound(ZoomSteps.begin(), ZoomSteps.end() - 1, zoom);
        for (int i = 0; i > notches; --i)
            zoom = *std::prev(
                std::ranges::lower_bound(ZoomSteps.begin() + 1, ZoomSteps.end(), zoom));
        // The guitar's position and the cursor line's x are the anchor, so the cursor keeps its
        // place on the screen.
        ZoomBoard(zoom, Guitar->FPosition, Line->Left());
    };
    // A control means a label drag lost its capture, which the fret editor handles; nullptr means
    // a drag on the bare surface, which belongs to playback.
    OnCaptureLost = [this](TGraphicControl* control) {
        if (control)
            FretEditor->DragLost(control);
        else
            Playback->BoardDragLost();
    };
    ScrollBar->OnMove = [this] { Playback->PlaceLoopMarks(); };
    Timer.OnTimer = [this] { TimerTimer(); };
    ScrollBar->OnChange = [this] { ScrollBarChange(); };
    edtFret->OnExit = [this] { edtFretExit(); };
    edtFret->OnKeyDown = [this](int pressed) { return FretEditor->FretBoxKeyDown(pressed); };
    // The filter is handled in eventFilter below.
    edtFret->installEventFilter(this);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtFret && event->type() == QEvent::ShortcutOverride) {
        // Undo and Redo are the song's, not the box's own history of typing: left unaccepted,
        // the keys reach the Edit menu, which commits the box first.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        if (mnuUndo->shortcuts().contains(pressed) || mnuRedo->shortcuts().contains(pressed))
            return true;
    }
    // Every other event goes through the form's normal filtering.
    return TForm::eventFilter(watched, event);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open when the fret box cannot be committed or the user
    // cancels the discard question.
    if (!MayReplaceSong()) {
        event->ignore();
        return;
    }
    Timer.SetEnabled(false);
    TForm::closeEvent(event);
}

void TfrmMain::FormCreate()
{
    Playback->ShowTime();
    TuningControls->Show();
    // Dragging is cleared and the fret box is parked on both paths, and the exception is then
    // thrown again so Dispatch shows it.
    try {
        Guitar->SetDeviceID(MidiMapper);
        Guitar->Open(); // reports only through its result; a silent guitar shows itself on Play
    } catch (...) {
        // The window still comes up ready for work; the device's error box follows.
        Dragging = false;
        FretEditor->ParkFretBox();
        throw;
    }
    Dragging = false;
    FretEditor->ParkFretBox();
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

void TfrmMain::ShowFrets()
{
    Board->ShowFrets();
}

void TfrmMain::ClearBoard()
{
    Document->ClearBoard();
}

void TfrmMain::SetScrollMax(int32_t songScrollMax)
{
    Board->SetScrollMax(songScrollMax);
}

const TSong& TfrmMain::Song() const
{
    return Document->Song();
}

void TfrmMain::ArrangeSong(const std::function<void(TSong&)>& change)
{
    Document->Arrange(change);
}

void TfrmMain::ScrollBarChange()
{
    Board->ScrollBarChange();
}

void TfrmMain::btnResetClick()
{
    Playback->Reset();
}

void TfrmMain::btnPlayClick()
{
    if (FretEditor->CommitFretEdit())
        Playback->Play();
}

void TfrmMain::btnStopClick()
{
    Playback->Pause();
}

void TfrmMain::TimerTimer()
{
    Playback->Tick();
}

void TfrmMain::btnLoopAClick()
{
    Playback->MarkStart();
}

void TfrmMain::btnLoopBClick()
{
    Playback->MarkEnd();
}

void TfrmMain::spnSpeedChange()
{
    Playback->SpeedChanged();
}

void TfrmMain::MouseDown(
    TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers, int, int)
{
    FretEditor->MouseDown(sender, button);
}

void TfrmMain::MouseMove(TGraphicControl* sender, Qt::KeyboardModifiers, int x, int y)
{
    FretEditor->MouseMove(sender, x, y);
}

void TfrmMain::MouseUp(
    TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers, int, int)
{
    FretEditor->MouseUp(sender, button);
}

void TfrmMain::edtFretExit()
{
    FretEditor->FretBoxExit();
}

void TfrmMain::btnLoadClick()
{
    if (MayReplaceSong())
        LoadBox();
}

void TfrmMain::LoadBox()
{
    // The read note and the skipped-line marks are cleared first, then filled from the load's
    // result.
    lblReadNote->clear();
    Skipped->Show({});
    const TLoadedTab loaded = Document->Load(this, edtInput->Text(), chkSmart->isChecked(),
        chkRepeats->isChecked(), chkRhythm->isChecked());
    lblReadNote->setText(QString::fromStdString(loaded.Note));
    Skipped->Show(loaded.Skipped);
    // Close notes would hide each other's numbers: the board zooms until they stand apart.
    ZoomBoard(Board->FitZoom(), Guitar->FPosition, Line->Left());
}

void TfrmMain::mnuSaveClick()
{
    if (FretEditor->CommitFretEdit())
        SaveSong();
}

bool TfrmMain::SaveSong()
{
    // A cancelled dialog returns false, which ConfirmDiscard receives through the lambda in
    // MayReplaceSong.
    if (!SaveDialog->Execute())
        return false;
    Document->Save(SaveDialog->FileName);
    return true;
}

void TfrmMain::mnuOpenClick()
{
    if (ChooseFileToReplaceSong(OpenDialog))
        OpenSongFile(OpenDialog->FileName);
}

void TfrmMain::OpenSongFile(const QString& fileName)
{
    Document->Open(fileName);
}

void TfrmMain::mnuImportClick()
{
    if (ChooseFileToReplaceSong(ImportDialog))
        ImportTabFile(ImportDialog->FileName);
}

void TfrmMain::ImportTabFile(const QString& fileName)
{
    bool windows1252 = false;
    // ReadTabFile reports whether it fell back to Windows-1252; the remark is added after LoadBox
    // because LoadBox rewrites the note.
    edtInput->setPlainText(QString::fromStdString(Document->ReadTabFile(fileName, &windows1252)));
    LoadBox();
    if (windows1252)
        lblReadNote->setText(lblReadNote->text() + "; read as Windows-1252");
}

void TfrmMain::OpenFile(const QString& fileName)
{
    if (!MayReplaceSong())
        return;
    // The name is tested in the file system's encoding; anything that is not a song file is
    // imported as tab text.
    if (IsSongFileName(QFile::encodeName(fileName).toStdString()))
        OpenSongFile(fileName);
    else
        ImportTabFile(fileName);
}

bool TfrmMain::MayReplaceSong()
{
    // The && stops at a failed commit, so the discard question is asked only when the fret box is
    // committed.
    return FretEditor->CommitFretEdit()
        && Document->ConfirmDiscard(this, [this] { return SaveSong(); });
}

bool TfrmMain::ChooseFileToReplaceSong(TFileDialog* dialog)
{
    return MayReplaceSong() && dialog->Execute();
}

void TfrmMain::mnuUndoClick()
{
    if (FretEditor->CommitFretEdit())
        Document->UndoSteps()->Undo();
}

void TfrmMain::mnuRedoClick()
{
    if (FretEditor->CommitFretEdit())
        Document->UndoSteps()->Redo();
}

void TfrmMain::mnuTuningClick()
{
    if (FretEditor->CommitFretEdit())
        TuningControls->ChooseInDialog();
}

int TfrmMain::Zoom() const
{
    return Board->Zoom();
}

void TfrmMain::ZoomBoard(int zoom, int32_t anchor, int anchorX)
{
    // The labels are made anew: a number typed in the fret box is kept first.
    if (!FretEditor->CommitFretEdit())
        return;
    FretEditor->Forget();
    Board->SetZoom(zoom, anchor, anchorX);
    Playback->FollowZoom();
}

void TfrmMain::mnuZoomInClick()
{
    // The same bounded searches as the wheel zoom, so the steps stop at 800 and 50.
    ZoomBoard(*std::ranges::upper_bound(ZoomSteps.begin(), ZoomSteps.end() - 1, Zoom()),
        Guitar->FPosition, Line->Left());
}

void TfrmMain::mnuZoomOutClick()
{
    ZoomBoard(*std::prev(std::ranges::lower_bound(ZoomSteps.begin() + 1, ZoomSteps.end(), Zoom())),
        Guitar->FPosition, Line->Left());
}

void TfrmMain::mnuZoomFitClick()
{
    ZoomBoard(Board->FitZoom(), Guitar->FPosition, Line->Left());
}

void TfrmMain::ExportTo(TFileDialog* dialog, TExportKind kind)
{
    // The export uses the speed box's current value.
    if (FretEditor->CommitFretEdit() && dialog->Execute())
        Document->Export(this, dialog->FileName, kind, spnSpeed->value());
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
