/*
 * Keeps one label on the form for each fret entry of the song, placed at its zoomed position less
 * the scroll position, and keeps the scroll bar's range in step with the song and the zoom.
 * Scrolling shifts the existing labels, while a zoom change destroys them and makes them anew.
 * Labels are found again by comparing Left plus the scroll position with an entry's zoomed
 * position on the same string band. The zoom, the scroll position last laid out and the unzoomed
 * scroll range live in the shared TBoardState, and the On... callbacks let the window follow
 * clears, scrolls and length changes.
 */
#include "BoardView.h"

#include "NoteMarks.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t LabelColor = 8404992;

}

TBoardView::TBoardView(TForm& form, TScrollBar& scrollBar, const TSong& song, TBoardState& state)
    : Form(form)
    , ScrollBar(scrollBar)
    , Song(song)
    , State(state)
{ }

void TBoardView::ShowFrets()
{
    TUpdateBatch batch(&Form);
    // A song repeats a few fret numbers many times: the labels share their caption texts.
    std::unordered_map<uint32_t, QString> captions;
    for (const TFretEntry& entry : FretEntries(Song.Strings)) {
        // A marked note shows its marks with the number ("7b9", "5h", "x", "<12>").
        const uint32_t key = entry.Fret | uint32_t { entry.Marks.Bits() } << 16;
        auto caption = captions.find(key);
        if (caption == captions.end())
            caption
                = captions.emplace(key, QString::fromStdString(FretText(entry.Fret, entry.Marks)))
                      .first;
        // Left is the zoomed position less LastScrollPos, the relation FretLabel and PositionOf
        // undo.
        auto* label = new TLabel(&Form,
            QRect(static_cast<int>(ZoomedX(entry.Position, State.Zoom) - State.LastScrollPos),
                LabelTop(entry.StringNo), LabelWidth, LabelHeight),
            caption->second, ColorFromValue(LabelColor), LabelTypeColor, TAlignment::taCenter);
        label->OnMouseDown = OnLabelMouseDown;
        label->OnMouseUp = OnLabelMouseUp;
        label->OnMouseMove = OnLabelMouseMove;
    }
}

void TBoardView::DestroyLabels()
{
    // Goes backwards so that destroying a component does not shift the indices still to visit.
    for (int i = Form.ComponentCount() - 1; i >= 0; --i) {
        TComponent* component = Form.Component(i);
        if (component->Kind() == TComponent::TKind::Label)
            Form.DestroyComponent(component);
    }
}

void TBoardView::ClearBoard()
{
    TUpdateBatch batch(&Form);
    if (OnClearing)
        OnClearing();
    DestroyLabels();
    State.SongScrollMax = 0;
    ScrollBar.SetMax(0);
    // Bar lines are drawn on the board itself, not by labels: their area is repainted.
    if (!Song.Bars.empty())
        Form.InvalidateRect(BoardArea);
    if (OnLengthChanged)
        OnLengthChanged();
}

void TBoardView::ScrollBarChange()
{
    // Labels move by the change in position. From 100 to 160 they shift by -60, so Left plus the
    // scroll position stays equal to the zoomed position.
    Form.ShiftLabels(State.LastScrollPos - ScrollBar.Position());
    State.LastScrollPos = ScrollBar.Position();
    if (OnScrolled)
        OnScrolled();
}

TLabel* TBoardView::FretLabel(uint16_t stringNo, int32_t position) const
{
    const int64_t scroll = ScrollBar.Position();
    const int64_t x = ZoomedX(position, State.Zoom);
    for (int i = Form.ComponentCount() - 1; i >= 0; --i) {
        TComponent* component = Form.Component(i);
        if (component->Kind() != TComponent::TKind::Label)
            continue;
        auto* label = static_cast<TLabel*>(component);
        // Matches exactly only, so a label dragged off its place, or standing on another band, is
        // not found.
        if (label->Left() + scroll == x && StringBand(label->Top()) == stringNo)
            return label;
    }
    return nullptr;
}

