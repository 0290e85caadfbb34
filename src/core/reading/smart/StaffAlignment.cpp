#include "StaffAlignment.h"

#include <algorithm>
#include <string>

namespace {

std::string Plural(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Whether at most one bar of a has no bar of b in the next column on either side.
bool BarsMatch(const TColumnPool& bars, const TPart& a, const TPart& b)
{
    const uint32_t* barsB = bars.Data() + b.FirstBar;
    const uint32_t* endB = barsB + b.BarCount;
    const uint32_t* barsA = bars.Data() + a.FirstBar;
    size_t unmatched = 0;
    for (const uint32_t* bar = barsA; bar != barsA + a.BarCount; ++bar) {
        const size_t column = *bar;
        while (barsB != endB && *barsB + 1 < column)
            ++barsB;
        unmatched += (barsB == endB || *barsB > column + 1) ? 1 : 0;
        if (unmatched > 1)
            return false;
    }
    return true;
}

// Whether a and b have as many bars, each a column at most from the other's: then every bar
// of either has one of the other beside it.
bool BarsPaired(const TColumnPool& bars, const TPart& a, const TPart& b)
{
    if (a.BarCount != b.BarCount)
        return false;
    const uint32_t* barsA = bars.Data() + a.FirstBar;
    const uint32_t* barsB = bars.Data() + b.FirstBar;
    bool close = true;
    for (size_t k = 0; k < a.BarCount; ++k)
        close &= barsA[k] + 1 - barsB[k] <= 2;
    return close;
}

// Whether every bar of a before column end has a bar of b in the next column on either side.
bool BarsMatchBefore(const TColumnPool& bars, const TPart& a, const TPart& b, size_t end)
{
    const uint32_t* barsB = bars.Data() + b.FirstBar;
    const uint32_t* endB = barsB + b.BarCount;
    const uint32_t* barsA = bars.Data() + a.FirstBar;
    for (const uint32_t* bar = barsA; bar != barsA + a.BarCount && *bar < end; ++bar) {
        while (barsB != endB && *barsB + 1 < *bar)
            ++barsB;
        if (barsB == endB || *barsB > *bar + 1)
            return false;
    }
    return true;
}

// A hand-typed staff: a line that stops early, or without its closing bar, where the other goes
// on; every bar the two share the length of has its pair, the short line at least two.
bool Ragged(const TColumnPool& bars, const TPart& a, const TPart& b)
{
    const TPart& shorter = a.End <= b.End ? a : b;
    const TPart& longer = a.End <= b.End ? b : a;
    return shorter.BarCount >= 2 && BarsMatchBefore(bars, shorter, longer, shorter.End)
        && BarsMatchBefore(bars, longer, shorter, shorter.End);
}

bool Aligned(const TColumnPool& bars, const TPart& a, const TPart& b)
{
    if (a.Start != b.Start)
        return false;
    return (std::max(a.End, b.End) - std::min(a.End, b.End) <= EndSlack
               && (BarsPaired(bars, a, b) || (BarsMatch(bars, a, b) && BarsMatch(bars, b, a))))
        || Ragged(bars, a, b);
}

bool SameShape(const TColumnPool& bars, const TPart& a, const TPart& b)
{
    if (a.Start != b.Start || a.End != b.End || a.Named != b.Named || a.BarCount != b.BarCount)
        return false;
    // A few bars each: a loop costs less than a call to compare them.
    const uint32_t* barsA = bars.Data() + a.FirstBar;
    const uint32_t* barsB = bars.Data() + b.FirstBar;
    for (size_t k = 0; k < a.BarCount; ++k)
        if (barsA[k] != barsB[k])
            return false;
    return true;
}

// Whether the parts partNo of six lines are aligned with each other, and how many of their
// pairs have the very same shape. Inline: ChooseStaffs asks it at every line of a block.
inline bool StaffAligned(
    const TColumnPool& bars, const TLine* lines, size_t partNo, int64_t* sameShapes = nullptr)
{
    // Most staffs are six lines of the very same shape.
    bool allSame = lines[0].PartCount > partNo;
    for (size_t s = 1; s < StringsPerStaff && allSame; ++s)
        allSame = lines[s].PartCount > partNo
            && SameShape(bars, lines[0].Parts[partNo], lines[s].Parts[partNo]);
    if (allSame) {
        if (sameShapes)
            *sameShapes = 15;
        return true;
    }
    int64_t same = 0;
    for (size_t s = 0; s < StringsPerStaff; ++s) {
        if (lines[s].PartCount <= partNo)
            return false;
        for (size_t t = s + 1; t < StringsPerStaff; ++t) {
            if (lines[t].PartCount <= partNo)
                return false;
            const TPart& a = lines[s].Parts[partNo];
            const TPart& b = lines[t].Parts[partNo];
            // Lines of the same shape are aligned.
            if (SameShape(bars, a, b))
                ++same;
            else if (!Aligned(bars, a, b))
                return false;
        }
    }
    if (sameShapes)
        *sameShapes = same;
    return true;
}

}

bool PartsAligned(const TColumnPool& bars, const TLine* lines, size_t partNo)
{
    return StaffAligned(bars, lines, partNo);
}

void ChooseStaffs(const TBlock& block, std::vector<TBestStaffs>& best)
{
    const size_t count = block.Lines.size();
    best.assign(count + 1, TBestStaffs {});
    for (size_t i = count; i-- > 0;) {
        TBestStaffs here = best[i + 1];
        here.TakeStaff = false;
        int64_t sameShapes = 0;
        if (i + StringsPerStaff <= count
            && StaffAligned(block.BarPool, &block.Lines[i], 0, &sameShapes)) {
            const TBestStaffs& rest = best[i + StringsPerStaff];
            const TBestStaffs staff { rest.Staffs + 1, rest.SameShapes + sameShapes, rest.Ways,
                true };
            if (staff.Staffs > here.Staffs
                || (staff.Staffs == here.Staffs && staff.SameShapes > here.SameShapes))
                here = staff;
            else if (staff.Staffs == here.Staffs && staff.SameShapes == here.SameShapes)
                here.Ways = std::min(2, here.Ways + staff.Ways);
        }
        best[i] = here;
    }
}

void SkipAmbiguous(const TBlock& block, std::vector<TSkippedBlock>& skipped)
{
    const size_t count = block.Lines.size();
    skipped.push_back({ block.Lines[0].LineNo, static_cast<int64_t>(count),
        std::to_string(count) + " lines, six of them align in more than one way" });
}

void SkipLeftOut(
    const TBlock& block, size_t first, size_t count, std::vector<TSkippedBlock>& skipped)
{
    const bool named = std::any_of(block.Lines.begin() + static_cast<ptrdiff_t>(first),
        block.Lines.begin() + static_cast<ptrdiff_t>(first + count),
        [](const TLine& line) { return line.Parts[0].Named; });
    if (count == 0 || (count <= 2 && !named))
        return;
    skipped.push_back({ block.Lines[first].LineNo, static_cast<int64_t>(count),
        count < StringsPerStaff ? Plural(count, "string line", "string lines")
            : count == StringsPerStaff
            ? std::string("6 lines, not aligned")
            : std::to_string(count) + " lines, no six of them aligned" });
}
