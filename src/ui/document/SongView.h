#pragma once

#include <QString>

#include <cstdint>

// Where an entry and its label stood.
struct TFretPlace
{
    uint16_t StringNo;
    int32_t Position;
    int Top; // the label's Top
};

// What the song document and its undo steps ask of the board that shows the song. The board reads
// the song; the document alone changes it.
class TSongView
{
public:
    virtual ~TSongView() = default;

    // Before the song is emptied: rewinds playback, destroys every fret label, parks the fret box
    // and empties the scroll range, repainting where the song's bar lines stand.
    virtual void ClearBoard() = 0;
    // ClearBoard, and the loop's marks go.
    virtual void ClearSong() = 0;
    // Lays out the song's entries and bar lines on the cleared board, with a scroll range.
    virtual void ShowSong(int32_t scrollMax) = 0;
    // The scroll range the song was laid out with.
    virtual int32_t ScrollMax() const = 0;
    // Moves the label of an entry that moved from one place to another, if it has one.
    virtual void MoveFretLabel(const TFretPlace& from, const TFretPlace& to) = 0;
    // Sets the caption of the label of the entry at position on a string, if it has one.
    virtual void SetFretCaption(uint16_t stringNo, int32_t position, const QString& caption) = 0;
};