void TBoardView::PlaceLabel(TLabel* label, int32_t position, int top) const
{
    label->SetBounds(static_cast<int>(ZoomedX(position, State.Zoom) - ScrollBar.Position()), top,
        label->Width(), label->Height());
}

int32_t TBoardView::PositionOf(const TGraphicControl& label) const
{
    // Widened to 64 bits so that Left plus the scroll position cannot overflow before the zoom is
    // taken back out.
    return static_cast<int32_t>(
        ZoomedPosition(int64_t { label.Left() } + ScrollBar.Position(), State.Zoom));
}

void TBoardView::ClearSong()
{
    ClearBoard();
    if (OnSongCleared)
        OnSongCleared();
}

void TBoardView::ShowSong(int32_t scrollMax)
{
    ShowFrets();
    if (!Song.Bars.empty())
        Form.InvalidateRect(BoardArea);
    SetScrollMax(scrollMax);
    State.LastScrollPos = 0;
    if (OnLengthChanged)
        OnLengthChanged();
}

void TBoardView::SetScrollMax(int32_t songScrollMax)
{
    State.SongScrollMax = songScrollMax;
    ScrollBar.SetMax(ZoomedScrollMax(songScrollMax, State.Zoom));
}

int32_t TBoardView::ScrollMax() const
{
    return State.SongScrollMax;
}

void TBoardView::SetZoom(int zoom, int32_t anchor, int anchorX)
{
    zoom = std::clamp(zoom, ZoomMin, ZoomMax);
    TUpdateBatch batch(&Form);
    DestroyLabels();
    State.Zoom = zoom;
    // The anchor keeps its place on the board; the bar's change handler must not move the
    // cursor meanwhile.
    const std::function<void()> onChange = std::exchange(ScrollBar.OnChange, nullptr);
    const int32_t max = ZoomedScrollMax(State.SongScrollMax, zoom);
    ScrollBar.SetMax(max);
    // For example, an anchor zoomed to 5000 with anchorX 300 gives 4700. The value is held to
    // 0..max, so at an end of the range the anchor moves off anchorX.
    ScrollBar.SetPosition(
        static_cast<int>(std::clamp<int64_t>(ZoomedX(anchor, zoom) - anchorX, 0, max)));
    ScrollBar.OnChange = onChange;
    // Set by hand because ScrollBarChange did not run; ShowFrets lays the new labels out by it.
    State.LastScrollPos = ScrollBar.Position();
    ShowFrets();
    Form.InvalidateRect(BoardArea);
}

int TBoardView::FitZoom() const
{
    // The closest two notes on one string decide: one label width apart.
    int32_t closest = INT32_MAX;
    // One vector is reused per string. Equal positions are skipped, so two entries at one place do
    // not count as closest.
    std::vector<int32_t> positions;
    for (const TFretList& entries : Song.Strings) {
        positions.clear();
        for (int i = 0; i < entries.Count(); ++i)
            positions.push_back(entries.At(i).Position);
        std::sort(positions.begin(), positions.end());
        for (size_t i = 1; i < positions.size(); ++i)
            if (positions[i] > positions[i - 1])
                closest = std::min(closest, positions[i] - positions[i - 1]);
    }
    if (closest == INT32_MAX)
        return ZoomNormal;
    // Rounded up. With LabelWidth times ZoomNormal at 2000 and closest at 15, (2000 + 14) / 15 =
    // 134, so notes 15 apart end up at least a label width apart.
    const int64_t zoom = (int64_t { LabelWidth } * ZoomNormal + closest - 1) / closest;
    return static_cast<int>(std::clamp<int64_t>(zoom, ZoomNormal, ZoomFitMax));
}

void TBoardView::MoveFretLabel(const TFretPlace& from, const TFretPlace& to)
{
    if (TLabel* label = FretLabel(from.StringNo, from.Position))
        PlaceLabel(label, to.Position, to.Top);
}

void TBoardView::SetFretCaption(uint16_t stringNo, int32_t position, const QString& caption)
{
    if (TLabel* label = FretLabel(stringNo, position))
        label->SetCaption(caption);
}
