#include "SongSource.h"
#include "ErrorOf.h"
#include "NamedTunings.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(TabLines, LongestLineCountsCharactersBetweenAnyLineEnds)
{
    const std::string dashes(300, '-');
    // 100 characters of three bytes each.
    std::string emDashes;
    for (int i = 0; i < 100; ++i)
        emDashes += "\xE2\x80\x94";
    const struct
    {
        std::string Text;
        size_t Longest;
    } cases[] = {
        { "", 0 },
        { "e|--|", 5 },
        { "e|--|\n" + dashes, 300 },
        { dashes + "\ne|--|\n", 300 },
        { "ab\r\n" + dashes + "\r\nabc", 300 },
        { "ab\r" + dashes + "\rabc", 300 },
        { dashes + "\r\n", 300 },
        { std::string(99, '-') + "\n" + emDashes + "\n" + std::string(60, '-'), 100 },
        { emDashes + "\n" + std::string(101, '-'), 101 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LongestLineLength(c.Text), c.Longest) << c.Text.substr(0, 20);
}

TEST(TabLines, ALineAboveTheLimitIsRefusedNamingItsLength)
{
    const std::string atLimit(MaxTabLineLength, '-');
    EXPECT_EQ(
        ErrorOf([&] { CheckTabLines("e|\n" + atLimit + "\r\nB|", "tab.txt"); }), "(no error)");
    EXPECT_EQ(ErrorOf([&] { CheckTabLines("e|\n" + atLimit + "-\nB|", "tab.txt"); }),
        "tab.txt has a line of 20,001 characters; tab lines are at most 20,000");
    EXPECT_EQ(ErrorOf([] { CheckTabLines(std::string(1'234'567, '-'), "The pasted text"); }),
        "The pasted text has a line of 1,234,567 characters; tab lines are at most 20,000");
}

// Conversions paint no box: they read tab text with longer lines.
TEST(TabLines, ASongSourceMayHaveLongerLines)
{
    TScratchFolder folder("strumlet-lines");
    const std::string path = folder.PathOf("long.txt");
    std::ofstream(path, std::ios::binary)
        << "e|-3-" << std::string(MaxTabLineLength, '-') << "|\nB|\nG|\nD|\nA|\nE|\n";
    EXPECT_EQ(ReadSongSource(path, false).Strings[0].Count(), 1);
}

// Counts on every staff multiply a song: past what a song can hold, Load refuses the tab before
// it spends the memory.
TEST(WrittenOutRepeats, ASongTooLongToHoldIsRefusedBeforeItIsLaidOut)
{
    // 24,000 frets a turn: 99 turns would make 2,376,000 notes.
    std::string line;
    for (int i = 0; i < 4000; ++i)
        line += "0-";
    std::string staff;
    for (const char* name : { "e", "B", "G", "D", "A", "E" })
        staff += std::string(name) + "|-" + line + "|\n";
    EXPECT_EQ(ErrorOf([&] { LoadTablature(staff + "x99\n", true, true); }),
        "Writing out the repeats would make the song longer than it can be (at most 2,000,000 "
        "notes): read the tab without writing out its repeats");
    // Read as written, or written out fewer times, the same staff loads.
    EXPECT_EQ(LoadTablature(staff + "x99\n", true, false).Song.Strings[0].Count(), 4000);
    EXPECT_EQ(LoadTablature(staff + "x2\n", true, true).Song.Strings[0].Count(), 8000);
}

// Text in an old encoding is text: it reads as Windows-1252; bytes no text holds are refused.
TEST(TabText, TextThatIsNotUtf8IsReadAsWindows1252AndBinaryIsRefused)
{
    const struct
    {
        std::string Bytes;
        std::string Text; // or the error
        bool Windows1252;
    } cases[] = {
        { "e|-0-|\r\n\tB|\f", "e|-0-|\r\n\tB|\f", false },
        { "Caf\xc3\xa9 \xe2\x80\x93 e|-0-|", "Caf\xc3\xa9 \xe2\x80\x93 e|-0-|", false },
        { "Caf\xe9 \x96 Se\xf1or \x80\x9f\xff",
            "Caf\xc3\xa9 \xe2\x80\x93 Se\xc3\xb1or \xe2\x82\xac\xc5\xb8\xc3\xbf", true },
        { "\xa0\xbf\xc0", "\xc2\xa0\xc2\xbf\xc3\x80", true },
        // UTF-8 keeps its control characters; other text may not hold them.
        { "e|-0-\x1b|", "e|-0-\x1b|", false },
        { "\xe9-\x1b|",
            "tab.txt is not a text file (at byte 2 it holds a control character): "
            "nothing was loaded",
            false },
        { "\xe9\x7f",
            "tab.txt is not a text file (at byte 1 it holds a control character): "
            "nothing was loaded",
            false },
        { "\xe9\x8d",
            "tab.txt is not a text file (at byte 1 it holds a control character): "
            "nothing was loaded",
            false },
        { std::string("\xe9-\x1b\0", 4),
            "tab.txt is not a text file (at byte 3 it holds a NUL byte): "
            "nothing was loaded",
            false },
        { std::string("e|\0", 3),
            "tab.txt is not a text file (at byte 2 it holds a NUL byte): "
            "nothing was loaded",
            false },
    };
    for (const auto& c : cases) {
        bool windows1252 = false;
        std::string text;
        const std::string error
            = ErrorOf([&] { text = TabTextOf(c.Bytes, "tab.txt", &windows1252); });
        EXPECT_EQ(error == "(no error)" ? text : error, c.Text) << c.Bytes;
        EXPECT_EQ(windows1252, c.Windows1252) << c.Bytes;
    }
}

// Conversions read such text too.
TEST(TabText, ASongSourceInWindows1252Reads)
{
    TScratchFolder folder("strumlet-latin");
    const std::string path = folder.PathOf("latin.txt");
    std::ofstream(path, std::ios::binary)
        << "Estudio \xe9"
           "crit\ne|-3-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n";
    EXPECT_EQ(ReadSongSource(path, true).Strings[0].Count(), 1);
}

// The staff's string names win over a header that lists other notes; standard names under a
// tuning stated in words keep it, as tabbers leave them.
TEST(TabTuning, StaffNamesWinOverAListedTuning)
{
    const auto staff = [](const char* lowest) {
        return std::string("e|-0-|\nB|---|\nG|---|\nD|---|\nA|---|\n") + lowest + "|---|\n";
    };
    constexpr TTuning DropD { 64, 59, 55, 50, 45, 38 };
    constexpr TTuning HalfStepDown { 63, 58, 54, 49, 44, 39 };
    const struct
    {
        std::string Text;
        TTuning Tuning;
    } cases[] = {
        { "Tuning: D A D G B E\n" + staff("E"), StandardTuning },
        { "Tuning: DADGBE\n" + staff("E"), StandardTuning },
        { "Tuning: D A D G B E\n" + staff("D"), DropD },
        { "Tuning: D A D G B E\n" + staff(" "), DropD },
        { "Drop D\n" + staff("E"), DropD },
        { "Half step down\n" + staff("E"), HalfStepDown },
        { "Tuning: E A D G B E\n" + staff("D"), DropD },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadTablature(c.Text, true).Song.Tuning, c.Tuning) << c.Text;
}
