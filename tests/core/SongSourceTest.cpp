#include "SongSource.h"
#include "ErrorOf.h"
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
