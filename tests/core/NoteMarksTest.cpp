/*
 * Tests how a note's technique marks are read, written and stored. ParseFretText turns tab text
 * such as "7b9~" into a fret number and a TNoteMarks, and FretText writes them back in one
 * spelling per mark. MarksCode and ParseMarksCode are a second, compact encoding that must give
 * back any mark set, and HarmonicInterval gives the interval a harmonic sounds at a fret. Last, a
 * TSong's fret store must keep each entry's marks through SetFret, a delete-and-add drag and
 * ClearFrets.
 */
#include "NoteMarks.h"
#include "ErrorOf.h"
#include "MidiOut.h"

#include "MarksOf.h"

#include <gtest/gtest.h>

namespace {

using T = ETechnique;

TEST(NoteMarks, FretTextReadsAndWritesEveryMark)
{
    const struct
    {
        const char* Text;
        uint16_t Fret;
        TNoteMarks Marks;
        const char* Written; // FretText of the result
    } cases[] = {
        { "7", 7, {}, "7" },
        { "$1F", 31, {}, "31" }, // a plain number reads as StrToInt reads it
        { "7b9", 7, Marks({}, 2), "7b9" },
        { "7b(10)", 7, Marks({}, 3), "7b10" },
        { "7b", 7, Marks({}, 2), "7b9" }, // a bare bend is a whole tone
        { "5h", 5, Marks({ T::HammerOn }), "5h" },
        { "5p", 5, Marks({ T::PullOff }), "5p" },
        { "5r", 5, Marks({ T::Release }), "5r" },
        { "12T", 12, Marks({ T::Tapped }), "12t" },
        { "x", 0, Marks({ T::Muted }), "x" },
        { "(x)", 0, Marks({ T::Muted, T::Ghost }), "(x)" },
        { "<12>", 12, Marks({ T::Harmonic }), "<12>" },
        { "[7]", 7, Marks({ T::Harmonic }), "<7>" },
        { "(5)", 5, Marks({ T::Ghost }), "(5)" },
        { "7~", 7, Marks({ T::Vibrato }), "7~" },
        { "7/", 7, Marks({ T::Slide }), "7/" },
        { "7\\", 7, Marks({ T::Slide }), "7/" },
        { "7s", 7, Marks({ T::Slide }), "7/" },
        { "0L", 0, Marks({ T::LetRing }), "0L" },
        { "0=", 0, Marks({ T::LetRing }), "0L" },
        { "3PM", 3, Marks({ T::PalmMute }), "3PM" },
        { "5~hb7", 5, Marks({ T::HammerOn, T::Vibrato }, 2), "5hb7~" },
    };
    // Each case also reparses its written text and must get the same fret back, so the Written
    // column is the one spelling every variant collapses to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TMarkedFret fret = ParseFretText(c.Text);
        EXPECT_EQ(fret.Fret, c.Fret);
        EXPECT_EQ(fret.Marks, c.Marks);
        EXPECT_EQ(FretText(fret.Fret, fret.Marks), c.Written);
        EXPECT_EQ(ParseFretText(c.Written), fret);
    }
    // Every bad text fails with the same integer error. "7b7" would be a bend of 0 semitones and
    // "7b20" one of 13, past the 12 the code test accepts; "7hh" repeats a mark and "<12" leaves a
    // bracket open.
    for (const char* text :
        { "", "b", "7q", "7hh", "7b7", "7b20", "7b(9", "<12", "(5", "xx", "7P", "7 h", "100000h" })
        EXPECT_EQ(ErrorOf([&] { ParseFretText(text); }),
            std::string("'") + text + "' is not a valid integer value");
}

