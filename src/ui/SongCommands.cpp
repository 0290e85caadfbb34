#include "SongCommands.h"

#include "IntText.h"
#include "Main.h"

#include <utility>

TSongCommand::TSongCommand(TfrmMain& form, const QString& text)
    : Form(form)
{
    setText(text);
}

void TSongCommand::redo()
{
    if (Done) {
        Done = false;
        return;
    }
    Apply(true);
}

TMoveFretCommand::TMoveFretCommand(TfrmMain& form, const TFretPlace& from, const TFretPlace& to)
    : TSongCommand(form, "Move Fret")
    , From(from)
    , To(to)
{ }

void TMoveFretCommand::Apply(bool forward)
{
    const TFretPlace& from = forward ? From : To;
    const TFretPlace& to = forward ? To : From;
    TGuitar& guitar = *Form.Guitar;
    const int index = guitar.FindFret(from.StringNo, from.Position);
    int32_t position;
    std::string fretText;
    guitar.GetFret(from.StringNo, index, position, fretText);
    TLabel* label = Form.FretLabel(from.StringNo, from.Position);
    guitar.DeleteFret(from.StringNo, index);
    guitar.AddFret(to.Position, to.StringNo, static_cast<uint16_t>(StrToInt(fretText)), false);
    if (label)
        label->SetBounds(
            to.Position - Form.ScrollBar->Position(), to.Top, label->Width(), label->Height());
}

TEditFretCommand::TEditFretCommand(TfrmMain& form, uint16_t stringNo, int32_t position,
    const QString& before, const QString& after)
    : TSongCommand(form, "Edit Fret")
    , StringNo(stringNo)
    , Position(position)
    , Before(before)
    , After(after)
{ }

void TEditFretCommand::Apply(bool forward)
{
    // A caption is the text the entry's fret was last set from, so it gives the fret back.
    const QString& caption = forward ? After : Before;
    Form.Guitar->SetFret(
        StringNo, Form.Guitar->FindFret(StringNo, Position), caption.toStdString());
    if (TLabel* label = Form.FretLabel(StringNo, Position))
        label->SetCaption(caption);
}

TReplaceSongCommand::TReplaceSongCommand(TfrmMain& form, const QString& text, TBoardSong previous)
    : TSongCommand(form, text)
    , Other(std::move(previous))
{ }

void TReplaceSongCommand::Apply(bool)
{
    TBoardSong current = Form.TakeSong();
    Form.PutSong(std::move(Other));
    Other = std::move(current);
}
