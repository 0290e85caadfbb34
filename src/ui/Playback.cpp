#include "Playback.h"

#include "BoardGeometry.h"
#include "BoardTime.h"
#include "Errors.h"
#include "MidiOut.h"
#include "Song.h"
#include "Timer.h"

#include <algorithm>
#include <cstdint>

namespace {

// A loop marker is a thin mark centred on its position at the board's top edge.
constexpr int LoopMarkWidth = 3;
// One notch of a mouse wheel turns 120 eighths of a degree and scrolls the board this far.
constexpr int WheelNotch = 120;
constexpr int WheelNotchPixels = PixelsPerSecond; // a second of the song at full speed

// The window's timer restates the board's tick, since the form layer sees no core header.
static_assert(TTimer::SystemTickNs * PixelsPerSecond == 1'000'000'000);

// Sets the timer's rate to speed percent of the tempo at position: 120 quarter notes a minute is
// the board's own rate. Cheap when nothing changes, so each tick may call it.
void FollowTempo(TTimer& timer, int speedPercent, const TSong& song, int32_t position)
{
    timer.SetRate(int64_t { speedPercent } * song.Time.TempoAt(position), 100 * DefaultTempo);
}

// Tenths of a second as "m:ss.t".
QString TimeText(int64_t tenths)
{
    return QString("%1:%2.%3")
        .arg(tenths / 600)
        .arg(tenths / 10 % 60, 2, 10, QChar('0'))
        .arg(tenths % 10);
}

}

TPlayback::TPlayback(TForm& form, const TPlaybackControls& controls, TGuitar& guitar,
    const TSong& song, TBoardState& state, std::function<void()> onScrollChange)
    : Form(form)
    , Controls(controls)
    , Guitar(guitar)
    , Song(song)
    , State(state)
    , OnScrollChange(std::move(onScrollChange))
{ }

bool TPlayback::Playing() const
{
    return Controls.Timer->Enabled();
}

void TPlayback::AttachScrollHandler(bool attach)
{
    Controls.ScrollBar->OnChange = attach ? OnScrollChange : nullptr;
    Controls.ScrollBar->setEnabled(attach);
}

void TPlayback::Reset()
{
    if (Playing()) {
        // The running playback has scrolled the labels since LastScrollPos was taken.
        State.LastScrollPos = Controls.ScrollBar->Position();
    }
    Controls.Timer->SetEnabled(false);
    CountInAt = -1;
    AttachScrollHandler(true);
    Guitar.FPosition = 0;
    Controls.Line->SetLeft(0);
    Controls.ScrollBar->SetPosition(0);
    State.LastScrollPos = 0;
    ShowTime();
}

bool TPlayback::AtEnd() const
{
    return Controls.Line->Left() >= BoardRight || Guitar.FPosition >= SongEnd();
}

int TPlayback::CursorX(int32_t position) const
{
    return static_cast<int>(ZoomedX(position, State.Zoom) - Controls.ScrollBar->Position());
}

void TPlayback::Play()
{
    if (AtEnd())
        Reset(); // the last playback ran to the end: start again from the beginning
    if (const std::optional<int32_t> start
        = Marks.PlayFrom(Guitar.FPosition, Controls.Loop->isChecked()))
        MoveCursorTo(*start);
    FollowTempo(*Controls.Timer, Controls.Speed->value(), Song, Guitar.FPosition);
    if (Controls.CountIn->isChecked())
        StartCountIn();
    Controls.Timer->SetEnabled(true);
    AttachScrollHandler(false);
}

void TPlayback::Pause()
{
    Controls.Timer->SetEnabled(false);
    CountInAt = -1;
    State.LastScrollPos = Controls.ScrollBar->Position();
}

void TPlayback::StartCountIn()
{
    CountInClicks = ::CountInClicks(Song, Guitar.FPosition, 0);
    CountInLength = BarPixels(SignatureAt(Song, Guitar.FPosition));
    CountInAt = 0;
}

void TPlayback::CountInTick()
{
    const auto send = [this](TShortMsg message) { Guitar.SendChannelMsg(message); };
    for (const TClick& click : CountInClicks) {
        if (click.Position + ClickPixels == CountInAt)
            send(ClickOff(click));
        if (click.Position == CountInAt)
            send(ClickOn(click));
    }
    if (++CountInAt == CountInLength)
        CountInAt = -1;
}

void TPlayback::Tick()
{
    if (CountInAt >= 0) {
        try {
            CountInTick();
        } catch (const EMidiOutputError&) {
            Pause();
            throw;
        }
        return;
    }
    TScrollBar& scrollBar = *Controls.ScrollBar;
    const int x = Controls.Line->Left();
    const int64_t from = ZoomedX(Guitar.FPosition, State.Zoom);
    const int64_t to = ZoomedX(int64_t { Guitar.FPosition } + 1, State.Zoom);
    if (x < CursorScrollX || scrollBar.Position() == scrollBar.Max()) {
        Controls.Line->SetLeft(CursorX(Guitar.FPosition + 1));
    } else {
        // The board moves under the waiting cursor, as far as its range lets it.
        const auto scroll = static_cast<int>(
            std::min<int64_t>(scrollBar.Max(), scrollBar.Position() + (to - from)));
        Form.ShiftLabels(scrollBar.Position() - scroll);
        scrollBar.SetPosition(scroll);
        Controls.Line->SetLeft(CursorX(Guitar.FPosition + 1));
    }
    ++Guitar.FPosition;
    Guitar.FMetronome = Controls.Metronome->isChecked();
    try {
        Guitar.PlayPosition();
    } catch (const EMidiOutputError&) {
        // One box, not one per tick: playback waits on Pause while the user reads it.
        Pause();
        ShowTime();
        throw;
    }
    if (const std::optional<int32_t> target = LoopTarget()) {
        MoveCursorTo(*target);
        if (Controls.CountIn->isChecked() && Controls.CountEveryPass->isChecked())
            StartCountIn();
    } else if (AtEnd()) {
        Controls.Timer->SetEnabled(false);
        State.LastScrollPos = scrollBar.Position();
        AttachScrollHandler(true);
    }
    // The next tick comes at the tempo where the cursor now stands.
    FollowTempo(*Controls.Timer, Controls.Speed->value(), Song, Guitar.FPosition);
    ShowTime();
}

std::optional<int32_t> TPlayback::LoopTarget() const
{
    return Marks.Target(Guitar.FPosition, AtEnd(), Controls.Loop->isChecked());
}

void TPlayback::MoveCursorTo(int32_t position)
{
    TScrollBar& scrollBar = *Controls.ScrollBar;
    const int64_t x = ZoomedX(position, State.Zoom);
    const auto scroll
        = static_cast<int>(std::clamp<int64_t>(x - CursorScrollX, 0, scrollBar.Max()));
    // Playing, the bar's change handler is detached: the labels move here, once.
    if (!scrollBar.OnChange)
        Form.ShiftLabels(scrollBar.Position() - scroll);
    Controls.Line->SetLeft(static_cast<int>(x - scroll));
    scrollBar.SetPosition(scroll);
    Guitar.FPosition = position;
}

void TPlayback::FollowScroll()
{
    Guitar.FPosition = static_cast<int32_t>(ZoomedPosition(
        int64_t { Controls.Line->Left() } + Controls.ScrollBar->Position(), State.Zoom));
    ShowTime();
}

void TPlayback::FollowZoom()
{
    Controls.Line->SetLeft(CursorX(Guitar.FPosition));
    PlaceLoopMarks();
    ShowTime();
}

void TPlayback::MarkStart()
{
    Marks.MarkStart(Guitar.FPosition);
    PlaceLoopMarks();
}

void TPlayback::MarkEnd()
{
    Marks.MarkEnd(Guitar.FPosition);
    PlaceLoopMarks();
}

void TPlayback::ClearLoop()
{
    Marks.Clear();
    PlaceLoopMarks();
}

void TPlayback::PlaceLoopMarks()
{
    const auto place = [this](TShape* mark, const std::optional<int32_t>& position) {
        mark->SetLeft(position ? CursorX(*position) - LoopMarkWidth / 2 : ParkedLeft);
    };
    place(Controls.MarkA, Marks.Start());
    place(Controls.MarkB, Marks.End());
}

void TPlayback::SpeedChanged()
{
    FollowTempo(*Controls.Timer, Controls.Speed->value(), Song, Guitar.FPosition);
    // Bends, vibrato and short notes keep their lengths in real time.
    Guitar.FSpeedPercent = Controls.Speed->value();
    ShowTime();
}

void TPlayback::ShowTime()
{
    // A playback from the start runs to BoardRight plus the scroll range.
    const int speed = Controls.Speed->value();
    const std::pair shown { PixelsToTenths(Song.Time, Guitar.FPosition, speed),
        PixelsToTenths(Song.Time, SongEnd(), speed) };
    if (shown == ShownTime)
        return; // the text changes ten times a second, not on every tick
    ShownTime = shown;
    Controls.Time->setText(TimeText(shown.first) + " / " + TimeText(shown.second));
}

int32_t TPlayback::PositionAt(QPoint point) const
{
    return static_cast<int32_t>(
        ZoomedPosition(int64_t { std::clamp(point.x(), BoardArea.left(), BoardArea.right()) }
                + Controls.ScrollBar->Position(),
            State.Zoom));
}

int32_t TPlayback::SongEnd() const
{
    return static_cast<int32_t>(
        std::min<int64_t>(BoardRight + int64_t { State.SongScrollMax }, INT32_MAX));
}

void TPlayback::BoardMouseDown(TMouseButton button, Qt::KeyboardModifiers shift, QPoint point)
{
    if (button != TMouseButton::mbLeft || !BoardArea.contains(point))
        return;
    // A loop may be marked while playback runs; the cursor moves only at rest.
    if (shift & Qt::ShiftModifier)
        LoopDrag = TLoopDrag { PositionAt(point), Marks };
    if (Playing())
        return;
    Controls.Line->SetLeft(point.x());
    FollowScroll();
}

bool TPlayback::DragSpanTo(QPoint point)
{
    Marks = LoopDrag->Before;
    const bool marked = Marks.MarkSpan(Song.Bars, LoopDrag->From, PositionAt(point));
    PlaceLoopMarks();
    return marked;
}

void TPlayback::BoardMouseMove(QPoint point)
{
    if (LoopDrag)
        DragSpanTo(point);
}

void TPlayback::BoardMouseUp(TMouseButton button, QPoint point)
{
    if (!LoopDrag || button != TMouseButton::mbLeft)
        return;
    const bool marked = DragSpanTo(point);
    LoopDrag.reset();
    if (marked)
        Controls.Loop->setChecked(true);
}

void TPlayback::BoardDragLost()
{
    if (!LoopDrag)
        return;
    Marks = LoopDrag->Before;
    LoopDrag.reset();
    PlaceLoopMarks();
}

void TPlayback::BoardDoubleClick(TMouseButton button, QPoint point)
{
    if (button != TMouseButton::mbLeft || !BoardArea.contains(point))
        return;
    // With Shift held, the double click's press began a drag: the bar is what it marks.
    LoopDrag.reset();
    if (!Marks.MarkBar(Song.Bars, PositionAt(point), SongEnd()))
        return;
    PlaceLoopMarks();
    Controls.Loop->setChecked(true);
}

void TPlayback::BoardMouseWheel(QPoint point, QPoint angleDelta)
{
    if (!BoardArea.contains(point) || !Controls.ScrollBar->isEnabled())
        return;
    // Turning the wheel towards the user scrolls on through the song; part notches add up.
    WheelRest -= angleDelta.y() != 0 ? angleDelta.y() : angleDelta.x();
    const int notches = WheelRest / WheelNotch;
    WheelRest -= notches * WheelNotch;
    Controls.ScrollBar->SetPosition(static_cast<int>(Controls.ScrollBar->Position()
        + ZoomedX(int64_t { notches } * WheelNotchPixels, State.Zoom)));
}
