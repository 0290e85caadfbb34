#include "BoardView.h"

#include "NoteMarks.h"

#include <unordered_map>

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
        auto* label = new TLabel(&Form,
            QRect(entry.Position - State.LastScrollPos, LabelTop(entry.StringNo), LabelWidth,
                LabelHeight),
            caption->second, ColorFromValue(LabelColor), LabelTypeColor, TAlignment::taCenter);
        label->OnMouseDown = OnLabelMouseDown;
        label->OnMouseUp = OnLabelMouseUp;
        label->OnMouseMove = OnLabelMouseMove;
    }
}

void TBoardView::ClearBoard()
{
    TUpdateBatch batch(&Form);
    if (OnClearing)
        OnClearing();
    for (int i = Form.ComponentCount() - 1; i >= 0; --i) {
        TComponent* component = Form.Component(i);
        if (component->Kind() == TComponent::TKind::Label)
            Form.DestroyComponent(component);
    }
    ScrollBar.SetMax(0);
    // Bar lines are drawn on the board itself, not by labels: their area is repainted.
    if (!Song.Bars.empty())
        Form.InvalidateRect(BoardArea);
    if (OnLengthChanged)
        OnLengthChanged();
}

void TBoardView::ScrollBarChange()
{
    Form.ShiftLabels(State.LastScrollPos - ScrollBar.Position());
    State.LastScrollPos = ScrollBar.Position();
    if (OnScrolled)
        OnScrolled();
}

TLabel* TBoardView::FretLabel(uint16_t stringNo, int32_t position) const
{
    const int64_t scroll = ScrollBar.Position();
    for (int i = Form.ComponentCount() - 1; i >= 0; --i) {
        TComponent* component = Form.Component(i);
        if (component->Kind() != TComponent::TKind::Label)
            continue;
        auto* label = static_cast<TLabel*>(component);
        if (label->Left() + scroll == position && StringBand(label->Top()) == stringNo)
            return label;
    }
    return nullptr;
}

void TBoardView::PlaceLabel(TLabel* label, int32_t position, int top) const
{
    label->SetBounds(position - ScrollBar.Position(), top, label->Width(), label->Height());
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
    ScrollBar.SetMax(scrollMax);
    State.LastScrollPos = 0;
    if (OnLengthChanged)
        OnLengthChanged();
}

int32_t TBoardView::ScrollMax() const
{
    return ScrollBar.Max();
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
