#include "SongFile.h"
#include "ErrorOf.h"
#include "Errors.h"
#include "MidiOut.h"
#include "PrintFretEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using TEntries = std::vector<TFretEntry>;

const std::string WorkedExample = "|16-3:8-0:||24-2:|||";

TEST(SongFile, WritesTheWorkedExample)
{
    TGuitar guitar;
    guitar.AddFret(8, 1, 0, false);
    guitar.AddFret(16, 1, 3, false);
    guitar.AddFret(24, 3, 2, false);
    EXPECT_EQ(WriteSong(guitar.FStrings), WorkedExample);
    EXPECT_EQ(WorkedExample.size(), 20u);
}

TEST(SongFile, ReadsTheWorkedExample)
{
    const TSong song = ReadSong(WorkedExample);
    EXPECT_EQ(song.TotalLength, 24);
    EXPECT_EQ(FretEntries(song.Strings), (TEntries { { 1, 16, 3 }, { 1, 8, 0 }, { 3, 24, 2 } }));
}

TEST(SongFile, AnEmptySongIsSixBars)
{
    TGuitar empty;
    EXPECT_EQ(WriteSong(empty.FStrings), "||||||");

    const TSong song = ReadSong("||||||");
    EXPECT_EQ(song.TotalLength, 0);
    EXPECT_TRUE(FretEntries(song.Strings).empty());
}

TEST(SongFile, ASongComesBackAsItWasSaved)
{
    TGuitar song;
    for (int32_t column = 0; column < 300; ++column)
        song.AddFret(column * 8, static_cast<uint16_t>(column % 6 + 1),
            static_cast<uint16_t>(column % 25), false);
    song.AddFret(3, 2, 65535, false);
    song.AddFret(MaxPosition, 6, 7, false);

    const TSong again = ReadSong(WriteSong(song.FStrings));
    EXPECT_EQ(again.TotalLength, MaxPosition);
    EXPECT_EQ(FretEntries(again.Strings), FretEntries(song.FStrings));
}

TEST(SongFile, RefusesToWriteANegativePosition)
{
    TGuitar guitar;
    guitar.AddFret(8, 1, 0, false);
    guitar.AddFret(-5, 2, 3, false);
    EXPECT_EQ(ErrorOf([&] { WriteSong(guitar.FStrings); }),
        "A fret at position -5 on string 2 lies before the start of the board and cannot be saved");
}

struct TReadCase
{
    const char* Name;
    std::string Bytes;
    TEntries Entries;
    int32_t TotalLength;
};

TEST(SongFile, ReadsOddButHarmlessFiles)
{
    const std::vector<TReadCase> cases = {
        { "blanks and a byte order mark before the first bar",
            "\xEF\xBB\xBF \t\n|8-1:", { { 1, 8, 1 } }, 8 },
        { "second hyphen keeps the fret text", "|16-3-4:", { { 1, 16, 34 } }, 16 },
        { "line breaks before the first bar and at the end", "\r\n|16-3:\r\n", { { 1, 16, 3 } },
            16 },
        { "line break directly before a bar", "|16-3:\r\n|8-1:", { { 1, 16, 3 }, { 2, 8, 1 } },
            16 },
        { "unfinished last entry dropped", "|16-3:|24-1", { { 1, 16, 3 } }, 16 },
        { "byte 26 ends the input", std::string("|16-3:\x1a|24-1:", 13), { { 1, 16, 3 } }, 16 },
        { "fewer sections, gaps stay empty", "|||8-2:", { { 3, 8, 2 } }, 8 },
        { "fret keeps its low 16 bits", "|8-65537:", { { 1, 8, 1 } }, 8 },
        { "leading blanks and hexadecimal", "| 8-$10:", { { 1, 8, 16 } }, 8 },
        { "position 0 only", "|0-5:", { { 1, 0, 5 } }, 0 },
        { "seventh bar after byte 26", std::string("||||||\x1a|", 8), {}, 0 },
    };
    for (const TReadCase& c : cases) {
        const TSong song = ReadSong(c.Bytes);
        EXPECT_EQ(song.TotalLength, c.TotalLength) << c.Name;
        EXPECT_EQ(FretEntries(song.Strings), c.Entries) << c.Name;
    }
}

struct TBadCase
{
    const char* Name;
    std::string Bytes;
    std::string Message;
};

TEST(SongFile, RefusesBadFiles)
{
    const std::string NotASong = "A song file starts with \"|\": this file is not a song file";
    const std::vector<TBadCase> cases = {
        { "empty file", "", "The file is empty and holds no song" },
        { "no separators", "hello", NotASong },
        { "entries without a bar", "16-3:", NotASong },
        { "blanks only", " \r\n", NotASong },
        { "byte order mark alone", "\xEF\xBB\xBF", NotASong },
        { "PNG header", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), NotASong },
        { "negative position", "|8-1:|$FFFFF000-1:", "Position out of range (-4096) on string 2" },
        { "position past the board",
            "||||||2147483647-1:", "Position out of range (2147483647) on string 6" },
        { "a million digits", "|" + std::string(1000000, '9') + "-1:",
            "'" + std::string(40, '9') + "...' is not a valid integer value" },
        { "no fret text", "|16-:", "'' is not a valid integer value" },
        { "no hyphen", "|16:", "'' is not a valid integer value" },
        { "no position text", "|-3:", "'' is not a valid integer value" },
        { "fret converted first", "|x-y:", "'y' is not a valid integer value" },
        { "line break after a bar", "|\r\n16-3:", "'\r\n16' is not a valid integer value" },
        { "line break between entries", "|16-3:\n8-1:", "'\n8' is not a valid integer value" },
        { "line break inside an entry", "|16-3\n:", "'3\n' is not a valid integer value" },
        { "duplicate position", "|16-3:16-4:", "String list does not allow duplicates" },
        { "seventh section with an entry", "|||||||8-1:", "The file holds more than six strings" },
        { "seventh bar alone", "|||||||", "The file holds more than six strings" },
        { "bad entry after good ones", "|8-1:16-2:|24-x:", "'x' is not a valid integer value" },
    };
    for (const TBadCase& c : cases) {
        EXPECT_EQ(ErrorOf([&] { ReadSong(c.Bytes); }), c.Message) << c.Name;
    }
}

}