TEST(NoteMarks, SongFileCodeGivesBackEveryMark)
{
    // The bits step as 0, 1, 4, 13, 40, 121, 364, 1093, and the next value, 3280, leaves the
    // 11-bit range. That gives eight patterns spread over all the bits, each tried with four
    // bends.
    for (uint16_t bits = 0; bits < (1u << 11); bits = static_cast<uint16_t>(bits * 3 + 1))
        for (unsigned bend : { 0u, 1u, 2u, 12u }) {
            const TNoteMarks marks = TNoteMarks::FromBits(bits).WithBend(bend);
            EXPECT_EQ(ParseMarksCode(MarksCode(marks)), marks) << MarksCode(marks);
        }
    // Marks are written as one letter each, with the bend as "b" and its semitones.
    EXPECT_EQ(MarksCode(Marks({ T::HammerOn, T::PalmMute }, 2)), "hmb2");
    // Rejected codes include an empty code, a mark given twice, a bend of 0, a bend over 12, a
    // zero-padded bend, an unknown letter and a sign.
    for (const char* code : { "", "hh", "ph", "b", "b0", "b13", "b02", "q", "-h" })
        EXPECT_EQ(ParseMarksCode(code), std::nullopt) << code;
}

TEST(NoteMarks, HarmonicsSoundTheirIntervals)
{
    const std::pair<uint8_t, uint8_t> cases[] = { { 12, 12 }, { 7, 19 }, { 19, 19 }, { 5, 24 },
        { 24, 24 }, { 4, 28 }, { 9, 28 }, { 3, 31 }, { 2, 14 } };
    // The int cast makes a failing fret print as a number instead of a character.
    for (const auto& [fret, interval] : cases)
        EXPECT_EQ(HarmonicInterval(fret), interval) << int { fret };
}

TEST(FretStore, MarksMoveWithTheirEntryAndSetFretKeepsThem)
{
    // The test requires a fret entry with its marks to take 16 bytes.
    static_assert(sizeof(TFretList::TEntry) == 16);
    TSong song;
    song.AddFret(16, 2, 7, false, Marks({ T::Vibrato }, 2));
    song.AddFret(8, 2, 5, false);
    // Only the first entry carries marks, so one string counts one marked entry.
    EXPECT_EQ(song.Strings[1].MarkedCount(), 1);
    const int bent = song.FindFret(2, 16);
    EXPECT_EQ(song.GetMarks(2, bent), Marks({ T::Vibrato }, 2));
    EXPECT_EQ(song.GetFretText(2, bent), "7b9~");

    song.SetFret(2, bent, "8"); // the fret changes, the marks stay
    // A bend is written as the fret it reaches. The 2-semitone bend on fret 8 reaches 10, so the
    // text reads "8b10~".
    EXPECT_EQ(song.GetFretText(2, bent), "8b10~");
    int32_t position;
    std::string plain;
    song.GetFret(2, bent, position, plain);
    EXPECT_EQ(plain, "8");

    // A drag: read the marks, delete, add elsewhere with them.
    const TNoteMarks carried = song.GetMarks(2, bent);
    // Deleting the only marked entry must leave no marks on any string.
    song.DeleteFret(2, bent);
    EXPECT_FALSE(HasMarks(song.Strings));
    song.AddFret(40, 3, 8, false, carried);
    EXPECT_EQ(song.GetFretText(3, song.FindFret(3, 40)), "8b10~");

    song.SetFretText(3, 0, "x");
    EXPECT_EQ(song.GetMarks(3, 0), Marks({ T::Muted }));
    song.SetFretText(3, 0, "9"); // a plain number clears them
    EXPECT_TRUE(song.GetMarks(3, 0).Empty());
    EXPECT_FALSE(HasMarks(song.Strings));
    song.SetMarks(2, 0, Marks({ T::Ghost }));
    EXPECT_TRUE(HasMarks(song.Strings));
    EXPECT_EQ(ErrorOf([&] { song.SetFretText(3, 0, "9q"); }), "'9q' is not a valid integer value");
    // String 3 holds one entry, so index 1 is out of range and the message names that index.
    EXPECT_EQ(ErrorOf([&] { song.SetMarks(3, 1, {}); }), "List index out of bounds (1)");
    song.ClearFrets();
    EXPECT_FALSE(HasMarks(song.Strings));
}

}
