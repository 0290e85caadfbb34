#include "TabRepeats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(TabRepeats, CountsInTails)
{
    const struct
    {
        const char* Tail;
        std::optional<int> Count;
    } cases[] = { { "x3", 3 }, { "3x", 3 }, { "[8x]", 8 }, { "(3x)", 3 }, { " Repeat 2x", 2 },
        { "x 4", 4 }, { "X2", 2 }, { "Fine", std::nullopt }, { "[70]", std::nullopt },
        { "x1", std::nullopt }, { "x100", std::nullopt }, { "", std::nullopt },
        { "[pause]", std::nullopt },
        // In words, in any case.
        { "[Repeat 3 Times]", 3 }, { "repeat 4 times", 4 }, { "Repeat x2", 2 }, { "Play twice", 2 },
        { "play three times", 3 }, { "PLAY 4 TIMES", 4 }, { "play 4x", 4 }, { "repeat twice", 2 },
        { "*3", 3 }, { "bis", 2 }, { "2 mal", 2 }, { "Repeat -1x", std::nullopt },
        { "Repeat", std::nullopt }, { "play", std::nullopt },
        { "repeat the intro riff later", std::nullopt }, { "play it twice", std::nullopt },
        { "twice as fast", std::nullopt }, { "3 times faster", std::nullopt },
        { "repeat 100 times", std::nullopt }, { "one time", std::nullopt } };
    for (const auto& c : cases)
        EXPECT_EQ(RepeatCount(c.Tail), c.Count) << c.Tail;
}

// A staff of one fret on string 1, with a start or end sign and a tail.
std::string Staff(const char* start, int fret, const char* end, const char* tail)
{
    std::string text
        = std::string("e") + start + "-" + std::to_string(fret) + "-" + end + tail + "\n";
    for (const char* name : { "B", "G", "D", "A", "E" })
        text += std::string(name) + start + "---" + end + "\n";
    return text + "\n";
}

// A staff whose first string is body, the other strings body without its frets, and a tail.
std::string StaffOf(const std::string& body, const char* tail = "")
{
    std::string text = "e" + body + tail + "\n";
    std::string silent = body;
    for (char& c : silent)
        if (c >= '0' && c <= '9')
            c = '-';
    for (const char* name : { "B", "G", "D", "A", "E" })
        text += name + silent + "\n";
    return text + "\n";
}

// A staff as Staff or StaffOf give it with a line right below it.
std::string Below(const std::string& staff, const char* line)
{
    return staff.substr(0, staff.size() - 1) + line + "\n\n";
}

// A song written out as it plays: the frets of the first string in play order, its bar lines,
// the sections and staffs counted.
struct TPlayed
{
    std::vector<int> Frets;
    std::vector<int64_t> Bars;
    int64_t Sections = 0;
    int64_t Staffs = 0;
};

TPlayed Played(const std::string& text)
{
    std::vector<TReadFret> read;
    const TSmartReading reading
        = ReadSmartTablature(text, [&read](int64_t column, uint16_t stringNo, uint16_t fret) {
              read.push_back({ column, stringNo, fret });
          });
    const TPlayOrder order = PlayOrder(text, reading);
    const TWrittenOut out = WriteOutRepeats(ReadNotes(read, reading), reading, order);
    TPlayed played { {}, out.Bars, order.Sections, order.Staffs };
    int64_t last = -1;
    for (const TReadNote& note : out.Notes) {
        EXPECT_GT(note.Column, last); // one after the other in time
        last = note.Column;
        played.Frets.push_back(note.Fret);
    }
    EXPECT_GT(out.TotalLength, last);
    EXPECT_TRUE(std::is_sorted(out.Bars.begin(), out.Bars.end()));
    if (!out.Bars.empty()) {
        EXPECT_LE(out.Bars.back(), out.TotalLength);
    }
    return played;
}

