#include "Tuning.h"
#include "MidiOut.h"
#include "SongSource.h"
#include "TabText.h"
#include "TuningPhrases.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr TTuning DropD { 64, 59, 55, 50, 45, 38 };
constexpr TTuning HalfStepDown { 63, 58, 54, 49, 44, 39 };
constexpr TTuning WholeStepDown { 62, 57, 53, 48, 43, 38 };
constexpr TTuning Dadgad { 62, 57, 55, 50, 45, 38 };
constexpr TTuning OpenG { 62, 59, 55, 50, 43, 38 };
constexpr TTuning OpenD { 62, 57, 54, 50, 45, 38 };
constexpr TTuning OpenC { 64, 60, 55, 48, 43, 36 };

// A tuning as its six numbers, or "none": readable in a failure.
std::string Text(const std::optional<TTuning>& tuning)
{
    if (!tuning)
        return "none";
    std::string text;
    for (uint8_t note : *tuning)
        text += std::to_string(note) + " ";
    return text;
}

std::string Text(const std::optional<uint8_t>& capo)
{
    return capo ? std::to_string(*capo) : "none";
}

std::optional<int> NoteOf(const char* name, uint16_t stringNo)
{
    const std::optional<TNoteName> parsed = ParseNoteName(name);
    if (!parsed)
        return std::nullopt;
    const std::optional<uint8_t> note = NoteOnString(*parsed, stringNo);
    return note ? std::optional<int>(*note) : std::nullopt;
}

TEST(Tuning, NoteNamesOnTheirStrings)
{
    const struct
    {
        const char* Name;
        uint16_t StringNo;
        std::optional<int> Note;
    } cases[] = {
        { "E", 6, 40 },
        { "e", 1, 64 },
        { "D", 6, 38 }, // 7 semitones below is the lowest a name without octave goes ...
        { "B", 6, 35 },
        { "F", 6, 41 }, // ... 4 above the highest
        { "G#", 6, 44 },
        { "F#", 3, 54 },
        { "Eb", 6, 39 },
        { "EB", 6, 39 },
        { "Db", 4, 49 },
        { "H", 2, 59 },
        { "hb", 2, 58 },
        { "G\xE2\x99\xAD", 3, 54 }, // ♭
        { "f\xE2\x99\xAF", 3, 54 }, // ♯
        { "D2", 1, 38 }, // an octave of its own counts on any string
        { "C#3", 4, 49 },
        { "Cb4", 2, 59 },
        { " a ", 5, 45 },
        { "G9", 1, 127 },
        { "G#9", 1, std::nullopt }, // above 127
        { "E", 0, std::nullopt },
        { "E", 7, std::nullopt },
        { "", 1, std::nullopt },
        { "X", 1, std::nullopt },
        { "Ebb", 1, std::nullopt },
        { "E#b", 1, std::nullopt },
        { "E 2", 1, std::nullopt },
        { "E10", 1, std::nullopt },
        { "#", 1, std::nullopt },
        { "e|", 1, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteOf(c.Name, c.StringNo), c.Note) << c.Name << " on string " << c.StringNo;
}

TEST(Tuning, NoteAndStringNames)
{
    EXPECT_EQ(NoteName(64, false), "E");
    EXPECT_EQ(NoteName(54, false), "F#");
    EXPECT_EQ(NoteName(54, true), "F#3");
    EXPECT_EQ(NoteName(60, true), "C4");
    EXPECT_EQ(NoteName(0, true), "C-1");
    EXPECT_EQ(NoteName(127, true), "G9");
    // Without octave where a reader puts the name back in place, with it elsewhere.
    const TTuning odd { 76, 59, 55, 50, 45, 28 };
    EXPECT_EQ(StringName(odd, 1), "E5");
    EXPECT_EQ(StringName(odd, 2), "B");
    EXPECT_EQ(StringName(odd, 6), "E1");
    EXPECT_EQ(StringName(DropD, 6), "D");
}

TEST(Tuning, CommonTuningsHaveTheirNotesAndNames)
{
    const struct
    {
        const char* Name;
        const char* Notes;
        TTuning Tuning;
    } expected[] = {
        { "standard", "E A D G B E", StandardTuning },
        { "drop D", "D A D G B E", DropD },
        { "half step down", "D# G# C# F# A# D#", HalfStepDown },
        { "whole step down", "D G C F A D", WholeStepDown },
        { "DADGAD", "D A D G A D", Dadgad },
        { "open G", "D G D G B D", OpenG },
        { "open D", "D A D F# A D", OpenD },
        { "open C", "C G C G C E", OpenC },
        { "lute", "E A D F# B E", { 64, 59, 54, 50, 45, 40 } },
    };
    ASSERT_EQ(CommonTunings().size(), std::size(expected));
    for (size_t n = 0; n < std::size(expected); ++n) {
        const auto& c = expected[n];
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CommonTunings()[n].Name, c.Name);
        EXPECT_EQ(Text(CommonTunings()[n].Notes), Text(c.Tuning));
        EXPECT_EQ(TuningName(c.Tuning), c.Name);
        EXPECT_EQ(TuningNotesText(c.Tuning), c.Notes);
        // What a tuning line says by name or by notes comes back.
        for (const std::string& line :
            { "Tuning: " + std::string(c.Name), "Tuning: " + std::string(c.Notes) }) {
            TTuning read = WholeStepDown;
            EXPECT_TRUE(ReadTuningLine(line, read)) << line;
            EXPECT_EQ(Text(read), Text(c.Tuning)) << line;
        }
    }
    EXPECT_EQ(TuningName({ 64, 59, 55, 50, 43, 38 }), "");
}

