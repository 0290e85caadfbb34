#include "TabRhythm.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

// A staff as a caller hands it over, from its top string line (its notes; the other strings are
// silent) and the rows around it: notes start at each fret, brackets counted in its width; bars
// at each '|'.
TRhythmStaff StaffOf(const std::string& line, std::vector<std::string> rows = {})
{
    TRhythmStaff staff;
    staff.Begin = static_cast<int64_t>(line.find_first_of("-0123456789"));
    staff.End = static_cast<int64_t>(line.size());
    for (size_t c = 0; c < line.size();) {
        if (line[c] == '|') {
            staff.Bars.push_back(static_cast<int64_t>(c));
            ++c;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(line[c]))) {
            ++c;
            continue;
        }
        size_t from = c;
        size_t to = c + 1;
        if (to < line.size() && std::isdigit(static_cast<unsigned char>(line[to])))
            ++to;
        if (from > 0 && line[from - 1] == '(') {
            --from;
            ++to;
        }
        staff.Starts.push_back({ static_cast<int64_t>(from), static_cast<int64_t>(to - from) });
        c = to;
    }
    staff.Rows = std::move(rows);
    return staff;
}

std::vector<int64_t> StartTimes(const TRhythmStaff& staff, std::string_view header = {})
{
    const TTabRhythm rhythm = EstimateRhythm(header, { staff });
    return rhythm.Staffs.at(0).Starts;
}

TEST(TabRhythm, RowsAroundTheStaffPlayAsWritten)
{
    const struct
    {
        const char* Name;
        std::string Row;
        std::string Line;
        std::vector<int64_t> Times;
        ERhythmSource Source;
    } cases[] = {
        // One mark a beat (four in a 4/4 bar); a note halfway between two marks is an eighth.
        { "comma marks", "  |   ,   |   ,", "|-0---0-0-0-----|", { 0, 32, 48, 64 },
            ERhythmSource::BeatRow },
        { "beat row", "  |   |   |   |", "|-0---0-0-0-----|", { 0, 32, 48, 64 },
            ERhythmSource::BeatRow },
        // Eight marks in a 4/4 bar are eighths.
        { "counts", "  1 + 2 + 3 + 4 +", "|-0-0---0---0-0---|", { 0, 16, 48, 80, 96 },
            ERhythmSource::BeatRow },
        // Three notes between two marks are triplets, rounded to the nearest pixel.
        { "beat row triplets", "  |     |     |     |", "|-0-0-0-0-----0-----0-----|",
            { 0, 11, 21, 32, 64, 96 }, ERhythmSource::BeatRow },
        // Letters give lengths whatever the spacing; dots add half.
        { "letters", "  q e e h", "|-0-0-0-0-------|", { 0, 32, 48, 64 }, ERhythmSource::Letters },
        { "dotted letters", "  q. e h", "|-0--0-0-------|", { 0, 48, 64 }, ERhythmSource::Letters },
        { "triplet letters", "  e3 e3 e3 q", "|-0--0--0--0---|", { 0, 11, 21, 32 },
            ERhythmSource::Letters },
        // A letter over no note is a rest.
        { "rest letter", "  q q   h", "|-0-----0-------|", { 0, 64 }, ERhythmSource::Letters },
    };
    for (const auto& c : cases) {
        const TTabRhythm rhythm = EstimateRhythm("Time: 4/4\n", { StaffOf(c.Line, { c.Row }) });
        EXPECT_EQ(rhythm.Staffs.at(0).Starts, c.Times) << c.Name;
        EXPECT_EQ(rhythm.Staffs.at(0).Source, c.Source) << c.Name;
    }
}

TEST(TabRhythm, FingeringAndStaccatoRowsAreNoBeatRows)
{
    // Digits that do not count 1 2 3 4, dots under some notes only: the spacing gives the rhythm.
    for (const char* row : { "  3   2 4 1     2", "  .   . .       ." }) {
        const TTabRhythm rhythm = EstimateRhythm({}, { StaffOf("|-0---2-3-1-----0-|", { row }) });
        EXPECT_EQ(rhythm.Staffs.at(0).Source, ERhythmSource::Spacing) << row;
        EXPECT_EQ(rhythm.Note, "rhythm estimated from the spacing") << row;
    }
}

