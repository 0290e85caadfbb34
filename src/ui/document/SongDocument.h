#pragma once

#include "Song.h"
#include "SongCommands.h"
#include "SongEditor.h"
#include "SongExport.h"
#include "SongSource.h"
#include "SongView.h"
#include "UndoSteps.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QWidget;

// The song as a document: the song the board shows, the steps to undo and redo, whether it has
// unsaved changes, and the commands that change, replace, write and export it. It holds the song
// and is its one writer; it shows the song through a TSongView, and every change it makes goes
// through there.
class TSongDocument
{
public:
    // The undo steps belong to parent (the window).
    explicit TSongDocument(QObject* parent);
    ~TSongDocument();
    TSongDocument(const TSongDocument&) = delete;
    TSongDocument& operator=(const TSongDocument&) = delete;

    // Drags, fret edits, tuning changes, Load and Open as steps to undo and redo, within their
    // budget; clean while the song has no unsaved changes: right after Load, Open or Save, and
    // again whenever undo or redo come back to such a state.
    TUndoSteps* UndoSteps() const { return Steps; }
    bool IsModified() const { return !Steps->IsClean(); }

    // Replaces the song with the tab text read plainly or smartly (Load), and gives the note on
    // what the reading found with the blocks it left out. The board is cleared even when reading
    // fails: undo brings back the song it held. A long reading shows its progress over parent.
    TLoadedTab Load(QWidget* parent, std::string_view text, bool smart, bool repeats, bool rhythm);
    // Replaces the song with a song file's (Open). The whole file is read and checked before
    // anything changes: a bad file or a mistyped name leaves the song as it was.
    void Open(const QString& fileName);
    // The text of a tab text file for the box (Import), or the file's error; a file with a line
    // too long for the box is refused (CheckTabLines). windows1252 tells the text was read so.
    std::string ReadTabFile(const QString& fileName, bool* windows1252 = nullptr) const;
    // Writes the song as a song file and counts it as saved.
    void Save(const QString& fileName);
    // Writes the song to a file as kind, at the speed in percent; a long export shows its
    // progress over parent, with Cancel.
    void Export(QWidget* parent, const QString& fileName, TExportKind kind, int speedPercent) const;

    // Before the song is replaced or the window closed: true when the song has no unsaved
    // changes, or the user saved them (save gives true once written) or chose to discard them;
    // false when the user cancelled or the save did not happen. The question is a box on parent.
    bool ConfirmDiscard(QWidget* parent, const std::function<bool()>& save) const;

    // The board that shows the song, made with the song to read (Song()); view outlives the
    // document, and is given before any command runs.
    void ShowIn(TSongView& view) { Editor.ShowIn(view); }
    // The song, read only; it stays at this address as long as the document lives.
    const TSong& Song() const { return Model; }
    // The tuning and capo the song sounds with now.
    const TTuning& Tuning() const { return Model.Tuning; }
    uint8_t Capo() const { return Model.Capo; }
    // Retunes the song or sets its capo as a step to undo; the next notes sound the new pitch.
    void ChangeTuning(const TTuning& tuning, uint8_t capo);
    // After the tuning or capo changed, also by Load, Open, undo and redo.
    std::function<void()> OnTuningChanged;

    // The user dropped a fret label at to: its entry moves there from from, with its marks, as
    // a step to undo unless it stayed where it was. A place that is taken throws EListError and
    // leaves the entry where it was.
    void MoveFret(const TFretPlace& from, const TFretPlace& to);
    // The user typed text over the label of the entry at position on a string, whose caption was
    // before: the entry takes the fret and marks it writes, as a step to undo when the caption
    // changes. Text that is no fret throws and changes nothing.
    void EditFret(uint16_t stringNo, int32_t position, const QString& before, const QString& after);

    // Rewinds, destroys every fret label, parks the fret box and empties the song's entries,
    // length and bar lines, with no step to undo.
    void ClearBoard();
    // Changes the song in place with no step to undo and nothing shown: for tests and benchmarks
    // that set a board up, then lay it out (TBoardView::ShowFrets).
    void Arrange(const std::function<void(TSong&)>& change) { change(Model); }

private:
    // Puts back the song TakeSong gave when a command ran out of memory half-way.
    void RestoreSong(TBoardSong previous);
    // Records a command that replaced the song (step names it: "Load", "Open") as a step to
    // undo; previous is the song TakeSong gave. The new song counts as saved.
    void SongReplaced(const QString& step, TBoardSong previous);

    // Pushes a step done; the states it makes unreachable are forgotten.
    void Push(TSongCommand* step);
    // The state now matches a file or a freshly read song.
    void MarkClean();

    TSong Model;
    // What the undo steps and the commands change the song and the board through.
    TSongEditor Editor;
    TUndoSteps* Steps;
};
