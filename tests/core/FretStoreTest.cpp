#include "ErrorOf.h"
#include "Errors.h"
#include "Song.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int32_t> Positions(const TSong& song, uint16_t stringNo)
{
    std::vector<int32_t> positions;
    for (const TFretEntry& entry : FretEntries(song.Strings))
        if (entry.StringNo == stringNo)
            positions.push_back(entry.Position);
    return positions;
}

TEST(FretStore, WalksEachStringInTextOrderOfKeys)
{
    TSong song;
    for (const int32_t position : { 16, 104, 8 })
        song.AddFret(position, 1, 3, false);
    EXPECT_EQ(Positions(song, 1), (std::vector<int32_t> { 104, 16, 8 }));

    // Adds after reads land in order too, and negative keys sort before the digits.
    song.AddFret(-8, 1, 0, false);
    song.AddFret(0, 1, 0, false);
    song.AddFret(1000, 1, 0, false);
    EXPECT_EQ(Positions(song, 1), (std::vector<int32_t> { -8, 0, 1000, 104, 16, 8 }));
    EXPECT_EQ(song.FindFret(1, -8), 0);
}

TEST(FretStore, ColumnsAreEightPixels)
{
    TSong song;
    song.AddFret(2, 4, 5, true);
    EXPECT_EQ(song.FindFret(4, 16), 0);
    EXPECT_EQ(song.FindFret(4, 2), -1);
    int32_t position;
    std::string fret;
    song.GetFret(4, 0, position, fret);
    EXPECT_EQ(position, 16);
    EXPECT_EQ(fret, "5");
}

TEST(FretStore, RefusesADuplicateOnTheSameStringOnly)
{
    TSong song;
    song.AddFret(16, 2, 1, false);
    EXPECT_EQ(
        ErrorOf([&] { song.AddFret(16, 2, 9, false); }), "String list does not allow duplicates");
    EXPECT_EQ(
        ErrorOf([&] { song.AddFret(2, 2, 9, true); }), "String list does not allow duplicates");
    EXPECT_EQ(song.FretCount(2), 1);
    int32_t position;
    std::string fret;
    song.GetFret(2, 0, position, fret);
    EXPECT_EQ(fret, "1");
    song.AddFret(16, 3, 9, false);
    EXPECT_EQ(song.FretCount(3), 1);
}

TEST(FretStore, SetFretKeepsTheLow16BitsAndRefusesBadText)
{
    TSong song;
    song.AddFret(8, 1, 0, false);
    struct
    {
        const char* Text;
        const char* Stored;
    } cases[] = { { "65536", "0" }, { "-1", "65535" }, { "07", "7" }, { "$10", "16" },
        { "70000", "4464" } };
    for (const auto& c : cases) {
        song.SetFret(1, 0, c.Text);
        int32_t position;
        std::string fret;
        song.GetFret(1, 0, position, fret);
        EXPECT_EQ(fret, c.Stored) << c.Text;
        EXPECT_EQ(position, 8);
    }
    song.SetFret(1, 0, "3");
    EXPECT_EQ(ErrorOf([&] { song.SetFret(1, 0, ""); }), "'' is not a valid integer value");
    EXPECT_EQ(ErrorOf([&] { song.SetFret(1, 0, "x"); }), "'x' is not a valid integer value");
    int32_t position;
    std::string fret;
    song.GetFret(1, 0, position, fret);
    EXPECT_EQ(fret, "3");
    // The index is checked before the text.
    EXPECT_EQ(ErrorOf([&] { song.SetFret(1, 1, "x"); }), "List index out of bounds (1)");
}

TEST(FretStore, IndexErrorsNameTheIndex)
{
    TSong song;
    song.AddFret(8, 5, 1, false);
    song.AddFret(16, 5, 2, false);
    int32_t position = 77;
    std::string fret = "kept";
    EXPECT_EQ(ErrorOf([&] { song.GetFret(5, 2, position, fret); }), "List index out of bounds (2)");
    EXPECT_EQ(position, 77);
    EXPECT_EQ(fret, "kept");
    EXPECT_EQ(
        ErrorOf([&] { song.GetFret(5, -1, position, fret); }), "List index out of bounds (-1)");
    EXPECT_EQ(ErrorOf([&] { song.DeleteFret(5, 2); }), "List index out of bounds (2)");
    EXPECT_EQ(ErrorOf([&] { song.GetFret(1, 0, position, fret); }), "List index out of bounds (0)");
    EXPECT_EQ(song.FretCount(5), 2);
}