TEST(TabRhythm, SpacingTakesNoTimeForPaddingOrWideFrets)
{
    const struct
    {
        const char* Name;
        std::string Line;
    } cases[] = {
        { "plain", "|-0-0-0-0-0-0-0-0-|" },
        // Dashes after a bar line before its first note are padding, however many.
        { "padding", "|---0-0-0-0-0-0-0-0-|" },
        // A two-digit fret and a bracketed fret take more characters, not more time; a slur
        // letter stands for a dash.
        { "two-digit fret", "|-0-12-0-0-0-10-0-0-|" },
        { "brackets and slurs", "|-0-(0)-0-2h3-0-0-0-|" },
    };
    const std::vector<int64_t> eighths { 0, 16, 32, 48, 64, 80, 96, 112 };
    for (const auto& c : cases)
        EXPECT_EQ(StartTimes(StaffOf(c.Line), "Time: 4/4\n"), eighths) << c.Name;
    // Padding before the first note of the second bar as well.
    EXPECT_EQ(StartTimes(StaffOf("|-0---0---0---0---|---0---0---0---0---|"), "Time: 4/4\n"),
        (std::vector<int64_t> { 0, 32, 64, 96, 128, 160, 192, 224 }));
}

TEST(TabRhythm, BarsLastTheStatedSignature)
{
    // Three quarters, a half and a quarter, a dotted half: each bar lasts three beats.
    const TTabRhythm rhythm = EstimateRhythm(
        "Menuet\nTime: 3/4\n", { StaffOf("|-0---0---0---|-0-------0---|-0-----------|") });
    EXPECT_EQ(rhythm.Signature, (TTimeSignature { 3, 4 }));
    const TStaffTimes& staff = rhythm.Staffs.at(0);
    EXPECT_EQ(staff.Starts, (std::vector<int64_t> { 0, 32, 64, 96, 160, 192 }));
    EXPECT_EQ(staff.Bars, (std::vector<int64_t> { 0, 96, 192, 288 }));
    EXPECT_EQ(staff.Length, 288);
    EXPECT_EQ(rhythm.Tempo, 120);
}

TEST(TabRhythm, SignatureFittedFromTheSpacing)
{
    // Notes on thirds of every bar: three beats; on quarters and eighths: four.
    const TTabRhythm triple = EstimateRhythm(
        {}, { StaffOf("|-0---0---0---|-0---0---0---|-0-------0---|-0---0---0---|-0---0---0---|") });
    EXPECT_EQ(triple.Signature, (TTimeSignature { 3, 4 }));
    EXPECT_EQ(triple.Staffs.at(0).Starts.at(3), 96);
    const TTabRhythm duple = EstimateRhythm(
        {}, { StaffOf("|-0-0-0-0-0-0-0-0-|-0---0---0-0-0-0-|-0-0-0-0-0-------|") });
    EXPECT_EQ(duple.Signature, (TTimeSignature { 4, 4 }));
    EXPECT_EQ(duple.Staffs.at(0).Starts.at(8), 128);
}

TEST(TabRhythm, TempoLines)
{
    const struct
    {
        const char* Line;
        std::optional<int> Tempo;
    } cases[] = { { "Tempo: 90", 90 }, { "tempo = 72", 72 }, { "120 bpm", 120 },
        { "BPM: 100", 100 }, { "q = 90", 90 }, { "\xE2\x99\xA9 = 90", 90 },
        { "(\xE2\x99\xA9.=60)", 90 }, { "h = 50", 100 }, { "Allegro", 132 },
        { "Andante con moto", 90 }, { "Larghetto", 63 }, { "Moderato, E major", 110 },
        { "Tabbed 1998", std::nullopt }, { "freq = 440", std::nullopt },
        { "Tempo di minuetto", std::nullopt }, { "Allegros", std::nullopt } };
    for (const auto& c : cases)
        EXPECT_EQ(ReadTempoLine(c.Line), c.Tempo) << c.Line;
    // The header's first number wins over a term, which stands in for none.
    EXPECT_EQ(EstimateRhythm("Allegro\nTempo: 90\n", {}).Tempo, 90);
    EXPECT_EQ(EstimateRhythm("Adagio\n", {}).Tempo, 70);
    EXPECT_EQ(EstimateRhythm("Song\n", {}).Tempo, 120);
}

TEST(TabRhythm, TimeSignatureLines)
{
    const struct
    {
        const char* Line;
        std::optional<TTimeSignature> Signature;
    } cases[] = { { "Time: 3/4", TTimeSignature { 3, 4 } },
        { "Time signature: 6/8", TTimeSignature { 6, 8 } }, { "3/4", TTimeSignature { 3, 4 } },
        { "  (2/2)", TTimeSignature { 2, 2 } }, { "Andantino   2/4 time", TTimeSignature { 2, 4 } },
        { "time - 12/8", TTimeSignature { 12, 8 } }, { "Page 1/2", std::nullopt },
        { "Time: 3/5", std::nullopt }, { "tabbed 12/04/1999", std::nullopt },
        { "http://x.org/3/4", std::nullopt } };
    for (const auto& c : cases)
        EXPECT_EQ(ReadTimeSignatureLine(c.Line), c.Signature) << c.Line;
}

}
