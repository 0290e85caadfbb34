#pragma once

#include <QRect>

#include <climits>
#include <unordered_map>
#include <vector>

class TGraphicControl;

// The form's labels by where they lie, so painting and hit-testing touch only the few in view,
// not every label of a long song. Labels keep their bounds before a shift they all share, so
// moving every label sideways (scrolling the board) is one addition.
class TLabelIndex
{
public:
    // The shift every label's bounds get; a label keeps a reference so its Left costs one load.
    const int& Shift() const { return LabelShift; }
    void ShiftBy(int dx) { LabelShift += dx; }

    // A new label, not yet placed.
    void Insert();
    // A label that goes; bounds as last placed (before the shift).
    void Erase(TGraphicControl* label, const QRect& bounds);
    // A label placed anew; bounds before the shift.
    void Move(TGraphicControl* label, const QRect& from, const QRect& to);

    // Adds the labels that meet area (in form coordinates, after the shift) to found; a label
    // that reaches into two buckets is added twice.
    void Collect(const QRect& area, std::vector<TGraphicControl*>& found) const;
    // Rows between which labels have been placed since the index last emptied; null if none.
    QRect Band(int width) const;

private:
    // Each label is listed in every bucket of BucketWidth pixels (before the shift) that its
    // bounds reach into.
    static constexpr int BucketWidth = 256;
    void Add(TGraphicControl* label, const QRect& bounds);
    void Remove(TGraphicControl* label, const QRect& bounds);

    std::unordered_map<int, std::vector<TGraphicControl*>> Buckets;
    int LabelShift = 0;
    int Count = 0;
    int BandTop = INT_MAX;
    int BandBottom = INT_MIN;
};
