#pragma once

#include "Forms.h"
#include "MidiOut.h"
#include "SongCommands.h"
#include "SongExport.h"
#include "Timer.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

#include <array>
#include <memory>
#include <optional>

// The main window: the tablature box, the board with its six string bars, fret labels and play
// cursor, the transport buttons, the File and Edit menus and the guitar that plays the song.
class TfrmMain : public TForm
{
public:
    TfrmMain();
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
    // Load reads web tabs the way a guitarist does while checked; the note says what Load read.
    TCheckBox* chkSmart;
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
    void BoardMouseDown(TMouseButton button, QPoint point);
    void BoardMouseWheel(QPoint point, QPoint angleDelta);
    void mnuUndoClick();
    void mnuRedoClick();
    // Enter commits the fret box as leaving it does; Escape parks it and changes nothing.
    bool edtFretKeyDown(int key);

    // Opens a file as the window's song, after the checks Open makes first: a song file as Open
    // does, any other file as tab text put into the box and loaded. Used by the command line and
    // by drops.
    void OpenFile(const QString& fileName);
    // Replaces the song with the song file's, as Open does after its checks and its dialog.
    void OpenSongFile(const QString& fileName);
    // Puts the text file into the box and loads it without asking again; the box keeps its text
    // when the file cannot be read.
    void ImportTabFile(const QString& fileName);

    // One label per store entry, string by string in the store's order.
    void ShowFrets();
    // Rewinds, destroys every fret label, parks the fret box and empties the song.
    void ClearBoard();
    // Removes both loop markers.
    void ClearLoop();
    // Puts the cursor over position as playing from the start would: the line runs to
    // CursorScrollX, then the board scrolls as far as it can, then the line runs on.
    void MoveCursorTo(int32_t position);

    // Commits an edit in progress in the fret box, as leaving the box does. A failed commit
    // shows its error box and gives false: the command that asked must not run.
    bool CommitFretEdit();
    // Before the song is replaced or the window closed: true when the song has no unsaved
    // changes, or the user saved them or chose to discard them; false when the user cancelled
    // or the save did not happen.
    bool ConfirmDiscard();
    // Before Open and Import replace the song: commits the fret box, confirms the discard, then
    // shows the dialog; true when all went through and the user chose a file.
    bool ChooseFileToReplaceSong(TFileDialog* dialog);
    // The song on the board, moved out; the board and the loop are cleared.
    TBoardSong TakeSong();
    // Lays out a song on the cleared board.
    void PutSong(TBoardSong song);
    // Puts back the song TakeSong gave when a command ran out of memory half-way.
    void RestoreSong(TBoardSong previous);
    // Records a command that replaced the song (step names it: "Load", "Open") as a step to
    // undo; previous is the song TakeSong gave. The new song counts as saved.
    void SongReplaced(const QString& step, TBoardSong previous);
    // The label of the entry at position on a string, nullptr if none.
    TLabel* FretLabel(uint16_t stringNo, int32_t position) const;

    // Drags, fret edits, Load and Open as steps to undo and redo; clean while the song has no
    // unsaved changes.
    QUndoStack* UndoStack;

    // The song and its voice; lives as long as the window.
    std::unique_ptr<TGuitar> Guitar;

    // State the handlers share.
    bool Dragging = false; // a fret label is being dragged
    uint16_t DownString = 0; // string of the label pressed last
    uint16_t UpString = 0; // string under the label released last
    int32_t DownIndex = 0; // index of the pressed label's entry on DownString, -1 if none
    int32_t TotalLength = 0; // the song's length: columns after Load, pixels after Open
    int32_t LastScrollPos = 0; // scroll position the labels were last laid out for
    int32_t EditLabelIndex = 0; // component index of the label the fret box is open over

    // Where the pressed label and its entry were, to put back a drop the store refuses.
    int32_t DownPosition = 0;
    int DownTop = 0;

    // Loop markers: board positions, or none.
    std::optional<int32_t> LoopStart;
    std::optional<int32_t> LoopEnd;

    // The string a label stands for, from its Top.
    static uint16_t StringBand(int top);

    // Board geometry.
    static constexpr int BoardLeft = 8;
    static constexpr int BoardRight = 800;
    static constexpr int BoardTop = 248;
    static constexpr int BoardWidth = 793;
    static constexpr int BoardHeight = 193;
    static constexpr int StringBarHeight = 9;
    // Tops below which a label stands for strings 1 to 5; a label lower down is on string 6.
    static constexpr std::array<int, 5> StringBandLimits = { 285, 315, 340, 360, 380 };
    // Top of the bar of string s (1 to 6), and of the labels laid out on it.
    static constexpr int StringBarTop(int s) { return 256 + 24 * s; }
    static constexpr int LabelTop(int s) { return 254 + 24 * s; }
    // The point of a dragged label that follows the pointer.
    static constexpr QPoint GripPoint { 15, 5 };
    static constexpr int LabelWidth = 30;
    static constexpr int LabelHeight = 13;
    // The cursor waits at this x while the labels scroll, and playback ends at BoardRight.
    static constexpr int CursorScrollX = 200;
    // Width of the view in pixels less a margin: how far a song must reach before it scrolls.
    static constexpr int ViewLength = 780;
    static constexpr int ParkedLeft = -100;

protected:
    void closeEvent(QCloseEvent* event) override;
    // A file dropped anywhere on the window, the tablature box included, is opened (OpenFile).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void AttachScrollHandler(bool attach);
    // A file dragged over or dropped into the tablature box: true when handled here.
    bool edtInputDragEvent(QEvent* event);
    // Puts a label whose drop was refused back where it was pressed.
    void PutBack(TLabel* label) const;
    // A drag whose release went astray (TForm::OnCaptureLost).
    void DragLost(TGraphicControl* control);
    void ParkFretBox();
    TLabel* EditLabel() const;
    // Replaces the song on the board with what the store now holds.
    void LayOutSong(int32_t scrollMax);
    // Where a tick that has just sounded FPosition goes on, when a loop sends it elsewhere.
    std::optional<int32_t> LoopTarget() const;
    void SetLoopMark(std::optional<int32_t>& mark);
    void PlaceLoopMarks();
    // The cursor's time and the song's length at the current speed.
    void ShowTime();
    std::pair<int64_t, int64_t> ShownTime { -1, -1 };
    int WheelRest = 0;
    // Shows the save dialog and writes the song; true when it was written.
    bool SaveSong();
    // Reads the box onto the board, as Load does once it may replace the song.
    void LoadBox();
    // Asks for a file name in the dialog and writes the song on the board there as kind.
    void ExportTo(TFileDialog* dialog, TExportKind kind);
};

// The VCL's colour value (0x00BBGGRR) as a colour.
QColor ColorFromValue(uint32_t value);
