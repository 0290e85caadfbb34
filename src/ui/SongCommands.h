#pragma once

#include "SongFile.h"

#include <QString>
#include <QUndoCommand>

#include <cstdint>

class TfrmMain;

// A whole song as the board holds it: the store's six string lists and TotalLength, and the
// scroll range it was laid out with.
struct TBoardSong
{
    TSong Song;
    int32_t ScrollMax = 0;
};

// The steps of the window's undo stack. Each is pushed after its change is done, so its first
// redo (the one QUndoStack::push runs) does nothing.
class TSongCommand : public QUndoCommand
{
public:
    TSongCommand(TfrmMain& form, const QString& text);
    void undo() override { Apply(false); }
    void redo() override;

protected:
    // Puts the song in its state before the step (forward false) or after it (forward true).
    virtual void Apply(bool forward) = 0;
    TfrmMain& Form;

private:
    bool Done = true;
};

// Where an entry and its label stood.
struct TFretPlace
{
    uint16_t StringNo;
    int32_t Position;
    int Top; // the label's Top
};

// A drag that moved an entry to another position or string.
class TMoveFretCommand : public TSongCommand
{
public:
    TMoveFretCommand(TfrmMain& form, const TFretPlace& from, const TFretPlace& to);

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
    TEditFretCommand(TfrmMain& form, uint16_t stringNo, int32_t position, const QString& before,
        const QString& after);

protected:
    void Apply(bool forward) override;

private:
    uint16_t StringNo;
    int32_t Position;
    QString Before;
    QString After;
};

// Load or Open. Keeps the song that is not on the board: the previous one until undone, the
// replacing one after; undo and redo swap it with the board's.
class TReplaceSongCommand : public TSongCommand
{
public:
    TReplaceSongCommand(TfrmMain& form, const QString& text, TBoardSong previous);

protected:
    void Apply(bool forward) override;

private:
    TBoardSong Other;
};
