/*
 * Checks the song file format that WriteSong writes and ReadSong reads. There are six sections,
 * one per string, each opened by "|" and holding "position-fret:" entries, then an optional
 * extension started by a version line with tuning, capo, marks, bars, tempo and time lines. In
 * every case here the version written is the lowest that allows the lines written, and no
 * extension is written for standard tuning, capo 0 and no marks, bars or time. Reading accepts odd
 * but harmless bytes and refuses the rest with an exact message, which ErrorOf returns for
 * comparison. Round trips compare FretEntries, listed as string, position, fret, plus tuning,
 * capo, bars and time, and the last test caps the written size.
 */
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

// String 1 holds fret 3 at 16 and fret 0 at 8, string 3 holds fret 2 at 24, and strings 2, 4, 5
// and 6 are empty sections, 20 bytes in all.
const std::string WorkedExample = "|16-3:8-0:||24-2:|||";

TEST(SongFile, WritesTheWorkedExample)
{
    TSong song;
    song.AddFret(8, 1, 0, false);
    song.AddFret(16, 1, 3, false);
    song.AddFret(24, 3, 2, false);
    // Within a section, entries are written in the order the string's store lists them, here 16
    // before 8 although 8 was added first; reading gives back the same order.
    EXPECT_EQ(WriteSong(song.Strings), WorkedExample);
    EXPECT_EQ(WorkedExample.size(), 20u);
}

TEST(SongFile, ReadsTheWorkedExample)
{
    // The file holds no length: TotalLength comes from the largest position read, 24.
    const TSong song = ReadSong(WorkedExample);
    EXPECT_EQ(song.TotalLength, 24);
    EXPECT_EQ(FretEntries(song.Strings), (TEntries { { 1, 16, 3 }, { 1, 8, 0 }, { 3, 24, 2 } }));
}

// Six empty sections still write six bars, and reading them gives length 0 and no frets.
TEST(SongFile, AnEmptySongIsSixBars)
{
    TSong empty;
    EXPECT_EQ(WriteSong(empty.Strings), "||||||");

    const TSong song = ReadSong("||||||");
    EXPECT_EQ(song.TotalLength, 0);
    EXPECT_TRUE(FretEntries(song.Strings).empty());
}

// 300 frets at positions 0 to 2392 cycle through the six strings and frets 0 to 24. A fret of
// 65535 at a position off the 8-step grid and a fret at MaxPosition test both ends of the ranges,
// so the song read back has length MaxPosition.
TEST(SongFile, ASongComesBackAsItWasSaved)
{
    TSong song;
    for (int32_t column = 0; column < 300; ++column)
        song.AddFret(column * 8, static_cast<uint16_t>(column % 6 + 1),
            static_cast<uint16_t>(column % 25), false);
    song.AddFret(3, 2, 65535, false);
    song.AddFret(MaxPosition, 6, 7, false);

    const TSong again = ReadSong(WriteSong(song.Strings));
    EXPECT_EQ(again.TotalLength, MaxPosition);
    EXPECT_EQ(FretEntries(again.Strings), FretEntries(song.Strings));
}

// The whole write is refused, and the message gives the position and the 1-based string.
TEST(SongFile, RefusesToWriteANegativePosition)
{
    TSong song;
    song.AddFret(8, 1, 0, false);
    song.AddFret(-5, 2, 3, false);
    EXPECT_EQ(ErrorOf([&] { WriteSong(song.Strings); }),
        "A fret at position -5 on string 2 lies before the start of the board and cannot be saved");
}

// One lenient read: the bytes, the entries FretEntries should list afterwards and the expected
// length.
struct TReadCase
{
    const char* Name;
    std::string Bytes;
    TEntries Entries;
    int32_t TotalLength;
};

