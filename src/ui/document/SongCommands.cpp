#include "SongCommands.h"

#include "SongDocument.h"

#include <utility>

TSongCommand::TSongCommand(TSongDocument& document, const QString& text)
    : Document(document)
    , Name(text)
{ }

TMoveFretCommand::TMoveFretCommand(
    TSongDocument& document, const TFretPlace& from, const TFretPlace& to)
    : TSongCommand(document, "Move Fret")
    , From(from)
    , To(to)
{ }

void TMoveFretCommand::Apply(bool forward)
{
    Document.MoveFret(forward ? From : To, forward ? To : From);
}

TEditFretCommand::TEditFretCommand(TSongDocument& document, uint16_t stringNo, int32_t position,
    const QString& before, const QString& after)
    : TSongCommand(document, "Edit Fret")
    , StringNo(stringNo)
    , Position(position)
    , Before(before)
    , After(after)
{ }

void TEditFretCommand::Apply(bool forward)
{
    Document.SetFret(StringNo, Position, forward ? After : Before);
}

TReplaceSongCommand::TReplaceSongCommand(
    TSongDocument& document, const QString& text, TBoardSong previous)
    : TSongCommand(document, text)
    , Other(std::move(previous.Song))
    , OtherScrollMax(previous.ScrollMax)
{ }

void TReplaceSongCommand::Apply(bool)
{
    TBoardSong current = Document.TakeSong();
    Document.PutSong({ Other.Unpack(), OtherScrollMax });
    Other = TCompactSong(std::move(current.Song));
    OtherScrollMax = current.ScrollMax;
    Document.ReleaseFreedMemory();
}

TChangeTuningCommand::TChangeTuningCommand(TSongDocument& document, const TTuning& beforeTuning,
    uint8_t beforeCapo, const TTuning& afterTuning, uint8_t afterCapo)
    : TSongCommand(document, beforeTuning != afterTuning ? "Change Tuning" : "Change Capo")
    , BeforeTuning(beforeTuning)
    , BeforeCapo(beforeCapo)
    , AfterTuning(afterTuning)
    , AfterCapo(afterCapo)
{ }

void TChangeTuningCommand::Apply(bool forward)
{
    Document.SetTuning(forward ? AfterTuning : BeforeTuning, forward ? AfterCapo : BeforeCapo);
}
