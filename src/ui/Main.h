#pragma once

#include "BoardState.h"
#include "Forms.h"
#include "MidiOut.h"
#include "Song.h"
#include "SongExport.h"

#include <QMenu>
#include <QMenuBar>

#include <cstdint>
#include <functional>
#include <memory>

class TBoardView;
class TFileDrops;
class TFretEditor;
class TPlayback;
class TSkippedLines;
class TSoundFontMenu;
class TSongDocument;
class TTuningControls;

// The main window: the tablature box, the board with its six string bars, fret labels and play
// cursor, the transport and practice controls, the File and Edit menus and the guitar that plays
// the song. It builds and binds the controls; each handler hands its work to the unit that owns
// the job: the board (TBoardView), playback and practice (TPlayback), fret editing (TFretEditor),
// the song document with its undo steps (TSongDocument) and file drops (TFileDrops).
class TfrmMain : public TForm
{
public:
    // The window with its timer on the monotonic clock.
    TfrmMain();
    // The window with its timer on clock, which must outlive it (tests).
    explicit TfrmMain(TTimerClock& clock);
    ~TfrmMain() override;

    // Controls, in the order the window creates them.
    TButton* btnPlay;
    TRichEdit* edtInput;
    TShape* Shape1;
    TShape* shpString1;
    TShape* shpString2;
    TShape* shpString3;
    TShape* shpString4;
    TShape* shpString5;
    TShape* shpString6;
    TButton* btnLoad;
    TTimer Timer;
    TButton* btnStop;
    QMenuBar* mnuMain;
    QMenu* mnuFile;
    TMenuItem* mnuOpen;
    TMenuItem* mnuSave;
    QMenu* mnuEdit;
    TMenuItem* mnuUndo;
    TMenuItem* mnuRedo;
    // The board's time scale: one step in or out, or the zoom that keeps the labels apart.
    QMenu* mnuView;
    TMenuItem* mnuZoomIn;
    TMenuItem* mnuZoomOut;
    TMenuItem* mnuZoomFit;
    // Playing in time: a click on every beat (M), and a bar of clicks before Play starts and,
    // while Loop is ticked, before every pass.
    QMenu* mnuPractice;
    TMenuItem* mnuMetronome;
    TMenuItem* mnuCountIn;
    TMenuItem* mnuCountEveryPass;
    QMenu* mnuSong;
    TMenuItem* mnuTuning;
    TMenuItem* mnuImport;
    QMenu* mnuExport;
    TMenuItem* mnuExportTabText;
    TMenuItem* mnuExportMidi;
    TMenuItem* mnuExportAudio;
    TComponent* ActionList1;
    TStatusBar* StatusBar1;
    TImageList* ImageList;
    TFileDialog* SaveDialog;
    TFileDialog* OpenDialog;
    TFileDialog* ImportDialog;
    TFileDialog* TabTextDialog;
    TFileDialog* MidiDialog;
    TFileDialog* AudioDialog;
    TPanel* Panel1;
    TPanel* Panel2;
    TShape* Line;
    TScrollBar* ScrollBar;
    TEdit* edtFret;
    TButton* btnReset;
    TButton* btnExit;
    TEdit* Edit1;
    TEdit* Edit2;
    TEdit* Edit3;
    TEdit* Edit4;
    TEdit* Edit5;
    TEdit* Edit6;
    // Practice controls on the bottom row.
    TStaticText* lblSpeed;
    TSpinEdit* spnSpeed;
    TButton* btnLoopA;
    TButton* btnLoopB;
    TCheckBox* chkLoop;
    TStaticText* lblTime;
    TShape* shpLoopA;
    TShape* shpLoopB;
    // The song's tuning and capo, right of the time: "Drop D, capo 2".
    TButton* btnTuning;
    // Load reads web tabs the way a guitarist does while checked; the note says what Load read.
    TCheckBox* chkSmart;
    // Smart reading writes the tab's repeats out as they are played while checked.
    TCheckBox* chkRepeats;
    // Smart reading places notes at the times the tab's rhythm gives them while checked.
    TCheckBox* chkRhythm;
    TStaticText* lblReadNote;