// Each case also expects standard tuning and no capo, so text that only looks like an extension,
// before the sixth bar or after byte 26, is never read as one. Worked example: "|8-65537:" keeps
// 65537 − 65536 = 1, and "| 8-$10:" skips the blank and reads $10 as hexadecimal 16.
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
        // An entry cut short at the end, as a file cut short leaves it.
        { "unfinished entry and line ends", "||||||8-1:16-2\r\n\n", { { 6, 8, 1 } }, 8 },
        { "unfinished entry without its fret", "||||||8-1:16-", { { 6, 8, 1 } }, 8 },
        { "blanks after the strings", "|8-1:|||||\n \t\n", { { 1, 8, 1 } }, 8 },
        // Text an earlier version dropped, which only looks like the extension.
        { "mark before the sixth bar", "|8-1:\nStrumlet song 1\n|||||", { { 1, 8, 1 } }, 8 },
        { "mark after byte 26", std::string("||||||\x1a\nStrumlet song 1\ncapo 2\n", 31), {}, 0 },
    };
    for (const TReadCase& c : cases) {
        const TSong song = ReadSong(c.Bytes);
        EXPECT_EQ(song.TotalLength, c.TotalLength) << c.Name;
        EXPECT_EQ(FretEntries(song.Strings), c.Entries) << c.Name;
        EXPECT_EQ(song.Tuning, StandardTuning) << c.Name;
        EXPECT_EQ(song.Capo, 0) << c.Name;
    }
}

// One refused file and the exact message ReadSong must fail with.
struct TBadCase
{
    const char* Name;
    std::string Bytes;
    std::string Message;
};

// The PNG case passes its length because its bytes hold NUL characters, which would otherwise end
// the literal. "$FFFFF000" is read as the 32-bit value −4096 and refused as out of range. A
// million digits are quoted as their first 40 and "...". "|x-y:" names y, so the fret text is
// converted before the position text, and line breaks inside an entry show escaped in the message.
TEST(SongFile, RefusesBadFiles)
{
    // Any input that is not empty but has no "|" after its leading blanks and byte order mark gets
    // this message; empty input has its own.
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
        { "line break after a bar", "|\r\n16-3:", "'\\r\\n16' is not a valid integer value" },
        { "line break between entries", "|16-3:\n8-1:", "'\\n8' is not a valid integer value" },
        { "line break inside an entry", "|16-3\n:", "'3\\n' is not a valid integer value" },
        { "duplicate position", "|16-3:16-4:", "String list does not allow duplicates" },
        { "seventh section with an entry", "|||||||8-1:", "The file holds more than six strings" },
        { "seventh bar alone", "|||||||", "The file holds more than six strings" },
        { "bad entry after good ones", "|8-1:16-2:|24-x:", "'x' is not a valid integer value" },
        { "damaged entry before an extension", "||||||8-x:\nStrumlet song 1\ncapo 2\n",
            "'x' is not a valid integer value" },
    };
    // Each case must fail with exactly this text, so a change of wording in the reader breaks
    // these cases.
    for (const TBadCase& c : cases) {
        EXPECT_EQ(ErrorOf([&] { ReadSong(c.Bytes); }), c.Message) << c.Name;
    }
}

// Each case has text after the sections with no exact version line before it, and the message
// quotes the offending line with tabs and the right-to-left override escaped. Five sections
// followed by a version line are refused too, though five sections alone read.
TEST(SongFile, RefusesTextAfterTheStringsThatStartsNoExtension)
{
    // Only the line "Strumlet song" and its version starts an extension: text that looks like
    // one without it was dropped unread, and the song opened without its tuning or capo.
    const auto message = [](const std::string& line) {
        // Builds the expected message around the quoted line.
        return "The song file is damaged: '" + line
            + "' follows the strings without a \"Strumlet song\" line before it";
    };
    const struct
    {
        const char* Name;
        std::string Bytes;
        std::string Line;
    } cases[] = {
        { "tuning without the version line", "|16-3:|||||8-0:\ntuning 64 59 55 50 45 38\n",
            "tuning 64 59 55 50 45 38" },
        { "capo after an entry", "||||||8-1:capo 2", "capo 2" },
        { "mark in other letters", "|8-1:|||||\nstrumlet song 1\ncapo 2\n", "strumlet song 1" },
        { "mark without its blank", "||||||8-1:Strumlet song", "Strumlet song" },
        { "mark with a tab", "||||||\nStrumlet song\t1\ncapo 2\n", "Strumlet song\\t1" },
        { "mark after an unfinished entry", "||||||8-1\nStrumlet song 1\ncapo 2\n",
            "Strumlet song 1" },
        { "mark after five bars", "|||||\nStrumlet song 1\ncapo 2\n", "Strumlet song 1" },
        { "mark and more on an unfinished entry's line", "||||||8-1 Strumlet song 1\n",
            "8-1 Strumlet song 1" },
        { "text turned around",
            "||||||\n\xE2\x80\xAE"
            "2 opac\n",
            "\\u202E"
            "2 opac" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { ReadSong(c.Bytes); }), message(c.Line)) << c.Name;
}

