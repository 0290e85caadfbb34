#include "TabNote.h"
#include "FoundFret.h"

#include <gtest/gtest.h>

namespace {

const std::string PlainStaff
    = Lines({ "E--1--", "B-----", "G-----", "D-----", "A-----", "E-----" });

struct TLookCase
{
    const char* Name;
    std::string Text;
    int64_t Staffs;
    bool LooksMisread;
};

class LookAtTablatureCases : public testing::TestWithParam<TLookCase>
{ };

TEST_P(LookAtTablatureCases, SaysWhetherPlainReadingSlips)
{
    const TPlainLook look = LookAtTablature(GetParam().Text);
    EXPECT_EQ(look.Staffs, GetParam().Staffs);
    EXPECT_EQ(look.LooksMisread, GetParam().LooksMisread);
}

INSTANTIATE_TEST_SUITE_P(TabNote, LookAtTablatureCases,
    testing::Values(TLookCase { "Empty", "", 0, false },
        TLookCase { "PlainStaffsWithNamesAtTheStart", "Intro\n" + PlainStaff + "\n" + PlainStaff, 2,
            false },
        TLookCase { "HeadingWithDoubleDashBeforeAStaff", "Riff -- 2x\n" + PlainStaff, 1, true },
        TLookCase { "ShortStaff", Lines({ "E--1--", "B-1-", "G-----", "D-----", "A-----", "E---" }),
            0, true },
        TLookCase { "StaffsGluedTogether", PlainStaff + PlainStaff, 2, false },
        TLookCase { "BarLines",
            Lines({ "E--1--|", "B-----|", "G-----|", "D-----|", "A-----|", "E-----|" }), 1, true },
        TLookCase { "NamesAfterBlanks",
            Lines({ " E--1--", " B-----", " G-----", " D-----", " A-----", " E-----" }), 1, true },
        TLookCase { "NamesWithAColon",
            Lines({ "E:--1--", "B:-----", "G:-----", "D:-----", "A:-----", "E:-----" }), 1, true }),
    [](const testing::TestParamInfo<TLookCase>& testInfo) {
        return std::string(testInfo.param.Name);
    });

TEST(TabNote, PlainNoteCountsAndHintsAtSmartReading)
{
    EXPECT_EQ(PlainReadingNote(22, { 1, false }), "Read 22 frets in 1 staff");
    EXPECT_EQ(PlainReadingNote(1, { 12, false }), "Read 1 fret in 12 staffs");
    EXPECT_EQ(PlainReadingNote(0, { 0, true }),
        "Read 0 frets in 0 staffs; this tab may be misread: try Smart reading");
}

TEST(TabNote, SmartNoteNamesTheFirstSkippedBlock)
{
    TSmartReading reading;
    reading.Frets = 282;
    reading.Staffs = 12;
    EXPECT_EQ(SmartReadingNote(reading), "Read 282 frets in 12 staffs");
    reading.Skipped = { { 41, 7, "7 lines, no six of them aligned" } };
    EXPECT_EQ(SmartReadingNote(reading),
        "Read 282 frets in 12 staffs; skipped line 41: 7 lines, no six of them aligned");
    reading.Skipped.push_back({ 88, 4, "4 string lines" });
    EXPECT_EQ(SmartReadingNote(reading),
        "Read 282 frets in 12 staffs; skipped line 41: 7 lines, no six of them aligned, and 1 "
        "more block");
    reading.Skipped = { { 3, 1, "1 string line" }, { 41, 7, "7 lines, no six of them aligned" },
        { 90, 5, "5 string lines" } };
    EXPECT_EQ(SmartReadingNote(reading),
        "Read 282 frets in 12 staffs; skipped line 3: 1 string line, and 2 more blocks");
}

}
