#include "TabReader.h"
#include "FoundFret.h"
#include "MidiOut.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct TReading
{
    std::vector<TFound> Frets;
    int64_t TotalLength;
};

TReading Read(std::string_view text)
{
    TReading reading;
    reading.TotalLength = ReadTablature(text, CollectInto(reading.Frets));
    return reading;
}

// The text the input box holds at start-up.
const std::string StartUpText = Lines({
    "Instructions ...",
    "1. Copy here the song tabs in following format",
    "E-------------------------------------------------------------------------",
    "B-------------------------------------------------------------------------",
    "G------2-------3--2--3--2--3--2--3--2-------0-2-0----0---------------0--",
    "D--0-----------------------------------------------3----3--2--0------2--",
    "A----------------------------------------------------------------0---0---",
    "E------------------------------------------------------------------------",
    "",
    "2. Click 'Load' to edit the tabs and save it in SLT file format for future use.",
    "3. Tabs can be adjusted by draging and fret number can be edited by right click.",
    "4. Listen the tabs through Play/Pause/Reset buttons. ",
});

TEST(TabReader, ReadsTheWorkedExample)
{
    const TReading reading = Read(Lines({ "Intro", "E------", "B-----1", "G----2-", "D--12--",
        "A-3----", "E------", "", "E-0--", "B----", "G----", "D----", "A----", "E--5-" }));
    EXPECT_EQ(reading.Frets,
        (std::vector<TFound> {
            { 6, 2, 1 }, { 5, 3, 2 }, { 3, 4, 12 }, { 2, 5, 3 }, { 9, 1, 0 }, { 10, 6, 5 } }));
    EXPECT_EQ(reading.TotalLength, 12);
}

TEST(TabReader, ReadsTheStartUpText)
{
    const TReading reading = Read(StartUpText);
    std::vector<TFound> expected;
    for (const auto& [column, fret] : std::vector<std::pair<int64_t, uint16_t>> { { 7, 2 },
             { 15, 3 }, { 18, 2 }, { 21, 3 }, { 24, 2 }, { 27, 3 }, { 30, 2 }, { 33, 3 }, { 36, 2 },
             { 44, 0 }, { 46, 2 }, { 48, 0 }, { 53, 0 }, { 69, 0 } })
        expected.push_back({ column, 3, fret });
    for (const auto& [column, fret] : std::vector<std::pair<int64_t, uint16_t>> {
             { 3, 0 }, { 51, 3 }, { 56, 3 }, { 59, 2 }, { 62, 0 }, { 69, 2 } })
        expected.push_back({ column, 4, fret });
    expected.push_back({ 65, 5, 0 });
    expected.push_back({ 69, 5, 0 });
    EXPECT_EQ(reading.Frets, expected);
    EXPECT_EQ(reading.TotalLength, 74);
}

TEST(TabReader, FillsTheFretStore)
{
    TSong song;
    ReadTablature(StartUpText, [&](int64_t column, uint16_t stringNo, uint16_t fret) {
        song.AddFret(static_cast<int32_t>(column), stringNo, fret, true);
    });
    std::array<int, 6> counts {};
    for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo)
        counts[stringNo - 1u] = song.FretCount(stringNo);
    EXPECT_EQ(counts, (std::array<int, 6> { 0, 0, 14, 6, 2, 0 }));
    EXPECT_EQ(song.FindFret(4, 3 * 8), 0);
    int32_t position;
    std::string fret;
    song.GetFret(5, song.FindFret(5, 65 * 8), position, fret);
    EXPECT_EQ(position, 520);
    EXPECT_EQ(fret, "0");
}

struct TCase
{
    const char* Name;
    std::string Text;
    std::vector<TFound> Frets;
    int64_t TotalLength;
};

