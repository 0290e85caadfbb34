#include "ErrorOf.h"
#include "Errors.h"
#include "MidiOut.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int32_t> Positions(const TGuitar& guitar, uint16_t stringNo)
{
    std::vector<int32_t> positions;
    for (const TFretEntry& entry : FretEntries(guitar.FStrings))
        if (entry.StringNo == stringNo)
            positions.push_back(entry.Position);
    return positions;
}

TEST(FretStore, WalksEachStringInTextOrderOfKeys)
{
    TGuitar guitar;
    for (const int32_t position : { 16, 104, 8 })
        guitar.AddFret(position, 1, 3, false);
    EXPECT_EQ(Positions(guitar, 1), (std::vector<int32_t> { 104, 16, 8 }));

    // Adds after reads land in order too, and negative keys sort before the digits.
    guitar.AddFret(-8, 1, 0, false);
    guitar.AddFret(0, 1, 0, false);
    guitar.AddFret(1000, 1, 0, false);
    EXPECT_EQ(Positions(guitar, 1), (std::vector<int32_t> { -8, 0, 1000, 104, 16, 8 }));
    EXPECT_EQ(guitar.FindFret(1, -8), 0);
}

TEST(FretStore, ColumnsAreEightPixels)
{
    TGuitar guitar;
    guitar.AddFret(2, 4, 5, true);
    EXPECT_EQ(guitar.FindFret(4, 16), 0);
    EXPECT_EQ(guitar.FindFret(4, 2), -1);
    int32_t position;
    std::string fret;
    guitar.GetFret(4, 0, position, fret);
    EXPECT_EQ(position, 16);
    EXPECT_EQ(fret, "5");
}

TEST(FretStore, RefusesADuplicateOnTheSameStringOnly)
{
    TGuitar guitar;
    guitar.AddFret(16, 2, 1, false);
    EXPECT_EQ(
        ErrorOf([&] { guitar.AddFret(16, 2, 9, false); }), "String list does not allow duplicates");
    EXPECT_EQ(
        ErrorOf([&] { guitar.AddFret(2, 2, 9, true); }), "String list does not allow duplicates");
    EXPECT_EQ(guitar.FretCount(2), 1);
    int32_t position;
    std::string fret;
    guitar.GetFret(2, 0, position, fret);
    EXPECT_EQ(fret, "1");
    guitar.AddFret(16, 3, 9, false);
    EXPECT_EQ(guitar.FretCount(3), 1);
}

TEST(FretStore, SetFretKeepsTheLow16BitsAndRefusesBadText)
{
    TGuitar guitar;
    guitar.AddFret(8, 1, 0, false);
    struct
    {
        const char* Text;
        const char* Stored;
    } cases[] = { { "65536", "0" }, { "-1", "65535" }, { "07", "7" }, { "$10", "16" },
        { "70000", "4464" } };
    for (const auto& c : cases) {
        guitar.SetFret(1, 0, c.Text);
        int32_t position;
        std::string fret;
        guitar.GetFret(1, 0, position, fret);
        EXPECT_EQ(fret, c.Stored) << c.Text;
        EXPECT_EQ(position, 8);
    }
    guitar.SetFret(1, 0, "3");
    EXPECT_EQ(ErrorOf([&] { guitar.SetFret(1, 0, ""); }), "'' is not a valid integer value");
    EXPECT_EQ(ErrorOf([&] { guitar.SetFret(1, 0, "x"); }), "'x' is not a valid integer value");
    int32_t position;
    std::string fret;
    guitar.GetFret(1, 0, position, fret);
    EXPECT_EQ(fret, "3");
    // The index is checked before the text.
    EXPECT_EQ(ErrorOf([&] { guitar.SetFret(1, 1, "x"); }), "List index out of bounds (1)");
}

