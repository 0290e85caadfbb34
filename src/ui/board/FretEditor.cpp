/*
 * Turns mouse and key events on fret labels and the fret box into song edits made through the
 * document. MouseDown records the pressed entry's string, index, position and top in the shared
 * state and in DownPosition and DownTop, which MouseUp and PutBack read later, so a release needs
 * a press before it. MouseUp works out the new position from the label's Left and the scroll
 * position, then asks the document to move the entry, and puts the label back when the move is
 * refused. The fret box remembers its label by component index in the state. Leaving the box
 * commits its text, while Forget resets the index to 0 and parks the box.
 */
#include "FretEditor.h"

#include "Errors.h"
#include "SongDocument.h"

TFretEditor::TFretEditor(
    TForm& form, TEdit& fretBox, TBoardView& board, TSongDocument& document, TBoardState& state)
    : Form(form)
    , FretBox(fretBox)
    , Board(board)
    , Document(document)
    , State(state)
{ }

void TFretEditor::MouseDown(TGraphicControl* sender, TMouseButton button)
{
    if (button == TMouseButton::mbLeft)
        State.Dragging = true;
    State.DownString = StringBand(sender->Top());
    const int32_t position = Board.PositionOf(*sender);
    // Gives -1 when no entry sits exactly at the label's position.
    State.DownIndex = Document.Song().FindFret(State.DownString, position);
    DownPosition = position;
    DownTop = sender->Top();
}

void TFretEditor::MouseMove(TGraphicControl* sender, int x, int y)
{
    if (!State.Dragging)
        return;
    sender->SetBounds(sender->Left() + x - GripPoint.x(), sender->Top() + y - GripPoint.y(),
        sender->Width(), sender->Height());
}

void TFretEditor::PutBack(TLabel* label) const
{
    Board.PlaceLabel(label, DownPosition, DownTop);
}

void TFretEditor::DragLost(TGraphicControl* control)
{
    // The release never came: the label goes back as a refused drop does; the song is untouched.
    if (!State.Dragging)
        return;
    State.Dragging = false;
    if (control->Kind() == TComponent::TKind::Label)
        PutBack(static_cast<TLabel*>(control));
}

void TFretEditor::MouseUp(TGraphicControl* sender, TMouseButton button)
{
    auto* label = static_cast<TLabel*>(sender);
    if (button == TMouseButton::mbRight) {
        // A number typed for the label the box stood over is kept, as leaving the box keeps it.
        if (!CommitFretEdit())
            return;
        FretBox.move(label->Left(), label->Top());
        FretBox.setText(label->Caption());
        FretBox.setFocus();
        FretBox.selectAll();
        State.EditLabelIndex = label->ComponentIndex();
    } else {
        State.Dragging = false;
    }
    State.UpString = StringBand(label->Top());
    int32_t oldPosition;
    std::string fretText;
    Document.Song().GetFret(State.DownString, State.DownIndex, oldPosition, fretText);
    // Reverses how the board lays labels out: Left plus the scroll position, with the zoom taken
    // back out.
    const int64_t newPosition
        = ZoomedPosition(int64_t { label->Left() } + Board.ScrollPosition(), Board.Zoom());
    if (newPosition < 0) {
        // A song file cannot hold a position left of the board's start.
        PutBack(label);
        return;
    }
    // When the store refuses, the label is put back and the error goes on to the caller.
    try {
        Document.MoveFret({ State.DownString, oldPosition, DownTop },
            { State.UpString, static_cast<int32_t>(newPosition), label->Top() });
    } catch (const EListError&) {
        PutBack(label);
        throw;
    }
}

TLabel* TFretEditor::EditLabel() const
{
    // Index 0 is what Forget leaves, so it means no box is open; an index past the end means the
    // label has gone.
    if (State.EditLabelIndex <= 0 || State.EditLabelIndex >= Form.ComponentCount())
        return nullptr;
    TComponent* component = Form.Component(State.EditLabelIndex);
    return component->Kind() == TComponent::TKind::Label ? static_cast<TLabel*>(component)
                                                         : nullptr;
}

void TFretEditor::FretBoxExit()
{
    if (TLabel* label = EditLabel()) {
        const uint16_t stringNo = StringBand(label->Top());
        const int32_t position = Board.PositionOf(*label);
        // The entry may have moved or gone since the box opened, in which case nothing is written.
        if (Document.Song().FindFret(stringNo, position) >= 0) {
            // The box takes a number with marks ("7b9", "5h", "x"); a plain number drops them.
            const QString before = label->Caption();
            Document.EditFret(stringNo, position, before, FretBox.text());
            label->SetCaption(FretBox.text());
        }
    }
    Forget();
}

bool TFretEditor::CommitFretEdit()
{
    if (!EditLabel())
        return true;
    bool committed = false;
    // committed is set only once FretBoxExit has returned, so a commit that throws leaves it
    // false.
    Application().Dispatch([&] {
        FretBoxExit();
        committed = true;
    });
    if (committed && FretBox.hasFocus())
        FretBox.clearFocus(); // what is typed next must not land in the parked box
    return committed;
}

bool TFretEditor::FretBoxKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        CommitFretEdit();
        return true;
    }
    if (key == Qt::Key_Escape) {
        Forget();
        // Forget ran first, so the focus loss this causes finds no label in FretBoxExit and
        // commits nothing.
        FretBox.clearFocus();
        return true;
    }
    return false;
}

void TFretEditor::Forget()
{
    State.EditLabelIndex = 0;
    ParkFretBox();
}

void TFretEditor::ParkFretBox()
{
    // Only x moves; the box keeps its y.
    FretBox.move(ParkedLeft, FretBox.y());
}
