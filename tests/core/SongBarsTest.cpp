#include "SongSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A staff whose first string holds body between start and end, followed by tail; the other
// strings hold dashes and the same bar lines. below, when given, is the line right after it.
std::string Staff(const std::string& start, const std::string& body, const std::string& end,
    const std::string& tail = "", const char* below = nullptr)
{
    std::string text = "e" + start + body + end + tail + "\n";
    std::string dashes = body;
    for (char& c : dashes)
        c = c == '|' ? '|' : '-';
    for (const char* name : { "B", "G", "D", "A", "E" })
        text += name + start + dashes + end + "\n";
    if (below)
        text += std::string(below) + "\n";
    return text + "\n";
}

// Smart Load keeps the time column right after each bar line as a board position (8 pixels a
// column, the first time column at 8), staff edges too, written out with the repeats.
TEST(SongBars, SmartReadingKeepsTheBarLines)
{
    const struct
    {
        const char* Name;
        std::string Text;
        std::vector<int32_t> Bars;
    } cases[] = {
        { "one staff", Staff("|", "--0--|--2--", "|"), { 8, 48, 88 } },
        { "no opening bar: the first time column is still 1", Staff("", "--0--|--2--", "|"),
            { 48, 88 } },
        { "no closing bar", Staff("|", "--0--|--2--", ""), { 8, 48 } },
        { "two staffs share the bar between them",
            Staff("|", "--0--", "|") + Staff("|", "--2--|--3--", "|"), { 8, 48, 88, 128 } },
        { "a double bar is one", Staff("|", "--0--||--2--", "|"), { 8, 48, 88 } },
        { "repeat signs: twice", Staff("||:", "-1-", ":||"), { 8, 32, 56 } },
        { "a count after the staff", Staff("|", "-1-", "|", " x3") + Staff("|", "-2-", "|"),
            { 8, 32, 56, 80, 104 } },
        { "a count alone below the staff",
            Staff("|", "-1-", "|", "", "x3") + Staff("|", "-2-", "|"), { 8, 32, 56, 80, 104 } },
        { "a count below, bracketed", Staff("|", "-1-|-1-", "|", "", "  (2x)  "),
            { 8, 32, 56, 80, 104 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLoadedTab loaded = LoadTablature(c.Text, true, true);
        EXPECT_EQ(loaded.Song.Bars, c.Bars);
        // The closing bar is where the song ends.
        EXPECT_LE(loaded.Song.Bars.back(), loaded.Song.TotalLength * 8);
        EXPECT_TRUE(loaded.Skipped.empty());
        EXPECT_TRUE(LoadTablature(c.Text, false).Song.Bars.empty());
    }
}

// Without Repeats the count says nothing: each staff once, with its own bars.
TEST(SongBars, WithoutRepeatsEachStaffOnce)
{
    const std::string text = Staff("|", "-1-", "|", "", "x3") + Staff("|", "-2-", "|");
    EXPECT_EQ(LoadTablature(text, true, false).Song.Bars, (std::vector<int32_t> { 8, 32, 56 }));
}

}
