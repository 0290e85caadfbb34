#pragma once

#include "BoardGeometry.h"
#include "BoardMarks.h"
#include "BoardState.h"
#include "Forms.h"
#include "Song.h"
#include "SongView.h"

#include <functional>

// The board: a label for each fret entry laid over the string bars, scrolled by the scroll bar.
// Labels live on the window's surface; their Left plus the scroll position is their entry's
// position on the zoomed board: the position times the zoom.
class TBoardView : public TSongView
{
public:
    // Shows song, which outlives the board; state is the window's, shared with the other units.
    TBoardView(TForm& form, TScrollBar& scrollBar, const TSong& song, TBoardState& state);

    // Bound to every label ShowFrets makes: the window's mouse handlers.
    std::function<void(TGraphicControl*, TMouseButton, Qt::KeyboardModifiers, int, int)>
        OnLabelMouseDown;
    std::function<void(TGraphicControl*, TMouseButton, Qt::KeyboardModifiers, int, int)>
        OnLabelMouseUp;
    std::function<void(TGraphicControl*, Qt::KeyboardModifiers, int, int)> OnLabelMouseMove;
    // Before the board is cleared: playback rewinds and the fret box parks.
    std::function<void()> OnClearing;
    // After the song was cleared (ClearSong): the loop marks go.
    std::function<void()> OnSongCleared;
    // The scroll position changed: the cursor keeps its place over the board.
    std::function<void()> OnScrolled;
    // The song's length or scroll range changed: the time shown follows.
    std::function<void()> OnLengthChanged;

    // One label per song entry, string by string in the store's order, at the scroll position
    // the labels were last laid out for.
    void ShowFrets();
    // The labels follow the scroll bar to its new position.
    void ScrollBarChange();
    // The label of the entry at position on a string, nullptr if none.
    TLabel* FretLabel(uint16_t stringNo, int32_t position) const;
    // The scroll bar's position: what a label's Left adds to make its entry's position.
    int32_t ScrollPosition() const { return ScrollBar.Position(); }
    // Puts a label at a board position on a band's Top.
    void PlaceLabel(TLabel* label, int32_t position, int top) const;
    // The board position a label stands at, at the zoom and scroll shown.
    int32_t PositionOf(const TGraphicControl& label) const;
    // Shows the board at zoom percent (held to ZoomMin..ZoomMax) with song position anchor at
    // x anchorX where the scroll range allows; the labels are made anew.
    void SetZoom(int zoom, int32_t anchor, int anchorX);
    int Zoom() const { return State.Zoom; }
    // The song's scroll range at 100 %; the scroll bar's is zoomed.
    void SetScrollMax(int32_t songScrollMax);
    // The least zoom from 100 % up to ZoomFitMax at which no two notes on a string stand closer
    // than a label's width.
    int FitZoom() const;

    // TSongView
    void ClearBoard() override;
    void ClearSong() override;
    void ShowSong(int32_t scrollMax) override;
    int32_t ScrollMax() const override;
    void MoveFretLabel(const TFretPlace& from, const TFretPlace& to) override;
    void SetFretCaption(uint16_t stringNo, int32_t position, const QString& caption) override;

private:
    TForm& Form;
    TScrollBar& ScrollBar;
    const TSong& Song;
    TBoardState& State;
    void DestroyLabels();
    // Bar lines and technique marks around the labels.
    TBoardMarks Marks { Form, Song, ScrollBar, State.Zoom };
};