TEST(FretStore, DeleteMovesLaterEntriesDown)
{
    TSong song;
    for (const int32_t position : { 8, 16, 104 })
        song.AddFret(position, 6, static_cast<uint16_t>(position), false);
    song.DeleteFret(6, 0); // "104"
    EXPECT_EQ(Positions(song, 6), (std::vector<int32_t> { 16, 8 }));
    EXPECT_EQ(song.FindFret(6, 104), -1);
    song.AddFret(104, 6, 1, false); // the position is free again
    EXPECT_EQ(song.FindFret(6, 104), 0);
}

// The play position is the guitar's; clearing the frets leaves the rest of the song too.
TEST(FretStore, ClearEmptiesTheStringsOnly)
{
    TSong song;
    song.Capo = 2;
    song.Bars = { 8, 64 };
    song.AddFret(8, 1, 1, false);
    song.AddFret(8, 6, 1, false);
    song.ClearFrets();
    EXPECT_EQ(song.Capo, 2);
    EXPECT_EQ(song.Bars, (std::vector<int32_t> { 8, 64 }));
    for (uint16_t s = 1; s <= 6; ++s)
        EXPECT_EQ(song.FretCount(s), 0);
    EXPECT_EQ(song.FindFret(1, 8), -1);
    song.AddFret(8, 1, 1, false);
    EXPECT_EQ(song.FretCount(1), 1);
}

TEST(FretStore, PositionsPastWhatTheBoardCanPlaceAreRefused)
{
    TSong song;
    song.AddFret(MaxPosition, 1, 1, false);
    EXPECT_EQ(ErrorOf([&] { song.AddFret(MaxPosition + 1, 2, 1, false); }),
        "Position out of range (2147482624)");
    EXPECT_EQ(ErrorOf([&] { song.AddFret(INT32_MAX / 8, 2, 1, true); }),
        "Position out of range (2147483640)");
    EXPECT_EQ(song.FretCount(1), 1);
    EXPECT_EQ(song.FretCount(2), 0);
}

TEST(FretStore, StringNumbersOutsideOneToSixAreRefused)
{
    TSong song;
    song.AddFret(8, 1, 1, false);
    int32_t position;
    std::string fret;
    for (const uint16_t bad : std::initializer_list<uint16_t> { 0, 7, 65535 }) {
        EXPECT_EQ(ErrorOf([&] { song.AddFret(8, bad, 1, false); }),
            "Invalid string number (" + std::to_string(bad) + ")");
        EXPECT_THROW(song.FretCount(bad), EListError);
        EXPECT_THROW(song.FindFret(bad, 8), EListError);
        EXPECT_THROW(song.GetFret(bad, 0, position, fret), EListError);
        EXPECT_THROW(song.SetFret(bad, 0, "1"), EListError);
        EXPECT_THROW(song.DeleteFret(bad, 0), EListError);
    }
    EXPECT_EQ(song.FretCount(1), 1);
}

TEST(FretStore, ManyAddsInColumnOrderComeOutInKeyOrder)
{
    TSong song;
    for (int32_t column = 0; column < 5000; ++column)
        song.AddFret(column, 3, static_cast<uint16_t>(column % 25), true);
    ASSERT_EQ(song.FretCount(3), 5000);
    std::string previous;
    for (int n = 0; n < 5000; ++n) {
        int32_t position;
        std::string fret;
        song.GetFret(3, n, position, fret);
        const std::string key = std::to_string(position);
        EXPECT_LT(previous, key);
        EXPECT_EQ(song.FindFret(3, position), n);
        EXPECT_EQ(fret, std::to_string(position / 8 % 25));
        previous = key;
    }
}

}