// String 1 holds fret 3 at 16 and string 6 fret 0 at 8, which writes as Sections; TotalLength is
// set to 16, the larger position, matching what reading gives.
TSong SongOf(const TTuning& tuning, uint8_t capo)
{
    TSong song;
    song.Strings[0].Add(16, TFret { 3 });
    song.Strings[5].Add(8, TFret { 0 });
    song.TotalLength = 16;
    song.Tuning = tuning;
    song.Capo = capo;
    return song;
}

// Written from SongOf's frets: string 1, four empty strings, then string 6.
const std::string Sections = "|16-3:|||||8-0:";

// Tuning comes before capo, and each line appears only when it differs from standard tuning or
// capo 0. A song with standard tuning and no capo writes the sections alone. Each case reads back
// to the same frets, length, tuning and capo.
TEST(SongFile, TuningAndCapoGoIntoOneExtensionAfterTheSections)
{
    const TTuning dropD { 64, 59, 55, 50, 45, 38 };
    const struct
    {
        TTuning Tuning;
        uint8_t Capo;
        std::string Bytes;
    } cases[] = {
        { StandardTuning, 0, Sections },
        { dropD, 2, Sections + "\nStrumlet song 1\ntuning 64 59 55 50 45 38\ncapo 2\n" },
        { dropD, 0, Sections + "\nStrumlet song 1\ntuning 64 59 55 50 45 38\n" },
        { StandardTuning, 12, Sections + "\nStrumlet song 1\ncapo 12\n" },
        { { 127, 0, 9, 100, 10, 99 }, 1,
            Sections + "\nStrumlet song 1\ntuning 127 0 9 100 10 99\ncapo 1\n" },
    };
    for (const auto& c : cases) {
        const TSong song = SongOf(c.Tuning, c.Capo);
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(WriteSong(song), c.Bytes);
        const TSong again = ReadSong(c.Bytes);
        EXPECT_EQ(FretEntries(again.Strings), FretEntries(song.Strings));
        EXPECT_EQ(again.TotalLength, 16);
        EXPECT_EQ(again.Tuning, c.Tuning);
        EXPECT_EQ(again.Capo, c.Capo);
    }
    // An empty song with a capo, and the sections alone for the fret store.
    TSong empty;
    empty.Capo = 3;
    EXPECT_EQ(WriteSong(empty), "||||||\nStrumlet song 1\ncapo 3\n");
    // Writing only the strings leaves out the extension here, although the song has drop D and a
    // capo.
    EXPECT_EQ(WriteSong(SongOf(dropD, 2).Strings), Sections);
}

// Reading accepts CR LF and a missing last line end, blank lines and lines of blanks, lines in any
// order, a version line right after the last section, and standard values written out. Reading
// stops at byte 26, so what follows it is ignored.
TEST(SongFile, ReadsExtensionsAsEditorsLeaveThem)
{
    const struct
    {
        const char* Name;
        std::string Extension;
        TTuning Tuning;
        uint8_t Capo;
    } cases[] = {
        { "line ends CR LF, no last line end", "\r\nStrumlet song 1\r\ncapo 2", StandardTuning, 2 },
        { "attributes in any order", "\nStrumlet song 1\ncapo 4\ntuning 62 57 55 50 45 38\n",
            { 62, 57, 55, 50, 45, 38 }, 4 },
        { "empty lines and lines of blanks", "\n\nStrumlet song 1\n\n \t\ncapo 5\n\n",
            StandardTuning, 5 },
        { "right after the sections", "Strumlet song 1\ncapo 1\n", StandardTuning, 1 },
        { "standard tuning and no capo said aloud",
            "\nStrumlet song 1\ntuning 64 59 55 50 45 40\ncapo 0\n", StandardTuning, 0 },
        { "version line alone", "\nStrumlet song 1\n", StandardTuning, 0 },
        { "byte 26 ends it", std::string("\nStrumlet song 1\ncapo 7\n\x1a junk|:", 32),
            StandardTuning, 7 },
    };
    for (const auto& c : cases) {
        const TSong song = ReadSong(Sections + c.Extension);
        EXPECT_EQ(FretEntries(song.Strings), FretEntries(SongOf(c.Tuning, c.Capo).Strings))
            << c.Name;
        EXPECT_EQ(song.Tuning, c.Tuning) << c.Name;
        EXPECT_EQ(song.Capo, c.Capo) << c.Name;
    }
}