TEST(Tuning, DescriptionsNameTheNotesTheTuningAndTheCapo)
{
    EXPECT_EQ(TuningDescription(DropD, 2), "tuning D A D G B E (drop D), capo 2");
    EXPECT_EQ(TuningDescription(StandardTuning, 0), "tuning E A D G B E (standard)");
    EXPECT_EQ(TuningDescription({ 64, 59, 55, 50, 43, 28 }, 12), "tuning E1 G D G B E, capo 12");
    EXPECT_EQ(TabHeaderText(StandardTuning, 0), "");
    EXPECT_EQ(TabHeaderText(StandardTuning, 3), "Capo 3\n");
    EXPECT_EQ(TabHeaderText(OpenG, 0), "Tuning: D G D G B D (open G)\n");
    EXPECT_EQ(TabHeaderText({ 64, 59, 55, 50, 45, 37 }, 1), "Tuning: C# A D G B E\nCapo 1\n");
}

TEST(Tuning, TabHeaderTextReadsBack)
{
    std::vector<TTuning> tunings;
    for (const TNamedTuning& named : CommonTunings())
        tunings.push_back(named.Notes);
    tunings.push_back({ 76, 59, 55, 50, 45, 28 }); // names with octaves
    tunings.push_back({ 64, 60, 55, 50, 46, 41 }); // no name
    for (const TTuning& tuning : tunings) {
        for (const uint8_t capo : std::initializer_list<uint8_t> { 0, 2, 12 }) {
            const std::string text = TabHeaderText(tuning, capo) + "\ne|--0--|\nCapo 5\n";
            const TTabHeader header = ReadTabHeader(text);
            EXPECT_EQ(Text(header.Tuning.value_or(StandardTuning)), Text(tuning)) << text;
            EXPECT_EQ(header.Capo.value_or(0), capo) << text;
        }
    }
}