TEST(FretStore, IndexErrorsNameTheIndex)
{
    TGuitar guitar;
    guitar.AddFret(8, 5, 1, false);
    guitar.AddFret(16, 5, 2, false);
    int32_t position = 77;
    std::string fret = "kept";
    EXPECT_EQ(
        ErrorOf([&] { guitar.GetFret(5, 2, position, fret); }), "List index out of bounds (2)");
    EXPECT_EQ(position, 77);
    EXPECT_EQ(fret, "kept");
    EXPECT_EQ(
        ErrorOf([&] { guitar.GetFret(5, -1, position, fret); }), "List index out of bounds (-1)");
    EXPECT_EQ(ErrorOf([&] { guitar.DeleteFret(5, 2); }), "List index out of bounds (2)");
    EXPECT_EQ(
        ErrorOf([&] { guitar.GetFret(1, 0, position, fret); }), "List index out of bounds (0)");
    EXPECT_EQ(guitar.FretCount(5), 2);
}

TEST(FretStore, DeleteMovesLaterEntriesDown)
{
    TGuitar guitar;
    for (const int32_t position : { 8, 16, 104 })
        guitar.AddFret(position, 6, static_cast<uint16_t>(position), false);
    guitar.DeleteFret(6, 0); // "104"
    EXPECT_EQ(Positions(guitar, 6), (std::vector<int32_t> { 16, 8 }));
    EXPECT_EQ(guitar.FindFret(6, 104), -1);
    guitar.AddFret(104, 6, 1, false); // the position is free again
    EXPECT_EQ(guitar.FindFret(6, 104), 0);
}

TEST(FretStore, ClearKeepsThePlayPosition)
{
    TGuitar guitar;
    guitar.FPosition = 123;
    guitar.AddFret(8, 1, 1, false);
    guitar.AddFret(8, 6, 1, false);
    guitar.ClearFrets();
    EXPECT_EQ(guitar.FPosition, 123);
    for (uint16_t s = 1; s <= 6; ++s)
        EXPECT_EQ(guitar.FretCount(s), 0);
    EXPECT_EQ(guitar.FindFret(1, 8), -1);
    guitar.AddFret(8, 1, 1, false);
    EXPECT_EQ(guitar.FretCount(1), 1);
}

TEST(FretStore, PositionsPastWhatTheBoardCanPlaceAreRefused)
{
    TGuitar guitar;
    guitar.AddFret(MaxPosition, 1, 1, false);
    EXPECT_EQ(ErrorOf([&] { guitar.AddFret(MaxPosition + 1, 2, 1, false); }),
        "Position out of range (2147482624)");
    EXPECT_EQ(ErrorOf([&] { guitar.AddFret(INT32_MAX / 8, 2, 1, true); }),
        "Position out of range (2147483640)");
    EXPECT_EQ(guitar.FretCount(1), 1);
    EXPECT_EQ(guitar.FretCount(2), 0);
}

TEST(FretStore, StringNumbersOutsideOneToSixAreRefused)
{
    TGuitar guitar;
    guitar.AddFret(8, 1, 1, false);
    int32_t position;
    std::string fret;
    for (const uint16_t bad : std::initializer_list<uint16_t> { 0, 7, 65535 }) {
        EXPECT_EQ(ErrorOf([&] { guitar.AddFret(8, bad, 1, false); }),
            "Invalid string number (" + std::to_string(bad) + ")");
        EXPECT_THROW(guitar.FretCount(bad), EListError);
        EXPECT_THROW(guitar.FindFret(bad, 8), EListError);
        EXPECT_THROW(guitar.GetFret(bad, 0, position, fret), EListError);
        EXPECT_THROW(guitar.SetFret(bad, 0, "1"), EListError);
        EXPECT_THROW(guitar.DeleteFret(bad, 0), EListError);
    }
    EXPECT_EQ(guitar.FretCount(1), 1);
}

TEST(FretStore, ManyAddsInColumnOrderComeOutInKeyOrder)
{
    TGuitar guitar;
    for (int32_t column = 0; column < 5000; ++column)
        guitar.AddFret(column, 3, static_cast<uint16_t>(column % 25), true);
    ASSERT_EQ(guitar.FretCount(3), 5000);
    std::string previous;
    for (int n = 0; n < 5000; ++n) {
        int32_t position;
        std::string fret;
        guitar.GetFret(3, n, position, fret);
        const std::string key = std::to_string(position);
        EXPECT_LT(previous, key);
        EXPECT_EQ(guitar.FindFret(3, position), n);
        EXPECT_EQ(fret, std::to_string(position / 8 % 25));
        previous = key;
    }
}

}