// Version 4 is the newest read, so higher versions ask for a newer program. Each line kind needs a
// least version: marks 2, bars 3, tempo and time 4, so "marks" under version 1 is a line this
// version cannot read. Values are refused when out of range, not written one fixed way, or given
// twice. "marks 1 8 h" is refused because string 1 holds its only fret at 16, not 8.
TEST(SongFile, RefusesDamagedAndNewerExtensions)
{
    const std::string Damaged = "The song file's extension is damaged: '";
    const struct
    {
        std::string Extension;
        std::string Message;
    } cases[] = {
        { "Strumlet song 5\nbeats 1 16\n",
            "The song file needs a newer version of Strumlet: its extension is version 5, this "
            "version reads version 4" },
        { "Strumlet song 99999\n",
            "The song file needs a newer version of Strumlet: its extension is version 99999, "
            "this version reads version 4" },
        { "Strumlet song 1\nmarks 1 16 h\n",
            Damaged + "marks 1 16 h' is a line this version cannot read" },
        { "Strumlet song 2\nmarks 1 16 q\n",
            Damaged + "marks 1 16 q' is not a string, a position and marks" },
        { "Strumlet song 2\nmarks 1 16 ph\n",
            Damaged + "marks 1 16 ph' is not a string, a position and marks" },
        { "Strumlet song 2\nmarks 1 16 b13\n",
            Damaged + "marks 1 16 b13' is not a string, a position and marks" },
        { "Strumlet song 2\nmarks 1 16 -\n",
            Damaged + "marks 1 16 -' is not a string, a position and marks" },
        { "Strumlet song 2\nmarks 7 16 h\n",
            Damaged + "marks 7 16 h' is not a string, a position and marks" },
        { "Strumlet song 2\nmarks 1 -16 h\n",
            Damaged + "marks 1 -16 h' is not a string, a position and marks" },
        { "Strumlet song 2\nmarks 1 8 h\n", Damaged + "marks 1 8 h' gives the marks of no fret" },
        { "Strumlet song 2\nmarks 6 8 x\nmarks 6 8 x\n",
            Damaged + "marks 6 8 x' gives a fret's marks a second time" },
        { "Strumlet song 0\n", Damaged + "Strumlet song 0' does not give its version" },
        { "Strumlet song x\n", Damaged + "Strumlet song x' does not give its version" },
        { "Strumlet song \n", Damaged + "Strumlet song ' does not give its version" },
        { "Strumlet song 1 2\n", Damaged + "Strumlet song 1 2' does not give its version" },
        { "Strumlet song 1\ncapo 13\n", Damaged + "capo 13' is not a capo fret from 0 to 12" },
        { "Strumlet song 1\ncapo -1\n", Damaged + "capo -1' is not a capo fret from 0 to 12" },
        { "Strumlet song 1\ncapo\n", Damaged + "capo' is not a capo fret from 0 to 12" },
        { "Strumlet song 1\ncapo 2 3\n", Damaged + "capo 2 3' is not a capo fret from 0 to 12" },
        { "Strumlet song 1\ncapo $2\n", Damaged + "capo $2' is not a capo fret from 0 to 12" },
        { "Strumlet song 1\ncapo 2\ncapo 2\n", Damaged + "capo 2' gives the capo a second time" },
        { "Strumlet song 1\ntuning 64 59 55\n",
            Damaged + "tuning 64 59 55' is not six notes from 0 to 127" },
        { "Strumlet song 1\ntuning 64 59 55 50 45 128\n",
            Damaged + "tuning 64 59 55 50 45 128' is not six notes from 0 to 127" },
        { "Strumlet song 1\ntuning 64 59 55 50 45 40 38\n",
            Damaged + "tuning 64 59 55 50 45 40 38' is not six notes from 0 to 127" },
        { "Strumlet song 1\ntuning E B G D A E\n",
            Damaged + "tuning E B G D A E' is not six notes from 0 to 127" },
        { "Strumlet song 1\ntuning 64 59 55 50 45 40\ntuning 64 59 55 50 45 40\n",
            Damaged + "tuning 64 59 55 50 45 40' gives the tuning a second time" },
        { "Strumlet song 1\nbars 8 16\n",
            Damaged + "bars 8 16' is a line this version cannot read" },
        { "Strumlet song 2\nbars 8 16\n",
            Damaged + "bars 8 16' is a line this version cannot read" },
        { "Strumlet song 3\nbars 8 16\nbars 24\n",
            Damaged + "bars 24' gives the bar lines a second time" },
        { "Strumlet song 3\nbars8 16\n", Damaged + "bars8 16' is a line this version cannot read" },
        { "Strumlet song 1\ncapo: 2\n", Damaged + "capo: 2' is a line this version cannot read" },
        { "Strumlet song 1\nCapo 2\n", Damaged + "Capo 2' is a line this version cannot read" },
        { "Strumlet song 1\ncapo 2|\n", Damaged + "capo 2|' is not a capo fret from 0 to 12" },
        { "Strumlet song 1\n8-1:\n", Damaged + "8-1:' is a line this version cannot read" },
        { "Strumlet song 1\n\x01\n", Damaged + "\\u0001' is a line this version cannot read" },
        // Save writes each line one way: one space between words, numbers without leading zeros.
        { "Strumlet song 03\n", Damaged + "Strumlet song 03' does not give its version" },
        { "Strumlet song  3\n", Damaged + "Strumlet song  3' does not give its version" },
        { "Strumlet song 1 \n", Damaged + "Strumlet song 1 ' does not give its version" },
        { "Strumlet song 1\ncapo\t2\n",
            Damaged + "capo\\t2' is not written with one space between words" },
        { "Strumlet song 1\ncapo  2\n",
            Damaged + "capo  2' is not written with one space between words" },
        { "Strumlet song 1\n capo 2\n",
            Damaged + " capo 2' is not written with one space between words" },
        { "Strumlet song 1\ncapo 2 \n",
            Damaged + "capo 2 ' is not written with one space between words" },
        { "Strumlet song 1\n\t capo  5 \n",
            Damaged + "\\t capo  5 ' is not written with one space between words" },
        { "Strumlet song 1\ncapo 02\n", Damaged + "capo 02' is not a capo fret from 0 to 12" },
        { "Strumlet song 1\ncapo 00\n", Damaged + "capo 00' is not a capo fret from 0 to 12" },
        { "Strumlet song 1\ntuning 64 59 55 50 45 040\n",
            Damaged + "tuning 64 59 55 50 45 040' is not six notes from 0 to 127" },
        { "Strumlet song 2\nmarks 01 16 h\n",
            Damaged + "marks 01 16 h' is not a string, a position and marks" },
        { "Strumlet song 2\nmarks 1 016 h\n",
            Damaged + "marks 1 016 h' is not a string, a position and marks" },
        { "Strumlet song 2\nmarks 1 16\th\n",
            Damaged + "marks 1 16\\th' is not written with one space between words" },
        // Text from the file shows as it is, not turned around or hidden.
        { "Strumlet song 1\ncapo \xE2\x80\xAE"
          "21\n",
            Damaged
                + "capo \\u202E"
                  "21' is not a capo fret from 0 to 12" },
        { "Strumlet song 1\n\xE2\x81\xA6tuning\n",
            Damaged + "\\u2066tuning' is a line this version cannot read" },
    };
    // Each case is one extension after the valid Sections, started on a new line.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { ReadSong(Sections + "\n" + c.Extension); }), c.Message)
            << c.Extension;
}

