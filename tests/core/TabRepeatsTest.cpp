#include "TabRepeats.h"

#include <gtest/gtest.h>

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
        { "[pause]", std::nullopt } };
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

// The frets of the first string in the order the written-out song plays them.
std::vector<int> FretsPlayed(const std::string& text, int64_t* sections = nullptr)
{
    std::vector<TReadFret> read;
    const TSmartReading reading
        = ReadSmartTablature(text, [&read](int64_t column, uint16_t stringNo, uint16_t fret) {
              read.push_back({ column, stringNo, fret });
          });
    const TPlayOrder order = PlayOrder(text, reading);
    if (sections)
        *sections = order.Sections;
    const TWrittenOut out = WriteOutRepeats(ReadNotes(read, reading), reading, order);
    std::vector<int> frets;
    int64_t last = -1;
    for (const TReadNote& note : out.Notes) {
        EXPECT_GT(note.Column, last); // one after the other in time
        last = note.Column;
        frets.push_back(note.Fret);
    }
    EXPECT_GT(out.TotalLength, last);
    return frets;
}

TEST(TabRepeats, StaffsAndSectionsWrittenOut)
{
    const struct
    {
        const char* Name;
        std::string Text;
        std::vector<int> Frets;
        int64_t Sections;
    } cases[] = {
        { "no repeats", Staff("|", 1, "|", "") + Staff("|", 2, "|", ""), { 1, 2 }, 0 },
        { "a count", Staff("|", 1, "|", "x3") + Staff("|", 2, "|", ""), { 1, 1, 1, 2 }, 1 },
        { "signs: twice",
            Staff("|", 1, "|", "") + Staff("||:", 2, "|", "") + Staff("|", 3, ":||", "")
                + Staff("|", 4, "|", ""),
            { 1, 2, 3, 2, 3, 4 }, 1 },
        { "signs with a count", Staff("||:", 1, "|", "") + Staff("|", 2, ":||", "x3"),
            { 1, 2, 1, 2, 1, 2 }, 1 },
        { "an end without a start: from the beginning",
            Staff("|", 1, "|", "") + Staff("|", 2, ":||", "") + Staff("|", 3, "|", ""),
            { 1, 2, 1, 2, 3 }, 1 },
        { "a start never ended plays once", Staff("||:", 1, "|", "") + Staff("|", 2, "|", ""),
            { 1, 2 }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int64_t sections = -1;
        EXPECT_EQ(FretsPlayed(c.Text, &sections), c.Frets);
        EXPECT_EQ(sections, c.Sections);
    }
}

}
