#pragma once

#include "BoardState.h"
#include "Forms.h"
#include "Metronome.h"
#include "PlayLoop.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TGuitar;
struct TSong;

// The controls playback and practice work with.
struct TPlaybackControls
{
    TTimer* Timer;
    TShape* Line; // the play cursor
    TScrollBar* ScrollBar;
    TSpinEdit* Speed;
    TCheckBox* Loop;
    TStaticText* Time;
    TShape* MarkA; // the loop's marks at the board's top edge
    TShape* MarkB;
    QAction* Metronome; // checkable: what the practice menu holds
    QAction* CountIn;
    QAction* CountEveryPass;
};

// Playback and practice: the cursor line that runs over the board and sounds the frets it
// reaches, Play, Pause and Reset, the loop between marks A and B, the speed, the time shown, and
// the clicks, drags and wheel turns on the board that place the cursor, mark a loop or scroll.
class TPlayback
{
public:
    // Plays song on guitar (both outlive playback); its loop follows the song's bar lines, and
    // the board's scroll position goes in state. onScrollChange is the scroll bar's change
    // handler, detached while playback runs.
    TPlayback(TForm& form, const TPlaybackControls& controls, TGuitar& guitar, const TSong& song,
        TBoardState& state, std::function<void()> onScrollChange);

    bool Playing() const;
    // Starts playback from the cursor, or from the start when the last playback ran to the end.
    void Play();
    // Stops playback where it is.
    void Pause();
    // Stops playback and rewinds to the start.
    void Reset();
    // One timer tick: the cursor or the labels move one pixel and the frets there sound, the
    // metronome's clicks with them; during a count-in the cursor waits and the bar's clicks sound.
    void Tick();

    // Puts the cursor over position as playing from the start would: the line runs to
    // CursorScrollX, then the board scrolls as far as it can, then the line runs on.
    void MoveCursorTo(int32_t position);
    // The cursor keeps its place over the board when the board scrolls.
    void FollowScroll();
    // The cursor and the loop's marks stand where their positions are on the rezoomed board.
    void FollowZoom();

    void MarkStart();
    void MarkEnd();
    // Removes both loop marks.
    void ClearLoop();
    // The marks scroll with the board however the bar moves.
    void PlaceLoopMarks();
    const TPlayLoop& Loop() const { return Marks; }

    void SpeedChanged();
    // The cursor's time and the song's length at the current speed.
    void ShowTime();

    // A press on the board away from any label places the cursor there; with Shift held it
    // also begins a drag that marks a loop.
    void BoardMouseDown(TMouseButton button, Qt::KeyboardModifiers shift, QPoint point);
    // While a Shift-drag runs, A and B span the press and the pointer, at the bar lines nearest
    // them; its release keeps that span and ticks Loop. A span of no length changes nothing.
    void BoardMouseMove(QPoint point);
    void BoardMouseUp(TMouseButton button, QPoint point);
    // A Shift-drag whose release went astray: the marks go back to where they were.
    void BoardDragLost();
    // A double click on the board marks the bar under it and ticks Loop.
    void BoardDoubleClick(TMouseButton button, QPoint point);
    // Turning the wheel over the board scrolls it.
    void BoardMouseWheel(QPoint point, QPoint angleDelta);

private:
    // While playback runs or is paused the user cannot scroll: playback alone moves the bar.
    void AttachScrollHandler(bool attach);
    // Where a tick that has just sounded FPosition goes on, when a loop sends it elsewhere.
    std::optional<int32_t> LoopTarget() const;
    // The board position under a point, the point held to the board's ends.
    int32_t PositionAt(QPoint point) const;
    // Begins a bar of clicks in the signature at the cursor, the cursor waiting.
    void StartCountIn();
    // One tick of the count-in: its clicks due now sound.
    void CountInTick();
    // Where a playback from the start ends: BoardRight plus the song's scroll range at 100 %.
    int32_t SongEnd() const;
    // Whether the cursor stands at the song's end or the board's right edge.
    bool AtEnd() const;
    // The cursor's x for a song position on the board as zoomed and scrolled.
    int CursorX(int32_t position) const;
    // Marks the Shift-drag's span, from its press to point, over the marks it began with;
    // false, leaving those, when the span has no length.
    bool DragSpanTo(QPoint point);

    TForm& Form;
    TPlaybackControls Controls;
    TGuitar& Guitar;
    const TSong& Song;
    TBoardState& State;
    std::function<void()> OnScrollChange;
    TPlayLoop Marks;
    // A Shift-drag marking a loop: the board position it was pressed at, and the marks before.
    struct TLoopDrag
    {
        int32_t From;
        TPlayLoop Before;
    };
    std::optional<TLoopDrag> LoopDrag;
    std::pair<int64_t, int64_t> ShownTime { -1, -1 };
    int WheelRest = 0;
    // The count-in's clicks, from its first tick at 0, and the tick it has reached; none after it.
    std::vector<TClick> CountInClicks;
    int64_t CountInAt = -1;
    int64_t CountInLength = 0;
};
