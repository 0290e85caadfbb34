/*
 * Tests how tab text becomes notes with technique marks. StaffUnder builds a six-string staff
 * around one body line, and FirstString loads it with the smart reader and collects string 1's
 * notes by column. The cases compare column, fret and marks for bends, releases, slides, muted,
 * ghost and harmonic notes, and for marking rows above the staff. A second test checks the
 * palm-mute and harmonic spans ReadSmartTablature keeps for each staff, and that a plain load sets
 * no marks.
 */
#include "TabMarks.h"
#include "MidiOut.h"
#include "SongSource.h"

#include "MarksOf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Lets gtest print a mismatched note as its column, string and fret, plus the fret text with its
// marks.
void PrintTo(const TReadNote& note, std::ostream* out)
{
    *out << "{" << note.Column << ", " << note.StringNo << ", " << note.Fret << ", "
         << FretText(note.Fret, note.Marks) << "}";
}

namespace {

using T = ETechnique;

// A staff whose first string line is body, the others dashes as long, with rows above it.
std::string StaffUnder(const std::string& rows, const std::string& body)
{
    // Only string e carries notes; the other five are dashes of the body's length, so every line
    // of the staff is as long as the first.
    const std::string dashes(body.size(), '-');
    std::string text = rows;
    for (const char* name : { "e|", "B|", "G|", "D|", "A|", "E|" })
        text += std::string(name) + (name[0] == 'e' ? body : dashes) + "|\n";
    return text;
}

// The notes of string 1 after a smart Load: column, fret, marks.
std::vector<TReadNote> FirstString(const std::string& text)
{
    const TLoadedTab loaded = LoadTablature(text, true);
    std::vector<TReadNote> notes;
    // Position divided by 8 gives the column; in these cases a note's column is one past its index
    // in the body, so the 5 of -5b7r5p3- is column 2.
    for (const TFretEntry& entry : FretEntries(loaded.Song.Strings))
        if (entry.StringNo == 1)
            notes.push_back({ entry.Position / 8, 1, entry.Fret, entry.Marks });
    // Sorted by column, so the comparison does not depend on the order in which FretEntries yields
    // notes.
    std::sort(notes.begin(), notes.end(),
        [](const TReadNote& a, const TReadNote& b) { return a.Column < b.Column; });
    return notes;
}

TEST(TabMarks, SmartLoadGivesEachNoteItsMarks)
{
    // A fret after b is a bend target, not a note, unless it is too far: in -2b17- the 17 stands
    // as its own note at column 4.
    const struct
    {
        const char* Name;
        std::string Text;
        std::vector<TReadNote> Notes;
    } cases[] = {
        { "bend, release, pull-off", StaffUnder("", "-5b7r5p3-"),
            { { 2, 1, 5, Marks({}, 2) }, { 6, 1, 5, Marks({ T::Release }) },
                { 8, 1, 3, Marks({ T::PullOff }) } } },
        { "bend targets in brackets, bare bends, vibrato after the target",
            StaffUnder("", "-7b(9)-7b-12b14~-"),
            { { 2, 1, 7, Marks({}, 2) }, { 8, 1, 7, Marks({}, 2) },
                { 11, 1, 12, Marks({ T::Vibrato }, 2) } } },
        { "a target too far is a note", StaffUnder("", "-2b17-"),
            { { 2, 1, 2, Marks({}, 2) }, { 4, 1, 17, {} } } },
        { "hammer-on, slides, vibrato, let ring, tapped",
            StaffUnder("", "-0h2-5/7-7\\5-3~-0L-0=-12t-"),
            { { 2, 1, 0, {} }, { 4, 1, 2, Marks({ T::HammerOn }) },
                { 6, 1, 5, Marks({ T::Slide }) }, { 8, 1, 7, {} },
                { 10, 1, 7, Marks({ T::Slide }) }, { 12, 1, 5, {} },
                { 14, 1, 3, Marks({ T::Vibrato }) }, { 17, 1, 0, Marks({ T::LetRing }) },
                { 20, 1, 0, Marks({ T::LetRing }) }, { 23, 1, 12, Marks({ T::Tapped }) } } },
        { "muted, ghost and harmonic notes", StaffUnder("", "-x-(x)-(5)-<12>-[7]-"),
            { { 2, 1, 0, Marks({ T::Muted }) }, { 5, 1, 0, Marks({ T::Muted, T::Ghost }) },
                { 9, 1, 5, Marks({ T::Ghost }) }, { 13, 1, 12, Marks({ T::Harmonic }) },
                { 18, 1, 7, Marks({ T::Harmonic }) } } },
        { "an x touching letters or digits is no note", StaffUnder("", "-PMx-x3-ax-"),
            { { 7, 1, 3, {} } } },
        { "palm-mute and harmonic rows above the staff",
            StaffUnder("  P.M. - -|   NH\n", "-0-0-0-0--5-7--"),
            { { 2, 1, 0, Marks({ T::PalmMute }) }, { 4, 1, 0, Marks({ T::PalmMute }) },
                { 6, 1, 0, Marks({ T::PalmMute }) }, { 8, 1, 0, Marks({ T::PalmMute }) },
                { 11, 1, 5, {} }, { 13, 1, 7, Marks({ T::Harmonic }) } } },
        { "a marking row after a blank line marks nothing", StaffUnder("PM----\n\n", "-0-"),
            { { 2, 1, 0, {} } } },
        // Bends as tabbers write them: a second 'b' lets the bend back on the same pick.
        { "bend and release written with two b", StaffUnder("", "-15b17b15p13-"),
            { { 2, 1, 15, Marks({}, 2) }, { 8, 1, 15, Marks({ T::Release }) },
                { 11, 1, 13, Marks({ T::PullOff }) } } },
        { "a chain of bends up and down", StaffUnder("", "-3b5r3b5r3b5r3-"),
            { { 2, 1, 3, Marks({}, 2) }, { 6, 1, 3, Marks({ T::Release }) },
                { 8, 1, 3, Marks({ T::Release }, 2) }, { 10, 1, 3, Marks({ T::Release }) },
                { 12, 1, 3, Marks({ T::Release }, 2) }, { 14, 1, 3, Marks({ T::Release }) } } },
        { "a chain written with b alone", StaffUnder("", "-3b5b3b5b3-"),
            { { 2, 1, 3, Marks({}, 2) }, { 6, 1, 3, Marks({ T::Release }) },
                { 8, 1, 3, Marks({ T::Release }, 2) }, { 10, 1, 3, Marks({ T::Release }) } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FirstString(c.Text), c.Notes);
    }
}

TEST(TabMarks, MarkingRowsKeepTheirSpansAndPlainLoadSetsNoMarks)
{
    // Spans use the same columns as notes, one behind the character index: P at index 3 and the
    // last dot at 8 give {2, 7}, and harm. from 13 to 17 gives {12, 16}, ends included.
    const std::string text = StaffUnder("   PM....    harm.\n", "--0-0-0---3--12--");
    std::vector<TReadFret> frets;
    const TSmartReading reading
        = ReadSmartTablature(text, [&](int64_t column, uint16_t stringNo, uint16_t fret) {
              frets.push_back({ column, stringNo, fret });
          });
    ASSERT_EQ(reading.StaffList.size(), 1u);
    EXPECT_EQ(reading.StaffList[0].PalmMutes, (std::vector<TColumnSpan> { { 2, 7 } }));
    EXPECT_EQ(reading.StaffList[0].Harmonics, (std::vector<TColumnSpan> { { 12, 16 } }));
    // With smart reading off, the same bend, release, pull-off, muted and harmonic signs load with
    // no marks at all.
    EXPECT_FALSE(HasMarks(LoadTablature(StaffUnder("", "-5b7r5p3-x-<12>-"), false).Song.Strings));
}

}