// Writing refuses what reading would: a note above 127 on string 5, or a capo above 12, stops the
// save with a message.
TEST(SongFile, RefusesToWriteATuningOrCapoItCannotRead)
{
    TSong song = SongOf({ 64, 59, 55, 50, 128, 40 }, 0);
    EXPECT_EQ(ErrorOf([&] { WriteSong(song); }),
        "String 5 is tuned to note 128, above the highest MIDI note, and the song cannot be saved");
    song = SongOf(StandardTuning, 13);
    EXPECT_EQ(ErrorOf([&] { WriteSong(song); }),
        "A capo at fret 13 cannot be saved: the highest is fret 12");
}

// The version line rises with the newest kind of line written: 1 for a capo, 2 for marks, 3 for
// bars. With every attribute the lines go tuning, capo, marks, bars.
TEST(SongFile, BarLinesComeBackAsTheyWereSaved)
{
    const struct
    {
        const char* Name;
        TTuning Tuning;
        uint8_t Capo;
        bool Marked;
        std::vector<int32_t> Bars;
        std::string Extension;
    } cases[] = {
        { "bars alone", StandardTuning, 0, false, { 8, 16, 1000 },
            "\nStrumlet song 3\nbars 8 16 1000\n" },
        { "every attribute", { 64, 59, 55, 50, 45, 38 }, 2, true, { 0, MaxPosition },
            "\nStrumlet song 3\ntuning 64 59 55 50 45 38\ncapo 2\nmarks 1 16 h\nbars 0 "
                + std::to_string(MaxPosition) + "\n" },
        // Without bar lines, each file is written as it was before they were kept.
        { "no bars", StandardTuning, 0, false, {}, "" },
        { "no bars, a capo", StandardTuning, 1, false, {}, "\nStrumlet song 1\ncapo 1\n" },
        { "no bars, marks", StandardTuning, 0, true, {}, "\nStrumlet song 2\nmarks 1 16 h\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSong song = SongOf(c.Tuning, c.Capo);
        if (c.Marked)
            song.Strings[0].SetFretAt(0, TFret { 3, TNoteMarks {}.With(ETechnique::HammerOn) });
        song.Bars = c.Bars;
        EXPECT_EQ(WriteSong(song), Sections + c.Extension);
        const TSong again = ReadSong(Sections + c.Extension);
        EXPECT_EQ(again.Bars, c.Bars);
        EXPECT_EQ(FretEntries(again.Strings), FretEntries(song.Strings));
        EXPECT_EQ(again.Capo, c.Capo);
    }
    // A long song's line, with the line ends an editor may leave.
    std::string line = "\nStrumlet song 3\r\nbars";
    std::vector<int32_t> many;
    // 5000 positions, from 8 to 8 + 1024 × 4999 = 5,118,984, go on one line with CR LF ends, and
    // all must read back.
    for (int32_t bar = 8; bar < 8 * 128 * 5000; bar += 8 * 128) {
        many.push_back(bar);
        line += " " + std::to_string(bar);
    }
    EXPECT_EQ(ReadSong(Sections + line + "\r\n").Bars, many);
}

TEST(SongFile, RefusesDamagedBarLines)
{
    const std::string Damaged = "The song file's extension is damaged: '";
    const std::string NotBars
        = "' is not bar positions from 0 to " + std::to_string(MaxPosition) + " in ascending order";
    // Bars must be strictly ascending, from 0 to MaxPosition, in plain decimal without sign or
    // leading zeros: "bars 8 8" and "bars 16 8" are out of order, "bars +8" and "bars 08" are
    // written another way.
    for (const std::string& bars : std::vector<std::string> { "bars", "bars 16 8", "bars 8 8",
             "bars 8 x", "bars -8", "bars 8,16", "bars +8", "bars 08", "bars 8 016", "bars 0 00",
             "bars " + std::to_string(MaxPosition + 1LL), "bars 99999999999", "bars 8 16 0x20" })
        EXPECT_EQ(ErrorOf([&] { ReadSong(Sections + "\nStrumlet song 3\n" + bars + "\n"); }),
            Damaged + bars + NotBars);

    TSong song = SongOf(StandardTuning, 0);
    // Each list's last value is the one out of place, so the message names bars.back(): 8 after
    // 16, 8 repeated, −8 below 0 and MaxPosition + 1 past the board.
    for (const std::vector<int32_t>& bars :
        { std::vector<int32_t> { 16, 8 }, { 8, 8 }, { -8 }, { MaxPosition + 1 } }) {
        song.Bars = bars;
        EXPECT_EQ(ErrorOf([&] { WriteSong(song); }),
            "A bar line at position " + std::to_string(bars.back())
                + " is out of place on the board and the song cannot be saved");
    }
    const std::string OneSpace = "' is not written with one space between words";
    // Spacing faults get their own message, quoting the line through QuotedText so a tab shows
    // escaped.
    for (const std::string& bars :
        std::vector<std::string> { "bars 8  16", "bars\t8 16", "bars 8\t16", "bars 8 16 " })
        EXPECT_EQ(ErrorOf([&] { ReadSong(Sections + "\nStrumlet song 3\n" + bars + "\n"); }),
            Damaged + QuotedText(bars) + OneSpace);
}

// Tempos and time signatures come back as they were saved, in version 4 only when the song has
// them, and beside every other attribute.
TEST(SongFile, TimeComesBackAsItWasSaved)
{
    // Each tempo entry is a position and a value joined by "=", each signature a position and a
    // fraction. The lines go tempo, time, bars, and a song with bars but no time still writes
    // version 3.
    const struct
    {
        const char* Name;
        std::vector<int32_t> Bars;
        TSongTime Time;
        std::string Extension;
    } cases[] = {
        { "a tempo", {}, { { { 0, 90 } }, {} }, "\nStrumlet song 4\ntempo 0=90\n" },
        { "a tempo change", {}, { { { 0, 120 }, { 2048, 90 } }, {} },
            "\nStrumlet song 4\ntempo 0=120 2048=90\n" },
        { "a signature", {}, { {}, { { 0, { 3, 4 } } } }, "\nStrumlet song 4\ntime 0=3/4\n" },
        { "both, with bars", { 8, 104 },
            { { { 0, 999 }, { 64, 40 } }, { { 0, { 6, 8 } }, { 96, { 64, 64 } } } },
            "\nStrumlet song 4\ntempo 0=999 64=40\ntime 0=6/8 96=64/64\nbars 8 104\n" },
        // Without time, the file is written as before.
        { "bars, no time", { 8, 104 }, {}, "\nStrumlet song 3\nbars 8 104\n" },
        { "nothing", {}, {}, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSong song = SongOf(StandardTuning, 0);
        song.Bars = c.Bars;
        song.Time = c.Time;
        EXPECT_EQ(WriteSong(song), Sections + c.Extension);
        const TSong again = ReadSong(Sections + c.Extension);
        EXPECT_EQ(again.Time, c.Time);
        EXPECT_EQ(again.Bars, c.Bars);
        EXPECT_EQ(FretEntries(again.Strings), FretEntries(song.Strings));
    }
    // Lines in any order, with the line ends an editor may leave.
    EXPECT_EQ(
        ReadSong(Sections + "\nStrumlet song 4\r\ntime 0=3/4\r\ncapo 2\r\ntempo 0=60\r\n").Time,
        (TSongTime { { { 0, 60 } }, { { 0, { 3, 4 } } } }));
}

// Tempos run from 40 to 999, and a signature takes a numerator from 1 to 64 and a denominator such
// as 4, 8 or 64 but not 3, 5 or 128. "Each a change" also refuses a lone tempo of 120 or a lone
// 4/4 at 0, and writing refuses the lone 0=120 too.
TEST(SongFile, RefusesDamagedTime)
{
    const std::string Damaged = "The song file's extension is damaged: '";
    const std::string NotTempos = "' is not tempos from 40 to 999, the first at 0, each a change, "
                                  "in ascending order";
    const std::string NotSignatures
        = "' is not time signatures, the first at 0, each a change, in ascending order";
    const struct
    {
        std::string Line;
        std::string Message;
    } cases[] = {
        { "tempo", NotTempos },
        { "tempo 0=120", NotTempos },
        { "tempo 64=90", NotTempos },
        { "tempo 0=90 64=90", NotTempos },
        { "tempo 0=90 64=100 32=110", NotTempos },
        { "tempo 0=90 64=100 64=110", NotTempos },
        { "tempo 0=39", NotTempos },
        { "tempo 0=1000", NotTempos },
        { "tempo 0=090", NotTempos },
        { "tempo 00=90", NotTempos },
        { "tempo 0=90.5", NotTempos },
        { "tempo 0:90", NotTempos },
        { "tempo 0=", NotTempos },
        { "tempo =90", NotTempos },
        { "tempo 0=90=1", NotTempos },
        { "tempo 0=-90", NotTempos },
        { "tempo " + std::to_string(MaxPosition + 1LL) + "=90", NotTempos },
        { "time", NotSignatures },
        { "time 0=4/4", NotSignatures },
        { "time 0=3/4 96=3/4", NotSignatures },
        { "time 96=3/4", NotSignatures },
        { "time 0=3/3", NotSignatures },
        { "time 0=0/4", NotSignatures },
        { "time 0=65/4", NotSignatures },
        { "time 0=3/128", NotSignatures },
        { "time 0=3", NotSignatures },
        { "time 0=3/4/4", NotSignatures },
        { "time 0=03/4", NotSignatures },
        { "tempos 0=90", "' is a line this version cannot read" },
        { "tempo 0=90\ntempo 0=60", "' gives the tempos a second time" },
        { "time 0=3/4\ntime 0=6/8", "' gives the time signatures a second time" },
    };
    for (const auto& c : cases) {
        // For a two-line case the message quotes the second line, the one that repeats the
        // attribute.
        const std::string last = c.Line.substr(c.Line.rfind('\n') + 1);
        EXPECT_EQ(ErrorOf([&] { ReadSong(Sections + "\nStrumlet song 4\n" + c.Line + "\n"); }),
            Damaged + last + c.Message)
            << c.Line;
    }
    // An earlier version holds no time.
    for (const std::string line : { "tempo 0=90", "time 0=3/4" })
        EXPECT_EQ(ErrorOf([&] { ReadSong(Sections + "\nStrumlet song 3\n" + line + "\n"); }),
            Damaged + line + "' is a line this version cannot read");

    // Writing refuses the same kinds of time: a lone 120 tempo at 0, a first tempo at 8, and a 3/5
    // signature.
    TSong song = SongOf(StandardTuning, 0);
    for (const TSongTime& time : { TSongTime { { { 0, 120 } }, {} },
             TSongTime { { { 8, 90 } }, {} }, TSongTime { {}, { { 0, { 3, 5 } } } } }) {
        song.Time = time;
        EXPECT_EQ(ErrorOf([&] { WriteSong(song); }),
            "The song's tempos or time signatures are out of place and the song cannot be saved");
    }
}

// A song of frets with marks and bar lines, so that every part of its file adds to the size.
TSong LongSong(int32_t entries)
{
    TSong song;
    for (int32_t n = 0; n < entries; ++n) {
        const TNoteMarks marks
            = n % 3 == 0 ? TNoteMarks {}.With(ETechnique::Vibrato) : TNoteMarks {};
        song.Strings[static_cast<size_t>(n % 6)].Add(
            n * 8, TFret { static_cast<uint16_t>(n % 25), marks });
        if (n % 16 == 0)
            song.Bars.push_back(n * 8);
    }
    song.Tuning = { 64, 59, 55, 50, 45, 38 };
    song.Capo = 1;
    // Set to the last bar, 2992 × 8 = 23,936 for 3000 entries.
    song.TotalLength = song.Bars.back();
    return song;
}

TEST(SongFile, RefusesToWriteAFileLargerThanOpenReads)
{
    const TSong song = LongSong(3000);
    const std::string bytes = WriteSong(song);
    // The song must be larger than 18,000 bytes so the limits below fall well inside it.
    ASSERT_GT(bytes.size(), 3000u * 6);
    // Passes the byte limit as WriteSong's last argument; at the exact size the file is written
    // unchanged and reads back.
    const auto write = [&song](uint64_t limit) {
        return WriteSong(song.Strings, song.Tuning, song.Capo, song.Bars, song.Time, limit);
    };
    // Up to the limit the file is written as ever, and Open reads it back.
    EXPECT_EQ(write(bytes.size()), bytes);
    const TSong again = ReadSong(write(bytes.size()));
    EXPECT_EQ(FretEntries(again.Strings), FretEntries(song.Strings));
    EXPECT_EQ(again.Bars, song.Bars);
    // One byte past it, wherever that falls, the song is refused and nothing is made.
    const size_t sections = WriteSong(song.Strings).size();
    const size_t marks = bytes.find("\nmarks ");
    const size_t bars = bytes.find("\nbars ");
    // Both lines must exist, or the limits built from their offsets would point nowhere in
    // particular.
    ASSERT_NE(marks, std::string::npos);
    ASSERT_NE(bars, std::string::npos);
    // The limits fall at zero, inside the sections, just before the sections end, 20 bytes after,
    // and inside the marks and bars lines. Wherever the write would cross the limit it is refused,
    // and the message names the limit.
    for (const uint64_t limit :
        { bytes.size() - 1, uint64_t { 0 }, uint64_t { 10 }, uint64_t { sections } - 1,
            uint64_t { sections } + 20, uint64_t { marks } + 5, uint64_t { bars } + 5 })
        EXPECT_EQ(ErrorOf([&] { write(limit); }),
            "The song is too large to be saved: its song file would pass " + std::to_string(limit)
                + " bytes, the most Open reads")
            << limit;
}

}
