/*
 * Checks that TCompactSong takes a song's contents by move and that Unpack restores entries with
 * marks, length, tuning, capo, bar lines and time; an empty song unpacks with no entries or bars.
 */
#include "CompactSong.h"

#include <gtest/gtest.h>

namespace {

// A packed song unpacks to the same entries (marks too), length, tuning, capo and bar lines, in 8
// bytes an entry, its time too, and packing empties the live song.
TEST(CompactSong, UnpacksTheSongItPacked)
{
    TSong song;
    song.TotalLength = 4000;
    song.Tuning = { 64, 59, 55, 50, 45, 38 };
    song.Capo = 2;
    song.Bars = { 8, 136, 264 };
    song.Time = { { { 0, 90 }, { 2048, 120 } }, { { 0, { 3, 4 } } } };
    const TSongTime time = song.Time;
    // Fills positions 0 to 3992 every 8 across the six strings, fret position mod 25, bent on
    // every third: position 24 goes to string index 3, fret 24, bent.
    for (int32_t position = 0; position < 4000; position += 8)
        song.Strings[static_cast<size_t>(position / 8 % 6)].Add(position,
            TFret(static_cast<uint16_t>(position % 25),
                position % 3 == 0 ? TNoteMarks().WithBend(2) : TNoteMarks()));
    // Fret 65535 is the largest uint16_t value, at a position past TotalLength.
    song.Strings[0].Add(65535, TFret(65535));
    const std::vector<TFretEntry> entries = FretEntries(song.Strings);

    const TCompactSong packed(std::move(song));
    EXPECT_EQ(song.Strings[0].Count(), 0);
    EXPECT_EQ(packed.Entries(), static_cast<int64_t>(entries.size()));
    // There are 500 entries from the loop plus one, so 501 × 8 = 4008 bytes.
    EXPECT_EQ(packed.Bytes(), entries.size() * 8);

    const TSong back = packed.Unpack();
    EXPECT_EQ(FretEntries(back.Strings), entries);
    EXPECT_EQ(back.TotalLength, 4000);
    EXPECT_EQ(back.Tuning, (TTuning { 64, 59, 55, 50, 45, 38 }));
    EXPECT_EQ(back.Capo, 2);
    EXPECT_EQ(back.Bars, (std::vector<int32_t> { 8, 136, 264 }));
    EXPECT_EQ(back.Time, time);
}

TEST(CompactSong, AnEmptySongStaysEmpty)
{
    const TSong back = TCompactSong(TSong {}).Unpack();
    EXPECT_TRUE(FretEntries(back.Strings).empty());
    // The tuning comes back as StandardTuning.
    EXPECT_EQ(back.Tuning, StandardTuning);
    EXPECT_TRUE(back.Bars.empty());
}

}
