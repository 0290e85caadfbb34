/*
 * Indexes labels in buckets by their x range before the shift, so a query touches only the buckets
 * an area spans. It also tracks the band of rows where labels have been placed. Labels are counted
 * on Insert but listed only once Move places them.
 */
#include "LabelIndex.h"

#include "GraphicControls.h"

#include <algorithm>

namespace {

// Bucket of an x coordinate, rounding down for negative ones too.
int BucketOf(int x, int width)
{
    // Plain division rounds toward zero. With width 256, x = -1 gives -1 here rather than 0, and x
    // = -257 gives -2.
    return x >= 0 ? x / width : -((-x + width - 1) / width);
}

}

void TLabelIndex::Insert()
{
    ++Count;
}

void TLabelIndex::Erase(TGraphicControl* label, const QRect& bounds)
{
    Remove(label, bounds);
    // The band only grows while labels remain, and it resets when the last one goes.
    if (--Count == 0) {
        BandTop = INT_MAX;
        BandBottom = INT_MIN;
    }
}

void TLabelIndex::Move(TGraphicControl* label, const QRect& from, const QRect& to)
{
    Remove(label, from);
    Add(label, to);
    BandTop = std::min(BandTop, to.top());
    BandBottom = std::max(BandBottom, to.bottom());
}

void TLabelIndex::Add(TGraphicControl* label, const QRect& bounds)
{
    if (bounds.isEmpty())
        return;
    // right() is inclusive: a label at 200 that is 100 wide ends at 299, so it is listed in
    // buckets 0 and 1.
    const int last = BucketOf(bounds.right(), BucketWidth);
    for (int bucket = BucketOf(bounds.left(), BucketWidth); bucket <= last; ++bucket)
        Buckets[bucket].push_back(label);
}

void TLabelIndex::Remove(TGraphicControl* label, const QRect& bounds)
{
    if (bounds.isEmpty())
        return;
    const int last = BucketOf(bounds.right(), BucketWidth);
    for (int bucket = BucketOf(bounds.left(), BucketWidth); bucket <= last; ++bucket) {
        const auto found = Buckets.find(bucket);
        if (found == Buckets.end())
            continue;
        std::vector<TGraphicControl*>& labels = found->second;
        const auto at = std::find(labels.rbegin(), labels.rend(), label);
        if (at != labels.rend()) {
            *at = labels.back();
            labels.pop_back();
        }
        if (labels.empty())
            Buckets.erase(found);
    }
}

void TLabelIndex::Collect(const QRect& area, std::vector<TGraphicControl*>& found) const
{
    // The area is shifted back to stored coordinates to pick buckets, and each label is then
    // tested on its shifted bounds.
    const int last = BucketOf(area.right() - LabelShift, BucketWidth);
    for (int bucket = BucketOf(area.left() - LabelShift, BucketWidth); bucket <= last; ++bucket) {
        const auto labels = Buckets.find(bucket);
        if (labels == Buckets.end())
            continue;
        for (TGraphicControl* label : labels->second)
            if (label->BoundsRect().intersects(area))
                found.push_back(label);
    }
}

QRect TLabelIndex::Band(int width) const
{
    // Labels counted but never placed leave the band inverted, which also gives a null rect.
    if (Count == 0 || BandTop > BandBottom)
        return QRect();
    return QRect(0, BandTop, width, BandBottom - BandTop + 1);
}
