#pragma once

#include "BoardState.h"
#include "BoardView.h"
#include "Forms.h"
#include "Song.h"

class TSongDocument;

// Editing the song on the board: dragging a fret label to another place or string, and the
// fret box laid over a label to change its number. It reads the song and asks the document to
// change it.
class TFretEditor
{
public:
    TFretEditor(TForm& form, TEdit& fretBox, TBoardView& board, TSongDocument& document,
        TBoardState& state);

    // A label pressed: a left press starts a drag; both buttons remember the label's entry.
    void MouseDown(TGraphicControl* sender, TMouseButton button);
    // The pointer moved over a pressed label: a dragged label follows it.
    void MouseMove(TGraphicControl* sender, int x, int y);
    // A label released: its entry moves to where the label now stands. A right release first
    // opens the fret box over the label.
    void MouseUp(TGraphicControl* sender, TMouseButton button);
    // A drag whose release went astray: the label goes back where it was pressed.
    void DragLost(TGraphicControl* control);

    // The fret box lost the focus: its number goes to the entry it was opened over.
    void FretBoxExit();
    // Enter commits the fret box as leaving it does; Escape parks it and changes nothing.
    bool FretBoxKeyDown(int key);
    // Commits an edit in progress in the fret box, as leaving the box does. A failed commit
    // shows its error box and gives false: the command that asked must not run.
    bool CommitFretEdit();
    // Closes the fret box without a commit and puts it out of sight.
    void Forget();
    // Puts the fret box out of sight.
    void ParkFretBox();

private:
    // Puts a label whose drop was refused back where it was pressed.
    void PutBack(TLabel* label) const;
    TLabel* EditLabel() const;

    TForm& Form;
    TEdit& FretBox;
    TBoardView& Board;
    TSongDocument& Document;
    TBoardState& State;
    // Where the pressed label and its entry were, to put back a drop the store refuses.
    int32_t DownPosition = 0;
    int DownTop = 0;
};
