#pragma once

#include "Song.h"
#include "SongView.h"

#include <cstdint>
#include <functional>

class QWidget;

// A whole song as the board holds it, with the scroll range it was laid out with.
struct TBoardSong
{
    TSong Song;
    int32_t ScrollMax = 0;
};

// What the undo steps act on: the document's song and the board that shows it. Each change
// goes to both, so the board always shows the song.
class TSongEditor
{
public:
    // The song outlives the editor; onTuningChanged hears of every SetTuning.
    TSongEditor(TSong& song, std::function<void()> onTuningChanged);
    // The board that shows the song, which outlives the editor; set before the first change.
    void ShowIn(TSongView& view) { View = &view; }
    // The window a long change shows its dialog over (none: over no window).
    void SetWindow(QWidget* window) { Window = window; }
    QWidget* DialogParent() const { return Window; }
    // How many entries the song has, on all strings.
    int64_t EntryCount() const;

    // Moves the entry at from, with its marks, to to. A place that is taken throws EListError and
    // leaves the entry where it was.
    void MoveEntry(const TFretPlace& from, const TFretPlace& to);
    // MoveEntry, and the entry's label follows.
    void MoveFret(const TFretPlace& from, const TFretPlace& to);
    // Sets the fret of the entry at position on a string from text (a caption, or what the user
    // typed), marks and all (TSong::SetFretText).
    void SetFretText(uint16_t stringNo, int32_t position, const QString& text);
    // SetFretText from a caption, the text the entry's fret was last set from, and its label's.
    void SetFret(uint16_t stringNo, int32_t position, const QString& caption);
    // Sets the tuning and capo the song sounds with.
    void SetTuning(const TTuning& tuning, uint8_t capo);
    // The song on the board, moved out; the board, the loop, the song's entries, length and bar
    // lines are cleared. The tuning and capo stay until the next song is put.
    TBoardSong TakeSong();
    // Lays out a song on the cleared board.
    void PutSong(TBoardSong song);
    // Empties the board and the song's entries, length and bar lines; the loop stays. A large
    // song's memory goes back to the system.
    void ClearBoard();
    // Hands the memory of a large song that went back to the system.
    void ReleaseFreedMemory() const;

private:
    TSong& Song;
    TSongView* View = nullptr;
    QWidget* Window = nullptr;
    std::function<void()> OnTuningChanged;
};
