/*
 * Stores each string's fret entries in a sorted vector fed by an unsorted pending batch. Add
 * checks the position against a hash set of every stored position, appends to the batch and counts
 * entries with marks. Any read by index or key first calls Settle, which sorts the batch by rank
 * and merges it into the sorted part. TSong's fret methods check the string number through
 * StringList and hand the index or position to that string's list.
 */
#include "Song.h"

#include "BoardTime.h"
#include "Errors.h"
#include "IntText.h"
#include "KeyCompare.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Keys compare as text (CompareKeys); their ranks keep that order without making texts.
bool KeyLess(const TFretList::TEntry& a, const TFretList::TEntry& b)
{
    return a.Rank < b.Rank;
}

}

int TFretList::Count() const
{
    // Counts pending entries too, so an index can be checked before anything is settled.
    return static_cast<int>(Sorted.size() + Pending.size());
}

void TFretList::Add(int32_t position, TFret fret)
{
    // The set also holds pending positions, so a duplicate inside an unsettled batch is caught
    // here, before anything changes.
    if (!Positions.insert(position).second)
        throw EListError("String list does not allow duplicates");
    Pending.push_back({ KeyRank(position), position, fret });
    Marked += fret.Marks.Empty() ? 0 : 1;
}

void TFretList::Settle() const
{
    if (Pending.empty())
        return;
    // Open adds a saved song's entries already in order.
    if (!std::is_sorted(Pending.begin(), Pending.end(), KeyLess))
        std::sort(Pending.begin(), Pending.end(), KeyLess);
    // Both ranges are sorted, so one sort of the batch and a linear merge replace an insert per
    // entry.
    const auto middle = static_cast<std::ptrdiff_t>(Sorted.size());
    Sorted.insert(Sorted.end(), std::make_move_iterator(Pending.begin()),
        std::make_move_iterator(Pending.end()));
    Pending.clear();
    std::inplace_merge(Sorted.begin(), Sorted.begin() + middle, Sorted.end(), KeyLess);
}

int TFretList::Find(int32_t position) const
{
    Settle();
    const uint64_t rank = KeyRank(position);
    const auto found = std::lower_bound(Sorted.begin(), Sorted.end(), rank,
        [](const TEntry& entry, uint64_t r) { return entry.Rank < r; });
    // lower_bound finds the first rank not below; anything but an equal rank means the position is
    // absent.
    if (found == Sorted.end() || found->Rank != rank)
        return -1;
    return static_cast<int>(found - Sorted.begin());
}

void TFretList::CheckIndex(int index) const
{
    // The bound check needs no settling, so a bad index throws without sorting.
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", index));
    Settle();
}

const TFretList::TEntry& TFretList::At(int index) const
{
    CheckIndex(index);
    return Sorted[static_cast<size_t>(index)];
}

void TFretList::SetFretAt(int index, TFret fret)
{
    CheckIndex(index);
    TFret& stored = Sorted[static_cast<size_t>(index)].Fret;
    // Adjusts by the change alone: a marked entry made plain gives 0 - 1, one less.
    Marked += (fret.Marks.Empty() ? 0 : 1) - (stored.Marks.Empty() ? 0 : 1);
    stored = fret;
}

void TFretList::Delete(int index)
{
    CheckIndex(index);
    const auto entry = Sorted.begin() + index;
    // Freeing the position lets a later Add use it again.
    Positions.erase(entry->Position);
    Marked -= entry->Fret.Marks.Empty() ? 0 : 1;
    Sorted.erase(entry);
}

void TFretList::Clear()
{
    // Swapped out, not cleared, so that the memory of a large song goes back to the allocator.
    std::vector<TEntry>().swap(Sorted);
    std::vector<TEntry>().swap(Pending);
    std::unordered_set<int32_t>().swap(Positions);
    Marked = 0;
}

const TFretList& StringList(const TSongStrings& strings, uint16_t stringNo)
{
    if (stringNo < 1 || stringNo > strings.size())
        throw EListError(Format("Invalid string number (%d)", stringNo));
    return strings[stringNo - 1u];
}