    // Event handlers.
    void FormCreate();
    void FormDestroy();
    void btnPlayClick();
    void btnLoadClick();
    void TimerTimer();
    void btnStopClick();
    void MouseMove(TGraphicControl* sender, Qt::KeyboardModifiers shift, int x, int y);
    void MouseDown(
        TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(
        TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mnuSaveClick();
    void mnuOpenClick();
    void mnuImportClick();
    void mnuExportTabTextClick();
    void mnuExportMidiClick();
    void mnuExportAudioClick();
    void ScrollBarChange();
    void edtFretExit();
    void btnResetClick();
    void btnExitClick();
    void spnSpeedChange();
    void btnLoopAClick();
    void btnLoopBClick();
    void mnuUndoClick();
    void mnuRedoClick();
    void mnuTuningClick();
    void mnuZoomInClick();
    void mnuZoomOutClick();
    void mnuZoomFitClick();

    // The board's zoom in percent.
    int Zoom() const;
    // Shows the board at zoom percent (held to 50 to 800) with the song position anchor staying
    // at x anchorX where it can; positions in the song are untouched.
    void ZoomBoard(int zoom, int32_t anchor, int anchorX);

    // Opens a file as the window's song, after the checks Open makes first: a song file as Open
    // does, any other file as tab text put into the box and loaded. Used by the command line and
    // by drops.
    void OpenFile(const QString& fileName);

    // One label per song entry, string by string in the store's order.
    void ShowFrets();
    // Rewinds, destroys every fret label, parks the fret box and empties the song.
    void ClearBoard();

    // Sets the song's scroll range at 100 %, as Load and Open leave it; the bar's range follows
    // the zoom.
    void SetScrollMax(int32_t songScrollMax);
    // The song on the board, as the document holds it.
    const TSong& Song() const;
    // Changes the song with no step to undo and nothing shown, as tests and benchmarks set a
    // board up before ShowFrets (TSongDocument::Arrange).
    void ArrangeSong(const std::function<void(TSong&)>& change);

    // The voice the song plays with, made with the window and playing the document's song.
    std::unique_ptr<TGuitar> Guitar;
    // The board's drag, edit and scroll state the handlers share (see TBoardState).
    bool& Dragging;
    uint16_t& DownString;
    uint16_t& UpString;
    int32_t& DownIndex;
    int32_t& LastScrollPos;
    int32_t& EditLabelIndex;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TfrmMain(TTimerClock* clock);
    // Builds every control with its stored layout (MainLayout.cpp).
    void CreateControls();
    // Binds the controls' events to the handlers and the units.
    void BindControls();
    // Shows the save dialog and writes the song; true when it was written.
    bool SaveSong();
    // Reads the box onto the board, as Load does once it may replace the song.
    void LoadBox();
    // Replaces the song with the song file's, as Open does after its checks and its dialog.
    void OpenSongFile(const QString& fileName);
    // Puts the text file into the box and loads it without asking again; the box keeps its text
    // when the file cannot be read.
    void ImportTabFile(const QString& fileName);
    // Before Open and Import replace the song: commits the fret box, confirms the discard, then
    // shows the dialog; true when all went through and the user chose a file.
    bool ChooseFileToReplaceSong(TFileDialog* dialog);
    // Before the song is replaced or the window closed: commits the fret box and asks about
    // unsaved changes; false when the command must not go on.
    bool MayReplaceSong();
    // Asks for a file name in the dialog and writes the song on the board there as kind.
    void ExportTo(TFileDialog* dialog, TExportKind kind);

    TBoardState BoardState;
    // The document holds the song the others read: it goes after them.
    std::unique_ptr<TSongDocument> Document;
    std::unique_ptr<TBoardView> Board;
    std::unique_ptr<TPlayback> Playback;
    std::unique_ptr<TFretEditor> FretEditor;
    std::unique_ptr<TTuningControls> TuningControls;
    // The Sound menu and the SoundFont it chooses.
    std::unique_ptr<TSoundFontMenu> SoundMenu;
    // Part notches of Ctrl+wheel turns, which zoom a step a notch.
    int WheelZoomRest = 0;
    TFileDrops* Drops = nullptr;
    TSkippedLines* Skipped = nullptr;
};
