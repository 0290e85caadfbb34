#include "ReadingRhythm.h"
#include "SongSource.h"
#include "TabText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<TReadFret> FretsOf(std::string_view text, TSmartReading& reading)
{
    std::vector<TReadFret> frets;
    reading = ReadSmartTablature(text, [&frets](int64_t column, uint16_t stringNo, uint16_t fret) {
        frets.push_back({ column, stringNo, fret });
    });
    return frets;
}

// A staff's six lines: string 1 as given, the others its names, dashes and bars.
std::string StaffLines(const std::string& top, const std::string& after = "\n")
{
    std::string text = top + after;
    for (const char name : std::string("BGDAE")) {
        for (const char c : top)
            text += c == 'e' ? name : c == '|' || c == ' ' ? c : '-';
        text += "\n";
    }
    return text;
}

// The positions of a song's notes on a string, ascending.
std::vector<int32_t> PositionsOn(const TSong& song, uint16_t stringNo)
{
    std::vector<int32_t> positions;
    for (int i = 0; i < song.FretCount(stringNo); ++i) {
        int32_t position = 0;
        std::string text;
        song.GetFret(stringNo, i, position, text);
        positions.push_back(position);
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

}

// What the reader hands the estimator: body ends, bar lines ("||" two), note starts as wide as
// their digits and brackets, the rows around each staff up to a blank line or another staff, for
// staffs side by side too.
TEST(ReadingRhythm, EachStaffIsHandedOverInItsLinesColumns)
{
    const std::string text = "Intro\n\nfirst above\n  q e e h\n"
        + StaffLines("e|(0)-12-0-0---||-3--|   e|-5-<7>-|") + "1 2 3\nlet ring\n\nafter\n"
        + StaffLines("e|-1-|") + StaffLines("e|-2-|");
    TSmartReading reading;
    const std::vector<TReadFret> frets = FretsOf(text, reading);
    const std::vector<TRhythmStaff> staffs = RhythmStaffs(text, reading, frets);
    ASSERT_EQ(staffs.size(), size_t { 4 });
    const struct
    {
        int64_t Begin;
        int64_t End;
        std::vector<int64_t> Bars;
        std::vector<TRhythmStart> Starts;
        std::vector<std::string> Rows;
    } expected[] = {
        // Rows above come nearest first.
        { 1, 22, { 1, 15, 16, 21 }, { { 2, 3 }, { 6, 2 }, { 9, 1 }, { 11, 1 }, { 18, 1 } },
            { "  q e e h", "first above", "1 2 3", "let ring" } },
        { 26, 35, { 26, 34 }, { { 28, 1 }, { 30, 3 } },
            { "  q e e h", "first above", "1 2 3", "let ring" } },
        // Another staff right below ends the rows of the one above.
        { 1, 6, { 1, 5 }, { { 3, 1 } }, { "after" } },
        { 1, 6, { 1, 5 }, { { 3, 1 } }, {} },
    };
    for (size_t i = 0; i < staffs.size(); ++i) {
        EXPECT_EQ(staffs[i].Begin, expected[i].Begin) << i;
        EXPECT_EQ(staffs[i].End, expected[i].End) << i;
        EXPECT_EQ(staffs[i].Bars, expected[i].Bars) << i;
        EXPECT_EQ(staffs[i].Starts, expected[i].Starts) << i;
        EXPECT_EQ(staffs[i].Rows, expected[i].Rows) << i;
    }
}

// Load with the rhythm places notes and bar lines at their times from position 8 on, lays
// repeats out by time, takes the tempo and signature and says how it found the rhythm.
TEST(ReadingRhythm, LoadPlacesNotesAtTheirTimes)
{
    const struct
    {
        const char* Name;
        std::string Text;
        std::vector<int32_t> Positions; // string 1
        std::vector<int32_t> Bars;
        int32_t TotalLength; // columns
        std::string NoteEnd;
        TSongTime Time;
    } cases[] = {
        { "beat row", "   |   |   |   |\n" + StaffLines("e|-0---0-0-0-----|"), { 8, 40, 56, 72 },
            { 8, 136 }, 17, "Read 4 frets in 1 staff; rhythm from the beat row", {} },
        { "spacing", StaffLines("e|---0-0-0-0-0-0-0-0-|"), { 8, 24, 40, 56, 72, 88, 104, 120 },
            { 8, 136 }, 17, "rhythm estimated from the spacing", {} },
        // Each turn of a repeat goes on at the end of the one before, in time.
        { "repeat", StaffLines("e|-0---0---|", "x2\n"), { 8, 72, 136, 200 }, { 8, 136, 264 }, 33,
            "repeats written out: 1 section, 2 staffs in all; rhythm estimated from the spacing",
            {} },
        { "tempo and signature", "Tempo: 90\nTime: 3/4\n" + StaffLines("e|-0-0-0-|-2-----|"),
            { 8, 40, 72, 104 }, { 8, 104, 200 }, 25, "rhythm estimated from the spacing",
            { { { 0, 90 } }, { { 0, { 3, 4 } } } } },
    };
    for (const auto& c : cases) {
        const TLoadedTab loaded = LoadTablature(c.Text, true, true, true);
        EXPECT_EQ(PositionsOn(loaded.Song, 1), c.Positions) << c.Name;
        EXPECT_EQ(loaded.Song.Bars, c.Bars) << c.Name;
        EXPECT_EQ(loaded.Song.TotalLength, c.TotalLength) << c.Name;
        EXPECT_TRUE(loaded.Note.ends_with(c.NoteEnd)) << c.Name << ": " << loaded.Note;
        EXPECT_EQ(loaded.Song.Time, c.Time) << c.Name;
        // Without the rhythm every column lasts 8 pixels, as before.
        const TLoadedTab columns = LoadTablature(c.Text, true, true, false);
        EXPECT_EQ(columns.Song.Time, TSongTime {}) << c.Name;
        EXPECT_EQ(columns.Note.find("rhythm"), std::string::npos) << c.Name;
    }
}

// Songs on the sixteenth grid, with bar lines and a tempo and signature, exported as tab text and
// read back smartly with the rhythm: the same notes at the same positions, the same bar lines and
// time. Notes keep a column free after them and from a bar's last column, where the export would
// move a two-digit fret on.
TEST(ReadingRhythm, ExportedSongsReadBackAtTheirTimes)
{
    std::mt19937 random(20261218);
    const TTimeSignature signatures[] = { { 4, 4 }, { 3, 4 }, { 6, 8 }, { 2, 2 }, { 5, 4 } };
    for (const TTimeSignature signature : signatures) {
        for (int round = 0; round < 4; ++round) {
            const int64_t barColumns = BarPixels(signature) / PixelsPerColumn;
            const int64_t barCount = std::uniform_int_distribution<int64_t>(1, 30)(random);
            TSong song;
            song.Time.Tempos = { { 0, std::uniform_int_distribution<int>(40, 200)(random) } };
            if (signature != DefaultSignature)
                song.Time.Signatures = { { 0, signature } };
            song.Time = Normalized(song.Time);
            for (int64_t bar = 0; bar <= barCount; ++bar)
                song.Bars.push_back(static_cast<int32_t>(8 + bar * barColumns * 8));
            for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo)
                for (int64_t column = 0; column < barCount * barColumns; ++column)
                    if (column % barColumns + 1 < barColumns
                        && std::uniform_int_distribution<int>(0, 4)(random) == 0) {
                        song.AddFret(static_cast<int32_t>(8 + column * 8), stringNo,
                            std::uniform_int_distribution<uint16_t>(0, 24)(random), false);
                        ++column;
                    }
            const std::string text = WriteTabText(song);
            SCOPED_TRACE(text);
            const TLoadedTab read = LoadTablature(text, true, false, true);
            for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo) {
                ASSERT_EQ(read.Song.FretCount(stringNo), song.FretCount(stringNo));
                for (int i = 0; i < song.FretCount(stringNo); ++i) {
                    int32_t position = 0;
                    int32_t readPosition = 0;
                    std::string fret;
                    std::string readFret;
                    song.GetFret(stringNo, i, position, fret);
                    read.Song.GetFret(stringNo, i, readPosition, readFret);
                    EXPECT_EQ(readPosition, position) << stringNo << " " << i;
                    EXPECT_EQ(readFret, fret);
                }
            }
            EXPECT_EQ(read.Song.Bars, song.Bars);
            EXPECT_EQ(read.Song.Time, song.Time);
            EXPECT_TRUE(read.Note.ends_with("rhythm from the beat row")) << read.Note;
        }
    }
}

// A song without a tempo or signature exports without the header lines or beat rows.
TEST(ReadingRhythm, ASongWithoutTimeExportsWithoutBeats)
{
    TSong song;
    song.AddFret(8, 1, 3, false);
    song.Bars = { 8, 136 };
    EXPECT_EQ(WriteTabText(song).find_first_of("T"), std::string::npos);
    song.Time.Tempos = { { 0, 90 } };
    const std::string text = WriteTabText(song);
    EXPECT_TRUE(text.starts_with("Tempo: 90\nTime: 4/4\ne|3"));
    EXPECT_NE(text.find("\n  |   |   |   |\n"), std::string::npos) << text;
}