TFretList& StringList(TSongStrings& strings, uint16_t stringNo)
{
    // Shares the range check with the const overload; the list returned belongs to the non-const
    // array passed in.
    return const_cast<TFretList&>(StringList(std::as_const(strings), stringNo));
}

std::vector<TFretEntry> FretEntries(const TSongStrings& strings)
{
    std::vector<TFretEntry> entries;
    for (uint16_t stringNo = 1; stringNo <= strings.size(); ++stringNo) {
        const TFretList& list = strings[stringNo - 1u];
        for (int n = 0; n < list.Count(); ++n) {
            // At settles the list, so entries come in key order.
            const TFretList::TEntry& entry = list.At(n);
            entries.push_back({ stringNo, entry.Position, entry.Fret.Fret, entry.Fret.Marks });
        }
    }
    return entries;
}

bool HasMarks(const TSongStrings& strings)
{
    return std::any_of(strings.begin(), strings.end(),
        [](const TFretList& list) { return list.MarkedCount() > 0; });
}

void TSong::AddFret(
    int32_t position, uint16_t stringNo, uint16_t fret, bool inColumns, TNoteMarks marks)
{
    TFretList& list = StringList(Strings, stringNo);
    const int64_t pixels = inColumns ? ColumnPosition(position) : position;
    // Checked in 64 bits before narrowing, so a column position made too large by ColumnPosition
    // throws before the cast to 32 bits.
    if (pixels < INT32_MIN || pixels > MaxPosition)
        throw EListError(Format("Position out of range (%lld)", static_cast<long long>(pixels)));
    list.Add(static_cast<int32_t>(pixels), TFret { fret, marks });
}

void TSong::ClearFrets()
{
    for (TFretList& list : Strings)
        list.Clear();
}

int TSong::FretCount(uint16_t stringNo) const
{
    return StringList(Strings, stringNo).Count();
}

void TSong::GetFret(uint16_t stringNo, int index, int32_t& position, std::string& fretText) const
{
    const TFretList::TEntry& entry = StringList(Strings, stringNo).At(index);
    position = entry.Position;
    // Only the fret number goes into the text; marks are read with GetMarks.
    fretText = IntToStr(entry.Fret.Fret);
}

void TSong::SetFret(uint16_t stringNo, int index, const std::string& fretText)
{
    TFretList& list = StringList(Strings, stringNo);
    TFret fret = list.At(index).Fret;
    // Only the fret number changes; the copied marks go back unchanged, and SetFretAt keeps the
    // marked count right.
    fret.Fret = static_cast<uint16_t>(StrToInt(fretText));
    list.SetFretAt(index, fret);
}

TNoteMarks TSong::GetMarks(uint16_t stringNo, int index) const
{
    return StringList(Strings, stringNo).At(index).Fret.Marks;
}

void TSong::SetMarks(uint16_t stringNo, int index, TNoteMarks marks)
{
    TFretList& list = StringList(Strings, stringNo);
    TFret fret = list.At(index).Fret;
    fret.Marks = marks;
    list.SetFretAt(index, fret);
}

std::string TSong::GetFretText(uint16_t stringNo, int index) const
{
    const TFret fret = StringList(Strings, stringNo).At(index).Fret;
    return FretText(fret.Fret, fret.Marks);
}

void TSong::SetFretText(uint16_t stringNo, int index, const std::string& text)
{
    TFretList& list = StringList(Strings, stringNo);
    // Called for its index check alone, so a bad index throws before the text is parsed.
    list.At(index);
    const TMarkedFret fret = ParseFretText(text);
    list.SetFretAt(index, TFret { fret.Fret, fret.Marks });
}

int TSong::FindFret(uint16_t stringNo, int32_t position) const
{
    return StringList(Strings, stringNo).Find(position);
}

void TSong::DeleteFret(uint16_t stringNo, int index)
{
    StringList(Strings, stringNo).Delete(index);
}
