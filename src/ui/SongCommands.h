#pragma once

#include "CompactSong.h"
#include "Song.h"
#include "SongView.h"

#include <QString>
#include <QUndoCommand>

#include <cstdint>

class TSongDocument;

// A whole song as the board holds it, with the scroll range it was laid out with.
struct TBoardSong
{
    TSong Song;
    int32_t ScrollMax = 0;
};

// The steps of the document's undo stack. Each is pushed after its change is done, so its first
// redo (the one QUndoStack::push runs) does nothing.
class TSongCommand : public QUndoCommand
{
public:
    TSongCommand(TSongDocument& document, const QString& text);
    void undo() override { Apply(false); }
    void redo() override;

protected:
    // Puts the song in its state before the step (forward false) or after it (forward true).
    virtual void Apply(bool forward) = 0;
    TSongDocument& Document;

private:
    bool Done = true;
};

// A drag that moved an entry to another position or string.
class TMoveFretCommand : public TSongCommand
{
public:
    TMoveFretCommand(TSongDocument& document, const TFretPlace& from, const TFretPlace& to);

protected:
    void Apply(bool forward) override;

private:
    TFretPlace From;
    TFretPlace To;
};

// A committed fret edit: the entry's fret and its label's caption.
class TEditFretCommand : public TSongCommand
{
public:
    TEditFretCommand(TSongDocument& document, uint16_t stringNo, int32_t position,
        const QString& before, const QString& after);

protected:
    void Apply(bool forward) override;

private:
    uint16_t StringNo;
    int32_t Position;
    QString Before;
    QString After;
};

// Load or Open. Keeps the song that is not on the board, packed small: the previous one until
// undone, the replacing one after; undo and redo swap it with the board's.
class TReplaceSongCommand : public TSongCommand
{
public:
    TReplaceSongCommand(TSongDocument& document, const QString& text, TBoardSong previous);
    // The memory the song it keeps takes.
    size_t HeldBytes() const { return Other.Bytes(); }

protected:
    void Apply(bool forward) override;

private:
    TCompactSong Other;
    int32_t OtherScrollMax;
};

// A change of the tuning or the capo ("Change Tuning", "Change Capo").
class TChangeTuningCommand : public TSongCommand
{
public:
    TChangeTuningCommand(TSongDocument& document, const TTuning& beforeTuning, uint8_t beforeCapo,
        const TTuning& afterTuning, uint8_t afterCapo);

protected:
    void Apply(bool forward) override;

private:
    TTuning BeforeTuning;
    uint8_t BeforeCapo;
    TTuning AfterTuning;
    uint8_t AfterCapo;
};