TEST(TabRepeats, StaffsAndSectionsWrittenOut)
{
    const struct
    {
        const char* Name;
        std::string Text;
        std::vector<int> Frets;
        int64_t Sections;
        int64_t Staffs;
    } cases[] = {
        { "no repeats", Staff("|", 1, "|", "") + Staff("|", 2, "|", ""), { 1, 2 }, 0, 2 },
        { "a count", Staff("|", 1, "|", "x3") + Staff("|", 2, "|", ""), { 1, 1, 1, 2 }, 1, 4 },
        { "signs: twice",
            Staff("|", 1, "|", "") + Staff("||:", 2, "|", "") + Staff("|", 3, ":||", "")
                + Staff("|", 4, "|", ""),
            { 1, 2, 3, 2, 3, 4 }, 1, 6 },
        { "signs with a count", Staff("||:", 1, "|", "") + Staff("|", 2, ":||", "x3"),
            { 1, 2, 1, 2, 1, 2 }, 1, 6 },
        { "an end without a start: from the beginning",
            Staff("|", 1, "|", "") + Staff("|", 2, ":||", "") + Staff("|", 3, "|", ""),
            { 1, 2, 1, 2, 3 }, 1, 5 },
        { "a start never ended plays once", Staff("||:", 1, "|", "") + Staff("|", 2, "|", ""),
            { 1, 2 }, 0, 2 },
        { "a section inside a staff", StaffOf("|-1-||:-2-:||-3-|"), { 1, 2, 2, 3 }, 1, 2 },
        { "an end inside a staff, no start", StaffOf("|-1-|-2-:||-3-|"), { 1, 2, 1, 2, 3 }, 1, 2 },
        { "from the middle of one staff to the middle of the next",
            StaffOf("|-1-||:-2-|") + StaffOf("|-3-:||-4-|"), { 1, 2, 3, 2, 3, 4 }, 1, 4 },
        { "two sections back to back", StaffOf("|-1-:||:-2-:||"), { 1, 1, 2, 2 }, 2, 3 },
        { "a count after a section that ends the staff", StaffOf("|-1-||:-2-:||", "x3"),
            { 1, 2, 2, 2 }, 1, 3 },
        { "a count after a staff whose section ended inside it", StaffOf("|-1-||:-2-:||-3-|", "x2"),
            { 1, 2, 2, 3, 3 }, 2, 3 },
        // Counts in words, under and over a staff.
        { "a count in words under a staff",
            Below(Staff("|", 1, "|", ""), "[Repeat 3 Times]") + Staff("|", 2, "|", ""),
            { 1, 1, 1, 2 }, 1, 4 },
        { "a count alone over a staff",
            Staff("|", 1, "|", "") + "Play twice\n" + Staff("|", 2, "|", ""), { 1, 2, 2 }, 1, 3 },
        { "a sentence about repeating sets nothing",
            Staff("|", 1, "|", "") + "repeat the intro riff later\n" + Staff("|", 2, "|", ""),
            { 1, 2 }, 0, 2 },
        // Counts under the bars repeat their bars.
        { "counts under bars", Below(StaffOf("|-1-|-2-|-3-|"), "      x3  x2"),
            { 1, 2, 2, 2, 3, 3 }, 2, 4 },
        { "one count below counts the staff", Below(StaffOf("|-1-|-2-|"), "  x3"),
            { 1, 2, 1, 2, 1, 2 }, 1, 3 },
        // A heading's count repeats its section, up to the next heading.
        { "a heading's count",
            "PART A - Repeat Twice\n" + Staff("|", 1, "|", "") + Staff("|", 2, "|", "") + "PART B\n"
                + Staff("|", 3, "|", ""),
            { 1, 2, 1, 2, 3 }, 1, 5 },
        { "a heading's count to the end",
            "Intro\n" + Staff("|", 1, "|", "") + "Verse (play 3x)\n" + Staff("|", 2, "|", "")
                + Staff("|", 3, "|", ""),
            { 1, 2, 3, 2, 3, 2, 3 }, 1, 7 },
        { "a bare count beside a heading is no heading's count",
            "Intro -- 2x\n" + Staff("|", 1, "|", "") + Staff("|", 2, "|", ""), { 1, 2 }, 0, 2 },
        { "a staff's own count wins over its heading's",
            "Chorus - play twice\n" + Staff("|", 1, "|", "x3"), { 1, 1, 1 }, 1, 3 },
        // A count between staffs side by side is the left one's.
        { "a count between staffs side by side",
            "e|-1-| x3 |-2-|\nB|---|    |---|\nG|---|    |---|\nD|---|    |---|\nA|---|    "
            "|---|\nE|---|    |---|\n",
            { 1, 1, 1, 2 }, 1, 4 },
        { "a count between staffs side by side on every line",
            "e|-1-| x3 |-2-|\nB|---| x3 |---|\nG|---| x3 |---|\nD|---| x3 |---|\nA|---| x3 "
            "|---|\nE|---| x3 |---|\n",
            { 1, 1, 1, 2 }, 1, 4 },
        { "a count standing apart between staffs side by side",
            "e|-1-|   x3   |-2-|\nB|---|        |---|\nG|---|        |---|\nD|---|        "
            "|---|\nA|---|        |---|\nE|---|        |---|\n",
            { 1, 1, 1, 2 }, 1, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPlayed played = Played(c.Text);
        EXPECT_EQ(played.Frets, c.Frets);
        EXPECT_EQ(played.Sections, c.Sections);
        EXPECT_EQ(played.Staffs, c.Staffs);
    }
}

TEST(TabRepeats, BarLinesGoWithTheirTurns)
{
    // Bars 1 and 4; the section from column 4 to 7 again from 7 to 10; then bar 10 to 13.
    EXPECT_EQ(
        Played(StaffOf("|-1-||:-2-:||-3-|")).Bars, (std::vector<int64_t> { 1, 4, 7, 10, 13 }));
}

}
