/*
 * The fret and tuning steps pass their after or before state depending on the direction. The
 * replace step ignores the direction and swaps its packed song with the board's song each time.
 * Undo and Redo reach the editor only through Apply.
 */
#include "SongCommands.h"

#include "LoadProgress.h"

#include <optional>
#include <utility>

TSongCommand::TSongCommand(TSongEditor& editor, const QString& text)
    : Editor(editor)
    , Name(text)
{ }

TMoveFretCommand::TMoveFretCommand(
    TSongEditor& editor, const TFretPlace& from, const TFretPlace& to)
    : TSongCommand(editor, "Move Fret")
    , From(from)
    , To(to)
{ }

void TMoveFretCommand::Apply(bool forward)
{
    // Undo moves the entry back from To to From.
    Editor.MoveFret(forward ? From : To, forward ? To : From);
}

TEditFretCommand::TEditFretCommand(TSongEditor& editor, uint16_t stringNo, int32_t position,
    const QString& before, const QString& after)
    : TSongCommand(editor, "Edit Fret")
    , StringNo(stringNo)
    , Position(position)
    , Before(before)
    , After(after)
{ }

void TEditFretCommand::Apply(bool forward)
{
    Editor.SetFret(StringNo, Position, forward ? After : Before);
}

TReplaceSongCommand::TReplaceSongCommand(
    TSongEditor& editor, const QString& text, TBoardSong previous)
    : TSongCommand(editor, text)
    , Other(std::move(previous.Song))
    , OtherScrollMax(previous.ScrollMax)
{ }

void TReplaceSongCommand::Apply(bool)
{
    // Unpacking and packing need no window; laying out the board stays on the window's thread.
    std::optional<TWorkAside> aside;
    // Counts both songs: 60,000 entries on the board plus 50,000 packed reach 100,000 and move the
    // packing work onto a TWorkAside.
    if (Other.Entries() + Editor.EntryCount() >= ReplaceAsideEntries)
        aside.emplace(Editor.DialogParent(), QString("Replacing the song..."));
    // Runs the work through the aside when there is one, and otherwise in place.
    const auto run = [&aside](const std::function<void()>& work) {
        if (aside)
            aside->Run(work);
        else
            work();
    };
    TSong unpacked;
    run([&] { unpacked = Other.Unpack(); });
    if (aside)
        aside->Say("Laying out the board...");
    // Taken only after unpacking has returned, so a throwing unpack leaves the board and Other as
    // they were.
    TBoardSong current = Editor.TakeSong();
    Editor.PutSong({ std::move(unpacked), OtherScrollMax });
    run([&] { Other = TCompactSong(std::move(current.Song)); });
    // Other now holds the song that was on the board, so the next Apply swaps back.
    OtherScrollMax = current.ScrollMax;
    Editor.ReleaseFreedMemory();
}

// A step that changes both tuning and capo is named Change Tuning; a step that changes only the
// capo is named Change Capo.
TChangeTuningCommand::TChangeTuningCommand(TSongEditor& editor, const TTuning& beforeTuning,
    uint8_t beforeCapo, const TTuning& afterTuning, uint8_t afterCapo)
    : TSongCommand(editor, beforeTuning != afterTuning ? "Change Tuning" : "Change Capo")
    , BeforeTuning(beforeTuning)
    , BeforeCapo(beforeCapo)
    , AfterTuning(afterTuning)
    , AfterCapo(afterCapo)
{ }

void TChangeTuningCommand::Apply(bool forward)
{
    Editor.SetTuning(forward ? AfterTuning : BeforeTuning, forward ? AfterCapo : BeforeCapo);
}