// Every way a header states a tuning or a capo, and lines that must state neither.
TEST(Tuning, HeaderLinesGiveTheTuningAndTheCapo)
{
    const std::nullopt_t none = std::nullopt;
    const struct
    {
        const char* Text;
        std::optional<TTuning> Tuning;
        std::optional<uint8_t> Capo;
    } cases[] = {
        { "Tuning: D A D G B E", DropD, none },
        { "tuning: e a d g b e", StandardTuning, none },
        { "Tuning: DADGAD", Dadgad, none },
        { "Tuning: EbAbDbGbBbEb", HalfStepDown, none },
        { "Tuning: Eb Ab Db Gb Bb Eb", HalfStepDown, none },
        { "Tuning: D2 A2 D3 G3 B3 E4", DropD, none },
        { "Tuning: D, A, D, G, B, E", DropD, none },
        { "Tuning: E A D G B E, capo 2", StandardTuning, 2 },
        { "Tuning: standard (E A D G B E)", StandardTuning, none },
        { "Standard tuning", StandardTuning, none },
        { "Guitar tuning: Open D", OpenD, none },
        { "Drop D", DropD, none },
        { "(Drop D)", DropD, none },
        { "Drop C", { { 62, 57, 53, 48, 43, 36 } }, none },
        { "6 = D", DropD, none },
        { "(6) = D", DropD, none },
        { "6=D", DropD, none },
        { "6th string to D", DropD, none },
        { "6th to D", DropD, none },
        { "Tune the 6th string down to D", DropD, none },
        { "6 = D (drop D)", DropD, none },
        { "6 = D\n5 = G", { { 64, 59, 55, 50, 43, 38 } }, none },
        { "(6) = D, (5) = G", { { 64, 59, 55, 50, 43, 38 } }, none },
        { "5 = G", { { 64, 59, 55, 50, 43, 40 } }, none },
        { "Half step down\n6 = Db", { { 63, 58, 54, 49, 44, 37 } }, none },
        { "6 = Db\nHalf step down", HalfStepDown, none },
        { "Half step down", HalfStepDown, none },
        { "Half-step down.", HalfStepDown, none },
        { "Tuned down a half step", HalfStepDown, none },
        { "Eb tuning", HalfStepDown, none },
        { "Tuning: Eb", HalfStepDown, none },
        { "tuning: -1", HalfStepDown, none },
        { "Whole step down", WholeStepDown, none },
        { "D standard", WholeStepDown, none },
        { "Open G", OpenG, none },
        { "Open D", OpenD, none },
        { "Open C tuning", OpenC, none },
        { "DADGAD", Dadgad, none },
        { "Capo 2", none, 2 },
        { "capo: 7", none, 7 },
        { "CAPO 1st fret", none, 1 },
        { "Capo II", none, 2 },
        { "Capo XII", none, 12 },
        { "Capo IV fret", none, 4 },
        { "capo on the 3rd fret", none, 3 },
        { "Capo at fret 5", none, 5 },
        { "(capo 4)", none, 4 },
        { "Capo2", none, 2 },
        { "no capo", none, 0 },
        { "Capo: none", none, 0 },
        { "Tuning: Drop D, capo 3", DropD, 3 },
        { "Tuning: -1, capo 2", HalfStepDown, 2 },
        { "Tuning: D A D G B E (drop D), capo 2", DropD, 2 },
        { "Capo 3\nCapo 5", none, 3 },
        { "Evening Air\nby Somebody\n\nTuning: Open G\nCapo 2\n\ne|---0---|", OpenG, 2 },
        // Lines from the first staff on are no header.
        { "Drop D\nD|0-2|\nCapo 4", DropD, none },
        { "Capo 1\nEb |0\nDrop D", none, 1 },
        { "Intro\n|--0--|\nCapo 4", none, none },
        // Sentences about a capo, and lines that only look like a tuning or a capo.
        { "I play this with a capo sometimes but you don't need one", none, none },
        { "Capo 2 makes it easier but play it how you like, it works in any position", none, none },
        { "Capo 2 or 3", none, none },
        { "Capo -3", none, none },
        { "capo: -1", none, none },
        { "Capo 13", none, none },
        { "capo, I think", none, none },
        { "Capo ii", none, none },
        { "Capo", none, none },
        { "G D Em C", none, none },
        { "Facade", none, none },
        { "Drop it like it's hot", none, none },
        { "D A D G B", none, none },
        { "D G D G B C", none, none },
        { "Tuning: D A D G B X", none, none },
        { "7 = D", none, none },
        { "Tunings are fun", none, none },
        { "tuning: -13", none, none },
        { "", none, none },
    };
    for (const auto& c : cases) {
        const TTabHeader header = ReadTabHeader(c.Text);
        EXPECT_EQ(Text(header.Tuning), Text(c.Tuning)) << c.Text;
        EXPECT_EQ(Text(header.Capo), Text(c.Capo)) << c.Text;
    }
}

