#pragma once

#include "CompactSong.h"
#include "Song.h"
#include "SongEditor.h"
#include "SongView.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// The steps of the document's undo steps, each kept after its change is done. They replay their
// change through the editor of the song and its board.
class TSongCommand
{
public:
    TSongCommand(TSongEditor& editor, const QString& text);
    virtual ~TSongCommand() = default;
    TSongCommand(const TSongCommand&) = delete;
    TSongCommand& operator=(const TSongCommand&) = delete;

    // The step's name in the Edit menu ("Move Fret", "Load").
    const QString& Text() const { return Name; }
    void Undo() { Apply(false); }
    void Redo() { Apply(true); }
    // The memory of the song the step keeps; none for steps that keep no song.
    virtual size_t HeldBytes() const { return 0; }

protected:
    // Puts the song in its state before the step (forward false) or after it (forward true).
    virtual void Apply(bool forward) = 0;
    TSongEditor& Editor;

private:
    QString Name;
};

// A drag that moved an entry to another position or string.
class TMoveFretCommand : public TSongCommand
{
public:
    TMoveFretCommand(TSongEditor& editor, const TFretPlace& from, const TFretPlace& to);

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
    TEditFretCommand(TSongEditor& editor, uint16_t stringNo, int32_t position,
        const QString& before, const QString& after);

protected:
    void Apply(bool forward) override;

private:
    uint16_t StringNo;
    int32_t Position;
    QString Before;
    QString After;
};

// Songs of at least this many entries, the board's and the step's together, are unpacked and
// packed on a thread of its own by undo and redo (TWorkAside).
constexpr int64_t ReplaceAsideEntries = 100'000;

// Load or Open. Keeps the song that is not on the board, packed small: the previous one until
// undone, the replacing one after; undo and redo swap it with the board's, keeping the window
// answering for a large song as Load does.
class TReplaceSongCommand : public TSongCommand
{
public:
    TReplaceSongCommand(TSongEditor& editor, const QString& text, TBoardSong previous);
    size_t HeldBytes() const override { return Other.Bytes(); }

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
    TChangeTuningCommand(TSongEditor& editor, const TTuning& beforeTuning, uint8_t beforeCapo,
        const TTuning& afterTuning, uint8_t afterCapo);

protected:
    void Apply(bool forward) override;

private:
    TTuning BeforeTuning;
    uint8_t BeforeCapo;
    TTuning AfterTuning;
    uint8_t AfterCapo;
};