void PrintTo(const TCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class TabReaderCases : public testing::TestWithParam<TCase>
{ };

TEST_P(TabReaderCases, ReadsAsExpected)
{
    const TReading reading = Read(GetParam().Text);
    EXPECT_EQ(reading.Frets, GetParam().Frets);
    EXPECT_EQ(reading.TotalLength, GetParam().TotalLength);
}

const std::string Staff6 = Lines({ "E--1--", "B-----", "G-----", "D-----", "A-----", "E--2--" });

INSTANTIATE_TEST_SUITE_P(TabReader, TabReaderCases,
    testing::Values(TCase { "Empty", "", {}, 0 },
        TCase { "NoTablature", Lines({ "Intro 12", "E-1-1-", "", "x" }), {}, 0 },
        // The single-dash line takes no string number: the next staff's first line closes this one.
        TCase { "SingleDashLineShiftsTheCycle",
            Lines({ "E-----", "B-1-", "G--2--", "D-----", "A-----", "E-----", "E--3--", "B--4--" }),
            { { 3, 2, 2 }, { 3, 6, 3 }, { 9, 1, 4 } }, 6 },
        TCase { "HeadingWithDoubleDash", Lines({ "Riff -- 2x", "E--1--" }),
            { { 8, 1, 2 }, { 3, 2, 1 } }, 0 },
        TCase { "RunsOfThreeAndFourDigits", "E--123--1234--",
            { { 3, 1, 12 }, { 5, 1, 3 }, { 8, 1, 12 }, { 10, 1, 34 } }, 0 },
        TCase { "SymbolsBetweenDigits", "E--5h7--12p10--x--3/5--",
            { { 3, 1, 5 }, { 5, 1, 7 }, { 8, 1, 12 }, { 11, 1, 10 }, { 18, 1, 3 }, { 20, 1, 5 } },
            0 },
        TCase { "FirstCharacterNeverReadLastIsAFret", Lines({ "5--3", "12--", "E--12" }),
            { { 3, 1, 3 }, { 1, 2, 2 }, { 3, 3, 12 } }, 0 },
        TCase { "IncompleteLastStaffAddsNoWidth",
            Staff6 + Lines({ "", "E--------------7", "B--8" }),
            { { 3, 1, 1 }, { 3, 6, 2 }, { 21, 1, 7 }, { 9, 2, 8 } }, 6 },
        // The longest line decides a staff's width.
        TCase { "StaffsOfDifferentWidths",
            Lines({ "E--", "B----------1", "G--", "D--", "A--", "E--", "E---------------5", "B--",
                "G--", "D--", "A--", "E--", "E--9" }),
            { { 11, 2, 1 }, { 28, 1, 5 }, { 32, 1, 9 } }, 29 },
        TCase { "CrLfEndsOneLine",
            Lines({ "E--1--", "B-----", "G-----", "D-----", "A-----", "E--2--", "E--3--" }, "\r\n"),
            { { 3, 1, 1 }, { 3, 6, 2 }, { 9, 1, 3 } }, 6 },
        TCase { "CrEndsALine",
            Lines({ "E--1--", "B-----", "G-----", "D-----", "A-----", "E--2--" }, "\r")
                + "E--3--\nB--4\r\n",
            { { 3, 1, 1 }, { 3, 6, 2 }, { 9, 1, 3 }, { 9, 2, 4 } }, 6 },
        // Tab, two- and four-byte characters take one column each; a full-width digit is no fret.
        TCase { "TabAndNonAsciiAreOneColumn",
            Lines({ "E\t--\xC3\xA9-3--", "B\xF0\x9D\x84\x9E--5--", "G--\xEF\xBC\x93--",
                "\xC3\xA9--7", "A--", "E--", "E--1" }),
            { { 6, 1, 3 }, { 4, 2, 5 }, { 3, 4, 7 }, { 12, 1, 1 } }, 9 }),
    [](const testing::TestParamInfo<TCase>& testInfo) { return std::string(testInfo.param.Name); });

TEST(TabReader, ReadsALineLongerThan65535CharactersLikeAShortOne)
{
    const std::string longLine = "E" + std::string(70000, '-') + "7--";
    std::string text = longLine + "\n";
    for (const char* line : { "B--1", "G--", "D--", "A--", "E--", "E--9" })
        text += std::string(line) + "\n";
    const TReading reading = Read(text);
    EXPECT_EQ(
        reading.Frets, (std::vector<TFound> { { 70001, 1, 7 }, { 3, 2, 1 }, { 70004 + 3, 1, 9 } }));
    EXPECT_EQ(reading.TotalLength, 70004);
}

TEST(TabReader, ReadsMoreThan65535LinesLikeAFewLines)
{
    // 11,000 staffs with an ignored line after each: 77,000 lines and a TotalLength of 99,000.
    const int staffs = 11000;
    std::string text;
    for (int staff = 0; staff < staffs; ++staff)
        text += Lines({ "E--1", "B--2", "G--3", "D--4", "A--5", "E--6-----", "" });
    text += "E--7\n";
    const TReading reading = Read(text);
    ASSERT_EQ(reading.Frets.size(), size_t { staffs } * 6 + 1);
    EXPECT_EQ(reading.TotalLength, int64_t { staffs } * 9);
    EXPECT_EQ(reading.Frets[6 * 10922 + 5], (TFound { 10922 * 9 + 3, 6, 6 }));
    EXPECT_EQ(reading.Frets.back(), (TFound { int64_t { staffs } * 9 + 3, 1, 7 }));
}

}
