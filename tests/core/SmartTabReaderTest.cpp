/*
 * Checks how ReadSmartTablature turns pasted guitar tablature text into frets. Each fret it finds
 * goes to a sink as a column, a string and a fret number. The returned TSmartReading sums up the
 * read: the total length, the staff count, the skipped blocks and, where tested, marks, bar
 * positions, bar signs and per-staff details. ReadSmart gathers both outputs so each test can
 * compare them together. A table of named cases covers staff finding, fret parsing, time columns
 * and line endings, and later tests check a whole tab, staff details, repeat signs, unnamed
 * staffs, very large input and an exception from the sink.
 */
#include "SmartTabReader.h"
#include "FoundFret.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

// Found by GoogleTest beside the type.
void PrintTo(const TSkippedBlock& block, std::ostream* out)
{
    *out << "{" << block.Line << ", " << block.Lines << ", \"" << block.Reason << "\"}";
}

namespace {

// Holds what one read produces: the frets the sink received, in the order it received them, and
// the summary the reader returned.
struct TSmartResult
{
    // Each entry is column, string, fret; for example {4, 2, 1} is fret 1 on the second string at
    // time column 4.
    std::vector<TFound> Frets;
    TSmartReading Reading;
};

TSmartResult ReadSmart(std::string_view text)
{
    TSmartResult result;
    // CollectInto makes a sink that appends to result.Frets while the reader runs; the reading is
    // stored only after every fret has arrived.
    result.Reading = ReadSmartTablature(text, CollectInto(result.Frets));
    return result;
}

// A named staff with bars whose frets all lie in its first string line.
const std::string NamedStaff
    = Lines({ "e|-0---|", "B|---1-|", "G|-----|", "D|-----|", "A|-----|", "E|-3---|" });
// Traced from NamedStaff: the name and the opening bar take no time, so the dash after the bar is
// column 1 and the 0 on the e line is column 2. The 1 on the B line is column 4 and the 3 on the E
// line column 2. Frets come string by string, each left to right, not sorted by column.
const std::vector<TFound> NamedStaffFrets { { 2, 1, 0 }, { 4, 2, 1 }, { 2, 6, 3 } };

// Six lines: first and second, then lines like first with dashes for its notes; second too when
// it is not given.
std::string StaffOf(std::string_view first, std::string_view second = "")
{
    // The copy keeps bar characters, colons and a leading string-name letter and turns every other
    // character into a dash, so "e|-1-|" becomes "e|---|": the extra lines align with the first
    // but hold no frets.
    std::string silent(first);
    for (size_t i = 0; i < silent.size(); ++i)
        if (silent[i] != '|' && silent[i] != ':' && !(i == 0 && std::isalpha(silent[i])))
            silent[i] = '-';
    // Line two is second when given, otherwise the silent copy; lines three to six are always the
    // silent copy.
    return Lines({ first, second.empty() ? std::string_view(silent) : second, silent, silent,
        silent, silent });
}

// One table row: the input text, the frets expected from the sink in order, and the expected
// TotalLength, staff count and skipped blocks, each block given as its 1-based first text line,
// its line count and its reason text.
struct TCase
{
    const char* Name;
    std::string Text;
    std::vector<TFound> Frets;
    int64_t TotalLength;
    int64_t Staffs;
    std::vector<TSkippedBlock> Skipped;
};

// Prints only the case name, so a failing row is named in the output instead of dumping its text
// and fret lists.
void PrintTo(const TCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class SmartTabReaderCases : public testing::TestWithParam<TCase>
{ };

// Besides the row's own values, every row checks that the fret count in the reading equals the
// number of frets the sink received.
TEST_P(SmartTabReaderCases, ReadsAsAGuitaristDoes)
{
    const TSmartResult result = ReadSmart(GetParam().Text);
    EXPECT_EQ(result.Frets, GetParam().Frets);
    EXPECT_EQ(result.Reading.TotalLength, GetParam().TotalLength);
    EXPECT_EQ(result.Reading.Staffs, GetParam().Staffs);
    EXPECT_EQ(result.Reading.Frets, static_cast<int64_t>(GetParam().Frets.size()));
    EXPECT_EQ(result.Reading.Skipped, GetParam().Skipped);
}

// The name generator uses each row's Name as its test name, so names must stay unique and use only
// letters, digits and underscores, as GoogleTest requires. Worked example from
// DashLineBetweenStaffs: the first staff has three time columns, so the second staff's 2 lands at
// column 3 + 2 = 5, and TotalLength is 7, one past its last time column. A block of five, six or
// seven lines that yields no staff appears in Skipped; a lone bracket or dash line does not.
INSTANTIATE_TEST_SUITE_P(SmartTabReader, SmartTabReaderCases,
    testing::Values(TCase { "Empty", "", {}, 0, 0, {} },
        // Staffs and string lines.
        TCase { "NamedStaffWithBars", NamedStaff, NamedStaffFrets, 6, 1, {} },
        TCase { "NamesInAnyCaseAfterBlanks",
            Lines({ "  e)-0-", "  B:--1", "  G|---", "  d)---", "  A:---", "  E|---" }),
            { { 2, 1, 0 }, { 3, 2, 1 } }, 4, 1, {} },
        TCase { "NamelessStaff", Lines({ "-0--", "--1-", "----", "----", "----", "3---" }),
            { { 2, 1, 0 }, { 3, 2, 1 }, { 1, 6, 3 } }, 5, 1, {} },
        // Lines that are no string lines, and blocks that are no staff.
        TCase { "HeadingsLyricsAndChordsAreNotRead",
            Lines({ "---- Intro ----", "Verse -- 2x", "   Am      E", "la la -- la" }) + NamedStaff
                + "Chorus -- 3\n",
            NamedStaffFrets, 6, 1, {} },
        TCase { "TripletBracketAbove", "     |--3--|\n" + NamedStaff, NamedStaffFrets, 6, 1, {} },
        // Every line could be a bracket here; the bracket is the one unlike the others.
        TCase { "RhythmBracketAboveANamelessStaff",
            Lines({ "  |-3-|", "|-------|", "|---1---|", "|-------|", "|-------|", "|-------|",
                "|-0-----|" }),
            { { 4, 2, 1 }, { 2, 6, 0 } }, 8, 1, {} },
        TCase { "RhythmBracketBelow", NamedStaff + "  |-----3-----|\n", NamedStaffFrets, 6, 1, {} },
        TCase { "DashLineBetweenStaffs",
            Lines({ "e|-1-|", "B|---|", "G|---|", "D|---|", "A|---|", "E|---|", "-----------",
                "e|-2-|", "B|---|", "G|---|", "D|---|", "A|---|", "E|---|" }),
            { { 2, 1, 1 }, { 5, 1, 2 } }, 7, 2, {} },
        TCase { "LoneBracketAndDashLinesAreNotReported",
            Lines({ "|--3--|", "", "------------", "------------", "", "Intro" }), {}, 0, 0, {} },
        TCase { "BlocksOfFiveAndSevenAreSkippedAndReported",
            Lines({ "e|-1-|", "B|-1-|", "G|-1-|", "D|-1-|", "A|-1-|", "", "e|-2-|", "B|-2-|",
                "G|-2-|", "D|-2-|", "A|-2-|", "E|-2-|", "E|-2-|", "" })
                + NamedStaff,
            NamedStaffFrets, 6, 1,
            { { 1, 5, "5 string lines" },
                { 7, 7, "7 lines, six of them align in more than one way" } } },
        TCase { "RowsAroundAStaffAreNoStringLines",
            Lines({ "  4 1 4 3", "| 1 - 2 - 3 -", "1     2", "   |-3-|    |-3-|", "e|-0---|-1---|",
                "B|-----|-----|", "G|-----|-----|", "D|-----|-----|", "A|-----|-----|",
                "E|-3---|-----|", "  i m a m" }),
            { { 2, 1, 0 }, { 7, 1, 1 }, { 2, 6, 3 } }, 11, 1, {} },
        // Read as the first string, a fingering row once put every note one string off.
        TCase { "AFingeringRowWithDashesAboveAStaffShiftsNoString",
            Lines({ "--1---4---2---", "|-5---8---7---|", "|-------------|", "|-------------|",
                "|-------------|", "|-------------|", "|-3-----------|" }),
            { { 2, 1, 5 }, { 6, 1, 8 }, { 10, 1, 7 }, { 2, 6, 3 } }, 14, 1, {} },
        TCase { "ABracketRowOfManyGroupsInABlockOfSeven",
            Lines({ "|-3-|        |-3-|", "|-------|-------|", "|---1---|-------|",
                "|-------|-------|", "|-------|-------|", "|-------|-------|",
                "|-------|---0---|" }),
            { { 4, 2, 1 }, { 11, 6, 0 } }, 15, 1, {} },
        TCase { "TwoStaffsSideBySide",
            Lines({ "e|-1-|     e|-2-|", "B|---|     B|---|", "G|---|     G|---|",
                "D|---|     D|---|", "A|---|     A|---|", "E|-3-|     E|---|" }),
            { { 2, 1, 1 }, { 2, 6, 3 }, { 5, 1, 2 } }, 7, 2, {} },
        TCase { "SixLinesNotAlignedAreSkipped",
            Lines({ "e|-1-|", "B|---|", "G|---|", "D|-----------|", "A|---|", "E|---|" }), {}, 0, 0,
            { { 1, 6, "6 lines, not aligned" } } },
        TCase { "SevenLinesWithNoSixAlignedAreSkipped",
            Lines({ "e|-1-|", "B|---|", "G|---|", "D|-----------|", "A|---|", "E|---|", "E|---|" }),
            {}, 0, 0, { { 1, 7, "7 lines, no six of them aligned" } } },
        TCase { "StringNamesOfAnyTuning",
            Lines({ "F#|-1-|", "Eb|-2-|", "C |-3-|", "d#:-4-|", " H)-5-|", "g |-6-|" }),
            { { 2, 1, 1 }, { 2, 2, 2 }, { 2, 3, 3 }, { 2, 4, 4 }, { 2, 5, 5 }, { 2, 6, 6 } }, 4, 1,
            {} },
        // Frets.
        TCase { "DigitRunsMakeFretsUpTo24", StaffOf("-12-1212-67-345-05-24-25-"),
            { { 2, 1, 12 }, { 5, 1, 12 }, { 7, 1, 12 }, { 10, 1, 6 }, { 11, 1, 7 }, { 13, 1, 3 },
                { 14, 1, 4 }, { 15, 1, 5 }, { 17, 1, 0 }, { 18, 1, 5 }, { 20, 1, 24 }, { 23, 1, 2 },
                { 24, 1, 5 } },
            26, 1, {} },
        TCase { "TechniquesMutesAndParenthesesAreNoFrets",
            StaffOf("-5h7p5-7/9\\7~-x-X-(12)-", "-7b9r7-5s7-3v-3^-t-----"),
            { { 2, 1, 5 }, { 4, 1, 7 }, { 6, 1, 5 }, { 8, 1, 7 }, { 10, 1, 9 }, { 12, 1, 7 },
                { 20, 1, 12 }, { 2, 2, 7 }, { 4, 2, 9 }, { 6, 2, 7 }, { 8, 2, 5 }, { 10, 2, 7 },
                { 12, 2, 3 }, { 15, 2, 3 } },
            24, 1, {} },
        TCase { "RepeatCountsAreNoFrets",
            Lines({ "e|-1-|x3", "B|-2-|3x", "G|-3-|[8x]", "D|-4-| (3x)", "A|-5-|", "E|-6-|" }),
            { { 2, 1, 1 }, { 2, 2, 2 }, { 2, 3, 3 }, { 2, 4, 4 }, { 2, 5, 5 }, { 2, 6, 6 } }, 4, 1,
            {} },
        TCase { "BracketedFretsAtTheirFirstDigit", StaffOf("e|-<12>-[7]-(5)-|"),
            { { 3, 1, 12 }, { 8, 1, 7 }, { 12, 1, 5 } }, 15, 1, {} },
        TCase { "LettersAndSymbolsAreFillers",
            Lines({ "e|5b7r5p3-7g9-0h2-5~-x|", "B|1/2\\3^4v5-6.7<8;9{0}|",
                "G|L-T-S-a-i-m-#-'-,---|", "D|--------------------|", "A|--------------------|",
                "E|--------------------|" }),
            { { 1, 1, 5 }, { 3, 1, 7 }, { 5, 1, 5 }, { 7, 1, 3 }, { 9, 1, 7 }, { 11, 1, 9 },
                { 13, 1, 0 }, { 15, 1, 2 }, { 17, 1, 5 }, { 1, 2, 1 }, { 3, 2, 2 }, { 5, 2, 3 },
                { 7, 2, 4 }, { 9, 2, 5 }, { 11, 2, 6 }, { 13, 2, 7 }, { 15, 2, 8 }, { 17, 2, 9 },
                { 19, 2, 0 } },
            21, 1, {} },
        TCase { "DigitsTouchingAWordAreNoFrets", StaffOf("e|-harm12-7-PMx3-rit-|"), { { 9, 1, 7 } },
            20, 1, {} },
        TCase { "DashesOfEveryKind",
            Lines({ "e|=1=~~2\u20133\u20144\u20155\u25006-|", "B|---------------|",
                "G|---------------|", "D|---------------|", "A|---------------|",
                "E|---------------|" }),
            { { 2, 1, 1 }, { 6, 1, 2 }, { 8, 1, 3 }, { 10, 1, 4 }, { 12, 1, 5 }, { 14, 1, 6 } }, 16,
            1, {} },
        TCase { "TextAfterTheLastBarIsCutOff",
            Lines({ "e|-1-|Fine", "B|-2-|[70]", "G|-3-| Repeat 2x", "D|-4-|x4", "A|-5-|  [pause]",
                "E|-6-|" }),
            { { 2, 1, 1 }, { 2, 2, 2 }, { 2, 3, 3 }, { 2, 4, 4 }, { 2, 5, 5 }, { 2, 6, 6 } }, 4, 1,
            {} },
        // Time.
        TCase { "RepeatDotsTakeNoTime",
            Lines({ "e||*-1-*||", "B||o---o||", "G||*---*||", "D||*-2-*||", "A||*---*||",
                "E||*---*||" }),
            { { 2, 1, 1 }, { 2, 4, 2 } }, 4, 1, {} },
        TCase { "PlusesAndSquareBracketsAsBarLinesTakeNoTime",
            Lines({ "e+-1-+-2-+", "B[-3-]-4-]", "G+---+---+", "D[---]---]", "A+---+---+",
                "E+---+---+" }),
            { { 2, 1, 1 }, { 5, 1, 2 }, { 2, 2, 3 }, { 5, 2, 4 } }, 7, 1, {} },
        TCase { "BarColumnsTakeNoTime", StaffOf("e|-1-|-2-||", "B|---|---||"),
            { { 2, 1, 1 }, { 5, 1, 2 } }, 7, 1, {} },
        TCase {
            "RepeatSignsTakeNoTime", StaffOf("e|:-1-:|", "B|:---:|"), { { 2, 1, 1 } }, 4, 1, {} },
        TCase { "BarLinesOneColumnApart", StaffOf("e|5|5|7|"),
            { { 1, 1, 5 }, { 2, 1, 5 }, { 3, 1, 7 } }, 4, 1, {} },
        // Hand-typed staffs: lines that end at different columns, closing bars missing.
        TCase { "AShorterLastLine",
            Lines({ "e|-1-|-2-|-3-|", "B|---|---|---|", "G|---|---|---|", "D|---|---|---|",
                "A|---|---|---|", "E|-4-|" }),
            { { 2, 1, 1 }, { 5, 1, 2 }, { 8, 1, 3 }, { 2, 6, 4 } }, 10, 1, {} },
        TCase { "ClosingBarsMissingOnSomeLines",
            Lines({ "e|-1-|-2-|-3-|", "B|---|---|---", "G|---|-", "D|---|---|--", "A|---|---|---|",
                "E|---|-" }),
            { { 2, 1, 1 }, { 5, 1, 2 }, { 8, 1, 3 } }, 10, 1, {} },
        // A line whose bars lie elsewhere inside another's still makes no staff.
        TCase { "ALineWithBarsElsewhereIsNoStringOfTheStaff",
            Lines({ "e|-1-|-2-|-3-|", "B|---|---|---|", "G|---|---|---|", "D|-----|---|",
                "A|---|---|---|", "E|---|---|---|" }),
            {}, 0, 0, { { 1, 6, "6 lines, not aligned" } } },
        TCase { "AWordAfterTheLastBarEndsTheLine",
            Lines({ "e|-1-|", "B|---|", "G|---|", "D|---|", "A|---|", "E|---| Repeat -1x" }),
            { { 2, 1, 1 } }, 4, 1, {} },
        TCase { "ABarOnSomeLinesOnlyTakesTime",
            Lines({ "e|-1-|", "B|---|", "G|---3-", "D|---|", "A|---|", "E|---|" }),
            { { 2, 1, 1 }, { 4, 3, 3 } }, 6, 1, {} },
        TCase { "EachStaffGoesOnAfterTheLongestLineOfTheOneBefore",
            Lines({ "e|-1-|", "B|-----|", "G|---|", "D|---|", "A|---|", "E|---|", "", "e|-2-|",
                "B|---|", "G|---|", "D|---|", "A|---|", "E|---|" }),
            { { 2, 1, 1 }, { 7, 1, 2 } }, 9, 2, {} },
        // Line ends and columns.
        TCase { "CrLfEndsLines",
            Lines(
                { "e|-0---|", "B|---1-|", "G|-----|", "D|-----|", "A|-----|", "E|-3---|" }, "\r\n"),
            NamedStaffFrets, 6, 1, {} },
        TCase { "CrEndsLines",
            Lines({ "e|-0---|", "B|---1-|", "G|-----|", "D|-----|", "A|-----|", "E|-3---|" }, "\r"),
            NamedStaffFrets, 6, 1, {} },
        TCase { "TabIsOneColumn", StaffOf("e|\t1-|", "B|--2|"), { { 2, 1, 1 }, { 3, 2, 2 } }, 4, 1,
            {} },
        TCase { "ALineWithANonAsciiLetterIsNoStringLine",
            "Intro \xE2\x80\x93 \xC3\xA9t\xC3\xA9 --\n" + NamedStaff
                + "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\n",
            NamedStaffFrets, 6, 1, {} }),
    [](const testing::TestParamInfo<TCase>& testInfo) { return std::string(testInfo.param.Name); });

// A study of our own, as it might be pasted from a web page.
const std::string EveningAir = Lines({
    "Evening Air - a study in A minor",
    "Tabbed by ear -- standard tuning, capo 0",
    "",
    "Intro -- play 2x",
    "       3",
    "    |--3--|",
    "e|-------0-1-0-|-------------|x2",
    "B|---1---------|---3---1-----|",
    "G|-2-----------|-0-----------|",
    "D|-------------|-------------|",
    "A|-3-----------|-------------|",
    "E|-------------|-3-----------|",
    "",
    "Verse",
    "   Am                   E",
    "When the evening -- air comes in",
    "e|-0---0---0---|-0-----------|",
    "B|---1---1---1-|---0---0-----|",
    "G|-------------|-1-----1-----|",
    "D|-2-----------|-2-----------|",
    "A|-0-----------|-------------|",
    "E|-------------|-0-----------|",
    "  |-----3-----|",
    "",
    "---- Outro ----",
    "e||:-----------0-:||",
    "B||:-----1h3-----:||",
    "G||:-0-2---------:||",
    "D||:-----------x-:||",
    "A||:---------(2)-:||",
    "E||:-12----------:||",
});

// The intro, verse and outro are read as three staffs. Titles, chord names, lyrics, the triplet
// bracket, the trailing x2 and the rhythm bracket under the verse yield no frets and no skipped
// block. In the outro, on "A||:---------(2)-:||", the repeat sign takes no time, the first dash is
// column 53, and the 2 inside the parentheses is column 63, one right of the parenthesis; the x on
// the D line gives no fret.
TEST(SmartTabReader, ReadsAWholeTabExactly)
{
    const TSmartResult result = ReadSmart(EveningAir);
    const std::vector<TFound> expected { // Intro: bar one from column 1, bar two from column 14.
        { 8, 1, 0 }, { 10, 1, 1 }, { 12, 1, 0 }, { 4, 2, 1 }, { 17, 2, 3 }, { 21, 2, 1 },
        { 2, 3, 2 }, { 15, 3, 0 }, { 2, 5, 3 }, { 15, 6, 3 },
        // Verse: bar one from column 27, bar two from column 40.
        { 28, 1, 0 }, { 32, 1, 0 }, { 36, 1, 0 }, { 41, 1, 0 }, { 30, 2, 1 }, { 34, 2, 1 },
        { 38, 2, 1 }, { 43, 2, 0 }, { 47, 2, 0 }, { 41, 3, 1 }, { 47, 3, 1 }, { 28, 4, 2 },
        { 41, 4, 2 }, { 28, 5, 0 }, { 41, 6, 0 },
        // Outro: from column 53.
        { 64, 1, 0 }, { 58, 2, 1 }, { 60, 2, 3 }, { 54, 3, 0 }, { 56, 3, 2 }, { 63, 5, 2 },
        { 54, 6, 12 }
    };
    EXPECT_EQ(result.Frets, expected);
    // 66 is one past the last outro column: the outro starts at 53, and its body "-----------0-"
    // holds 13 columns, 53 to 65.
    EXPECT_EQ(result.Reading.TotalLength, 66);
    EXPECT_EQ(result.Reading.Staffs, 3);
    EXPECT_TRUE(result.Reading.Skipped.empty());
}

// Cuts out the part of text that a TTextRange covers, converting its signed offset and size for
// substr; used to check the tails kept for each staff line.
std::string_view TextOf(std::string_view text, TTextRange range)
{
    return text.substr(static_cast<size_t>(range.Offset), static_cast<size_t>(range.Size));
}

// Two staffs in one text: a repeated one with marks, a chord row above and tails after its closing
// bars, then a plain one whose first line has a non-ASCII tail.
TEST(SmartTabReader, KeepsNamesBarsTailsRepeatsAndFretMarks)
{
    const std::string text
        = Lines({ "   C            G", "e||:-0-----|-<12>--:||x3", "B||:-1h2---|-------:||",
              "G||:-------|-------:||", "D||:-------|-------:||", "A||:-3-----|-------:||",
              "E||:-------|-(5)~--:||  Fine", "" })
        + "e|-0---|   \xE2\x80\x94 ends here\n"
        + Lines({ "B|---1-|", "G|-----|", "D|-----|", "A|-----|", "E|-3---|" });
    const TSmartResult result = ReadSmart(text);
    // The 12 inside angle brackets and the 5 inside parentheses are placed at their first digit,
    // column 10 on strings 1 and 6, not at the bracket in column 9.
    const std::vector<TFound> frets { { 2, 1, 0 }, { 10, 1, 12 }, { 2, 2, 1 }, { 4, 2, 2 },
        { 2, 5, 3 }, { 10, 6, 5 }, { 16, 1, 0 }, { 18, 2, 1 }, { 16, 6, 3 } };
    EXPECT_EQ(result.Frets, frets);
    // Holds one TFretMarks per found fret, in the same order as the frets. The 1 of "1h2" holds
    // the h in its second field and the 2 holds it in its first. The bracketed frets carry their
    // bracket kind, and the 5 also carries the ~ after it.
    const std::vector<TFretMarks> marks { {}, { 0, 0, EFretBracket::Angle }, { 0, 'h' }, { 'h', 0 },
        {}, { 0, '~', EFretBracket::Round }, {}, {}, {} };
    EXPECT_EQ(result.Reading.Marks, marks);
    // A bar is kept at the time column right after it: the repeat start at 1, the middle bar at 8
    // after seven columns and the repeat end at 15. The second staff opens at 15 again and closes
    // at 20 after five columns, which is also TotalLength.
    EXPECT_EQ(result.Reading.Bars, (std::vector<int64_t> { 1, 8, 15, 15, 20 }));
    // BarSigns runs parallel to Bars, one flag set per bar position; only the first staff's outer
    // bars carry repeat flags here.
    EXPECT_EQ(result.Reading.BarSigns, (std::vector<uint8_t> { RepeatStart, 0, RepeatEnd, 0, 0 }));
    EXPECT_EQ(result.Reading.TotalLength, 20);
    // ASSERT ends the test here if the count is wrong, so the indexing of StaffList below never
    // goes past its end.
    ASSERT_EQ(result.Reading.StaffList.size(), size_t { 2 });

    const TSmartStaff& repeated = result.Reading.StaffList[0];
    EXPECT_EQ(repeated.Line, 2);
    EXPECT_EQ(repeated.FirstColumn, 1);
    EXPECT_EQ(std::string(repeated.Names[0].data()), "e");
    EXPECT_EQ(std::string(repeated.Names[5].data()), "E");
    EXPECT_EQ(repeated.FirstBar, size_t { 0 });
    EXPECT_EQ(repeated.BarCount, size_t { 3 });
    // Tails hold the text after each line's closing bar with the leading blanks dropped; a line
    // with nothing after its bar keeps an empty range.
    EXPECT_EQ(TextOf(text, repeated.Tails[0]), "x3");
    EXPECT_EQ(TextOf(text, repeated.Tails[1]), "");
    EXPECT_EQ(TextOf(text, repeated.Tails[5]), "Fine");

    const TSmartStaff& plain = result.Reading.StaffList[1];
    EXPECT_EQ(plain.Line, 9);
    EXPECT_EQ(plain.FirstColumn, 15);
    EXPECT_EQ(plain.FirstBar, size_t { 3 });
    EXPECT_EQ(plain.BarCount, size_t { 2 });
    // The tail range counts bytes of the text, so it covers the multi-byte dash whole.
    EXPECT_EQ(TextOf(text, plain.Tails[0]), "\xE2\x80\x94 ends here");
}

// Worked example: with stars, the second bar is at 4 and the five columns of "--2--" put the next
// bar at 9, while with colons on every string "-2-" gives 4 and then 7. A ":||:" line counts as
// one bar carrying both flags, and a plain double bar carries none.
TEST(SmartTabReader, RepeatSignsInsideAStaff)
{
    // Dots on every string or only on the middle two (where they take time, dashes beside them).
    const struct
    {
        const char* Name;
        std::string Text;
        std::vector<int64_t> Bars;
        std::vector<uint8_t> Signs;
    } cases[] = {
        { "colons on every string",
            Lines({ "e|-1-||:-2-:||-3-|", "B|---||:---:||---|", "G|---||:---:||---|",
                "D|---||:---:||---|", "A|---||:---:||---|", "E|---||:---:||---|" }),
            { 1, 4, 7, 10 }, { 0, RepeatStart, RepeatEnd, 0 } },
        { "stars on the middle strings",
            Lines({ "e|-1-||--2--||-3-|", "B|---||-----||---|", "G|---||*---*||---|",
                "D|---||*---*||---|", "A|---||-----||---|", "E|---||-----||---|" }),
            { 1, 4, 9, 12 }, { 0, RepeatStart, RepeatEnd, 0 } },
        { "an end and a start in one bar line",
            Lines({ "e|-1-:||:-2-|", "B|---:||:---|", "G|---o||o---|", "D|---:||:---|",
                "A|---:||:---|", "E|---:||:---|" }),
            { 1, 4, 7 }, { 0, RepeatStart | RepeatEnd, 0 } },
        { "plain double bars",
            Lines({ "e|-1-||-2-|", "B|---||---|", "G|---||---|", "D|---||---|", "A|---||---|",
                "E|---||---|" }),
            { 1, 4, 7 }, { 0, 0, 0 } },
    };
    // SCOPED_TRACE adds the case name to any failure in this pass, since all cases share one test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSmartReading reading = ReadSmart(c.Text).Reading;
        EXPECT_EQ(reading.Bars, c.Bars);
        EXPECT_EQ(reading.BarSigns, c.Signs);
    }
}

TEST(SmartTabReader, StaffsWithoutNamesKeepEmptyNames)
{
    // No line has a letter before its bar, so all six names are left empty.
    const TSmartReading reading
        = ReadSmart(Lines({ "|-0--|", "|----|", "|----|", "|----|", "|----|", "|----|" })).Reading;
    ASSERT_EQ(reading.StaffList.size(), size_t { 1 });
    // Names are character arrays, and an empty name is one whose first character is the
    // terminator.
    for (const auto& name : reading.StaffList[0].Names)
        EXPECT_EQ(name[0], '\0');
}

// Traced: the first staff has 70,001 columns, so it ends at 70,002, and each later staff adds four
// columns. Staff k, counting from 0, holds its fret in its second column, 70,003 + 4k, and the
// string 6 fret of the last staff closes the list. The two named lines at the end form a block of
// two string lines.
TEST(SmartTabReader, ReadsLongLinesAndManyLinesWithoutLimit)
{
    // A first line of 70,001 columns, then 11,000 staffs of the shortest string lines: 77,006
    // lines.
    std::string text = StaffOf(std::string(70000, '-') + "7");
    const int staffs = 11000;
    for (int staff = 0; staff < staffs; ++staff)
        text += Lines({ "-1--", "-2--", "-3--", "-4--", "-5--", "-6--", "" });
    text += Lines({ "e|-1-|", "B|---|" });
    const TSmartResult result = ReadSmart(text);
    // One fret from the first staff plus six from each small staff.
    ASSERT_EQ(result.Frets.size(), size_t { staffs } * 6 + 1);
    EXPECT_EQ(result.Frets.front(), (TFound { 70001, 1, 7 }));
    EXPECT_EQ(result.Frets.back(), (TFound { 70003 + 4 * (staffs - 1), 6, 6 }));
    EXPECT_EQ(result.Reading.TotalLength, 70002 + 4 * staffs);
    EXPECT_EQ(result.Reading.Skipped,
        (std::vector<TSkippedBlock> { { 6 + 7 * staffs + 1, 2, "2 string lines" } }));
}

// The sink throws an int on its first call, and the reader must let it pass out unchanged.
TEST(SmartTabReader, PassesOnAnExceptionFromTheSink)
{
    EXPECT_THROW(ReadSmartTablature(NamedStaff, [](int64_t, uint16_t, uint16_t) { throw 7; }), int);
}

}