TEST(Tuning, StaffNamesDifferentFromStandardSetTheirStrings)
{
    using TNames = std::array<std::string, 6>;
    const struct
    {
        const char* Name;
        TTuning Base;
        TNames Names;
        TTuning Expected;
    } cases[] = {
        { "standard names", StandardTuning, { "e", "B", "G", "D", "A", "E" }, StandardTuning },
        { "drop D names", StandardTuning, { "e", "B", "G", "D", "A", "D" }, DropD },
        { "names as flats", StandardTuning, { "Eb", "Bb", "Gb", "Db", "Ab", "Eb" }, HalfStepDown },
        { "standard names keep the header's tuning", DropD, { "E", "B", "G", "D", "A", "E" },
            DropD },
        { "staff names win over the header", HalfStepDown, { "", "", "", "", "", "D" },
            { 63, 58, 54, 49, 44, 38 } },
        { "missing and unreadable names keep the header's", OpenG, { "", "x", "G", "", "A|", "D" },
            OpenG },
        { "octave of its own", StandardTuning, { "e", "B", "G", "D", "A", "E3" },
            { 64, 59, 55, 50, 45, 52 } },
        { "same note, other spelling", DropD, { "Fb", "Cb", "G", "D", "A", "D" }, DropD },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(MergeStaffNames(c.Base, c.Names)), Text(c.Expected)) << c.Name;
}

TEST(Tuning, SoundingNoteAddsTuningCapoAndFret)
{
    // Standard tuning without a capo is the guitar's note of old, wrap and all.
    for (uint16_t stringNo = 0; stringNo <= 7; ++stringNo)
        for (int fret = 0; fret < 256; ++fret)
            ASSERT_EQ(SoundingNote(StandardTuning, 0, stringNo, static_cast<uint8_t>(fret)),
                ::NoteOf(stringNo, static_cast<uint8_t>(fret)))
                << stringNo << " " << fret;
    EXPECT_EQ(SoundingNote(DropD, 2, 6, 0), 40);
    EXPECT_EQ(SoundingNote(DropD, 2, 1, 3), 69);
    EXPECT_EQ(SoundingNote(OpenC, 12, 2, 200), static_cast<uint8_t>(60 + 12 + 200));
    EXPECT_EQ(SoundingNote(DropD, 2, 7, 3), 0);
}

}

// Tab text written in a tuning with a capo reads back smartly with both, and the same frets; the
// note says what was taken.
TEST(Tuning, TabTextKeepsTuningAndCapo)
{
    const TTuning lute { 64, 59, 54, 50, 45, 40 };
    const TTuning dropC { 62, 57, 53, 48, 43, 36 };
    for (const auto& [tuning, capo, found] :
        { std::tuple { StandardTuning, uint8_t { 3 }, std::string("; capo 3") },
            std::tuple { lute, uint8_t { 0 }, std::string("; tuning E A D F# B E (lute)") },
            std::tuple { dropC, uint8_t { 2 }, std::string("; tuning C G C F A D, capo 2") } }) {
        TSong song;
        song.AddFret(16, 1, 0, false);
        song.AddFret(32, 3, 12, false);
        song.AddFret(48, 6, 5, false);
        const TLoadedTab read = LoadTablature(WriteTabText(song.Strings, tuning, capo), true);
        EXPECT_EQ(read.Song.Tuning, tuning);
        EXPECT_EQ(read.Song.Capo, capo);
        EXPECT_EQ(FretEntries(read.Song.Strings), FretEntries(song.Strings));
        EXPECT_NE(read.Note.find(found), std::string::npos) << read.Note;
    }
}
