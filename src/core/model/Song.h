#pragma once

#include "BoardTime.h"
#include "NoteMarks.h"
#include "SongTime.h"
#include "Tuning.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// One fret entry's fret number and how the note is played.
class TFret
{
public:
    constexpr TFret() = default;
    constexpr explicit TFret(uint16_t fret, TNoteMarks marks = {})
        : Fret(fret)
        , Marks(marks)
    { }

    uint16_t Fret = 0;
    TNoteMarks Marks;
};

// One string's entries, kept in the order of their keys (the position as decimal text, compared
// as text), at most one entry per position.
//
// Load and Open add tens of thousands of entries in column order, which is not key order; an
// insert into a sorted array per entry would be quadratic. Added entries wait in a pending batch
// and are sorted into place at the first read by index or key, so a run of adds costs one sort.
class TFretList
{
public:
    struct TEntry
    {
        uint64_t Rank; // KeyRank of the position: the key's place in text order
        int32_t Position; // the key, as the number it is the decimal text of
        TFret Fret;
    };

    int Count() const;
    // Throws EListError "String list does not allow duplicates" when the position is taken.
    void Add(int32_t position, TFret fret);
    // Index of the entry at position, or -1.
    int Find(int32_t position) const;
    // Throws EListError "List index out of bounds (%d)".
    const TEntry& At(int index) const;
    // Replaces the fret and marks of the entry at index.
    void SetFretAt(int index, TFret fret);
    void Delete(int index);
    void Clear();
    // How many entries carry marks: none in a song played as plain picked notes.
    int64_t MarkedCount() const { return Marked; }

private:
    void Settle() const;
    void CheckIndex(int index) const;

    mutable std::vector<TEntry> Sorted;
    mutable std::vector<TEntry> Pending;
    std::unordered_set<int32_t> Positions;
    int64_t Marked = 0;
};

// The board holds hundreds of thousands of entries: marks ride in the padding of the position.
static_assert(sizeof(TFretList::TEntry) == 16);

// A song's entries: one list per string, string 1 first.
using TSongStrings = std::array<TFretList, 6>;

// The list of a string numbered 1 to 6; any other number throws EListError.
TFretList& StringList(TSongStrings& strings, uint16_t stringNo);
const TFretList& StringList(const TSongStrings& strings, uint16_t stringNo);

// One entry of a song.
struct TFretEntry
{
    uint16_t StringNo;
    int32_t Position;
    uint16_t Fret;
    TNoteMarks Marks = {};
    bool operator==(const TFretEntry&) const = default;
};

// Every entry of a song, string 1 first, each string in the store's order.
std::vector<TFretEntry> FretEntries(const TSongStrings& strings);

// Whether any entry of the song carries marks.
bool HasMarks(const TSongStrings& strings);

// The fret a stored entry sounds: the low 8 bits of its fret number.
inline uint8_t SoundedFret(TFret fret)
{
    return static_cast<uint8_t>(fret.Fret & 0xFF);
}

// The song model: everything a song is, apart from how it is shown or played. Save and Open keep
// all of it; Load and Import make it from tab text; undo steps hold whole songs of it. The
// window's document is its one writer; the guitar plays it through a read-only view.
struct TSong
{
    // The fret store's six string lists: every fret entry, string 1 first.
    TSongStrings Strings;
    // The song's length: tablature columns after Load, pixels after Open (the largest position,
    // or the last bar line when that stands later).
    int32_t TotalLength = 0;
    // The pitch of each open string. Fret numbers stay as written: a fret f on string s sounds
    // Tuning[s - 1] + Capo + f.
    TTuning Tuning = StandardTuning;
    uint8_t Capo = 0; // 0 to MaxCapo
    // Board positions (pixels, as the entries') of the song's bar lines, ascending and distinct:
    // the time column right after each bar line of the tab, a staff's first and last too. Empty
    // for a song read plainly or written without them. Bar lines are the song's grid: moving
    // or editing frets leaves them where they are.
    std::vector<int32_t> Bars;
    // The tempos and time signatures along the board (pixels, as the entries'), as Normalized
    // leaves them: empty for a song at 120 in 4/4 throughout, as a plain reading gives.
    TSongTime Time;

    // The fret store. String numbers are 1 to 6; any other throws EListError and changes
    // nothing. AddFret throws EListError "Position out of range (%d)" for a position above
    // MaxPosition, and a column position (inColumns) is made pixels first.
    void AddFret(
        int32_t position, uint16_t stringNo, uint16_t fret, bool inColumns, TNoteMarks marks = {});
    void ClearFrets();
    int FretCount(uint16_t stringNo) const;
    void GetFret(uint16_t stringNo, int index, int32_t& position, std::string& fretText) const;
    // Changes the fret and keeps the marks.
    void SetFret(uint16_t stringNo, int index, const std::string& fretText);
    int FindFret(uint16_t stringNo, int32_t position) const;
    void DeleteFret(uint16_t stringNo, int index);
    // The marks of an entry, and replacing them; the index is checked as GetFret checks it.
    TNoteMarks GetMarks(uint16_t stringNo, int index) const;
    void SetMarks(uint16_t stringNo, int index, TNoteMarks marks);
    // An entry's fret with its marks as text (FretText: "7b9", "x", a plain "7").
    std::string GetFretText(uint16_t stringNo, int index) const;
    // Sets an entry's fret and marks from text (ParseFretText): a plain number clears the marks.
    void SetFretText(uint16_t stringNo, int index, const std::string& text);
};
