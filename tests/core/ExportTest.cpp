#include "ErrorOf.h"
#include "FoundFret.h"
#include "MidiFile.h"
#include "MidiOut.h"
#include "SmartTabReader.h"
#include "SongSource.h"
#include "TabReader.h"
#include "TabText.h"
#include "Tuning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

// A Standard MIDI File read back: what a sequencer would see in it.
struct TParsedMidi
{
    int Format = -1;
    int Tracks = 0;
    int Division = 0;
    int64_t Tempo = -1; // microseconds per quarter note, the first
    std::vector<std::pair<int64_t, int64_t>> Tempos; // tick, microseconds per quarter note
    std::vector<std::tuple<int64_t, int, int>> Signatures; // tick, beats, the beat's value
    std::vector<std::pair<int, int>> Programs; // channel, program
    struct TNote
    {
        double Start, End; // seconds
        int Channel, Key, Velocity;
        bool operator==(const TNote&) const = default;
    };
    std::vector<TNote> Notes;
};

uint32_t BigEndian(const std::string& bytes, size_t& at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes.at(at++));
    return value;
}

uint32_t VariableLength(const std::string& bytes, size_t& at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<uint8_t>(bytes.at(at++));
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return value;
    }
    throw std::runtime_error("variable-length quantity of more than four bytes");
}

// Reads a file of channel messages and meta events, with running status; note times in seconds
// through its tempo events.
TParsedMidi ParseMidi(const std::string& bytes)
{
    TParsedMidi midi;
    size_t at = 0;
    if (bytes.substr(0, 4) != "MThd" || (at = 4, BigEndian(bytes, at, 4)) != 6)
        throw std::runtime_error("no header chunk");
    midi.Format = static_cast<int>(BigEndian(bytes, at, 2));
    midi.Tracks = static_cast<int>(BigEndian(bytes, at, 2));
    midi.Division = static_cast<int>(BigEndian(bytes, at, 2));
    struct TOpen
    {
        int64_t Tick;
        int Velocity;
    };
    std::vector<std::tuple<int64_t, int64_t, int, int, int>> ticks;
    while (at < bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        at += 4;
        const size_t end = at + BigEndian(bytes, at, 4);
        if (id != "MTrk") {
            at = end;
            continue;
        }
        std::map<std::pair<int, int>, TOpen> open;
        int64_t tick = 0;
        uint8_t status = 0;
        bool ended = false;
        while (at < end) {
            tick += VariableLength(bytes, at);
            if (static_cast<uint8_t>(bytes.at(at)) & 0x80)
                status = static_cast<uint8_t>(bytes.at(at++));
            if (status == 0xFF) {
                const auto type = static_cast<uint8_t>(bytes.at(at++));
                const uint32_t length = VariableLength(bytes, at);
                if (type == 0x51) {
                    midi.Tempos.emplace_back(tick, BigEndian(bytes, at, 3));
                    if (midi.Tempo < 0)
                        midi.Tempo = midi.Tempos.back().second;
                } else if (type == 0x58 && length == 4) {
                    const int beats = static_cast<uint8_t>(bytes.at(at));
                    const int value = 1 << static_cast<uint8_t>(bytes.at(at + 1));
                    midi.Signatures.emplace_back(tick, beats, value);
                    at += length;
                } else {
                    at += length;
                }
                ended = type == 0x2F;
                continue;
            }
            const int channel = status & 0x0F;
            const int kind = status & 0xF0;
            const auto data1 = static_cast<uint8_t>(bytes.at(at++));
            if (kind == 0xC0 || kind == 0xD0) {
                if (kind == 0xC0)
                    midi.Programs.emplace_back(channel, data1);
                continue;
            }
            const auto data2 = static_cast<uint8_t>(bytes.at(at++));
            if (data1 > 127 || data2 > 127)
                throw std::runtime_error("data byte above 127");
            const std::pair<int, int> key(channel, data1);
            if (kind == 0x90 && data2 > 0) {
                if (open.count(key))
                    throw std::runtime_error("note struck while it sounds");
                open[key] = { tick, data2 };
            } else if (kind == 0x80 || kind == 0x90) {
                const TOpen started = open.at(key);
                ticks.emplace_back(started.Tick, tick, channel, data1, started.Velocity);
                open.erase(key);
            }
        }
        if (!ended || !open.empty())
            throw std::runtime_error("track without its end or with notes left sounding");
    }
    // In order of time, then note.
    std::sort(ticks.begin(), ticks.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<3>(a)) < std::tie(std::get<0>(b), std::get<3>(b));
    });
    const auto seconds = [&midi](int64_t tick) {
        double total = 0;
        int64_t from = 0;
        double perTick = 0.5 / midi.Division; // 120 quarter notes a minute until a tempo event
        for (const auto& [changeAt, tempo] : midi.Tempos) {
            if (changeAt >= tick)
                break;
            total += static_cast<double>(changeAt - from) * perTick;
            from = changeAt;
            perTick = static_cast<double>(tempo) / 1e6 / midi.Division;
        }
        return total + static_cast<double>(tick - from) * perTick;
    };
    for (const auto& [start, stop, channel, key, velocity] : ticks)
        midi.Notes.push_back({ seconds(start), seconds(stop), channel, key, velocity });
    return midi;
}

TSongStrings Song(const std::vector<std::tuple<uint16_t, int32_t, uint16_t>>& entries)
{
    TSong song;
    for (const auto& [stringNo, position, fret] : entries)
        song.AddFret(position, stringNo, fret, false);
    return std::move(song.Strings);
}

TEST(MidiFile, ParsesBackToTheNotesTimesAndProgramPlaybackSounds)
{
    const TSongStrings song = Song({
        { 1, 0, 7 }, // position 0 never sounds
        { 1, 8, 0 }, // ends where the next note of its string starts
        { 1, 104, 3 }, // text order puts 104 before 16 and 8; time does not
        { 1, 16, 2 },
        { 6, 16, 3 }, // same time, another string: both sound
        { 1, 400, 300 }, // low 8 bits of 300 are 44: note 108; rings its full 2 s
        { 2, 8, 0 }, // ends at 24, where a note too high to sound is left out
        { 2, 24, 69 }, // 59 + 69 = 128 is no MIDI note
        { 2, 40, 1 },
    });
    struct
    {
        int Speed;
        double Scale; // seconds of one 1/64 s pixel at 100 %
    } cases[] = { { 100, 1.0 }, { 50, 2.0 }, { 200, 0.5 }, { 30, 100.0 / 30 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Speed);
        const TParsedMidi midi = ParseMidi(WriteMidiFile(song, c.Speed));
        EXPECT_EQ(midi.Format, 0);
        EXPECT_EQ(midi.Tracks, 1);
        EXPECT_EQ(midi.Programs, (std::vector<std::pair<int, int>> { { 10, 25 } }));
        const double s = c.Scale / 64;
        // Start pixel, the pixel of the string's next entry (0: none), the note; by time and note.
        const std::tuple<int, int, int> expected[] = {
            { 8, 24, 59 },
            { 8, 16, 64 },
            { 16, 0, 43 },
            { 16, 104, 66 },
            { 40, 0, 60 },
            { 104, 400, 67 },
            { 400, 0, 108 },
        };
        ASSERT_EQ(midi.Notes.size(), std::size(expected));
        for (size_t i = 0; i < midi.Notes.size(); ++i) {
            SCOPED_TRACE(i);
            const auto [start, next, key] = expected[i];
            const double end = next ? std::min(next * s, start * s + 2.0) : start * s + 2.0;
            EXPECT_EQ(midi.Notes[i].Key, key);
            EXPECT_EQ(midi.Notes[i].Channel, 10);
            EXPECT_EQ(midi.Notes[i].Velocity, 120);
            // The tempo is whole microseconds; 2 s is rounded to whole ticks.
            EXPECT_NEAR(midi.Notes[i].Start, start * s, 1e-5);
            EXPECT_NEAR(midi.Notes[i].End, end, s / 2);
        }
    }
}

// The song's tempos scaled by the speed become the file's tempo events, its time signatures the
// file's; each note starts at its real time through the tempos. A song without time has the one
// tempo of 120 and no time signature.
TEST(MidiFile, FollowsTheSongsTempoAndTimeSignatures)
{
    TSong song;
    for (const int32_t position : { 8, 64, 96, 128, 160 })
        song.AddFret(position, 1, 3, false);
    song.Time = { { { 0, 120 }, { 64, 60 }, { 128, 90 } }, { { 0, { 3, 4 } }, { 96, { 6, 8 } } } };
    const struct
    {
        int Speed;
        bool Marked;
    } cases[] = { { 100, false }, { 75, false }, { 100, true }, { 250, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Speed);
        if (c.Marked)
            song.Strings[0].SetFretAt(0, TFret { 3, TNoteMarks {}.With(ETechnique::LetRing) });
        const TParsedMidi midi
            = ParseMidi(WriteMidiFile(song.Strings, c.Speed, song.Tuning, song.Capo, song.Time));
        const int64_t perPixel = midi.Division / MidiDivision;
        const auto microseconds
            = [&c](int tempo) { return std::llround(60e6 / tempo * 100 / c.Speed); };
        EXPECT_EQ(midi.Tempos,
            (std::vector<std::pair<int64_t, int64_t>> { { 0, microseconds(120) },
                { 64 * perPixel, microseconds(60) }, { 128 * perPixel, microseconds(90) } }));
        EXPECT_EQ(midi.Signatures,
            (std::vector<std::tuple<int64_t, int, int>> { { 0, 3, 4 }, { 96 * perPixel, 6, 8 } }));
        ASSERT_EQ(midi.Notes.size(), 5u);
        const double starts[] = { 8, 64, 96, 128, 160 };
        for (size_t n = 0; n < 5; ++n)
            EXPECT_NEAR(midi.Notes[n].Start, SecondsAt(song.Time, starts[n]) * 100 / c.Speed, 1e-5);
    }
    const TParsedMidi plain = ParseMidi(WriteMidiFile(song.Strings, 100));
    EXPECT_EQ(plain.Tempos, (std::vector<std::pair<int64_t, int64_t>> { { 0, 500'000 } }));
    EXPECT_TRUE(plain.Signatures.empty());
}

TEST(MidiFile, EmptySongIsAValidFileWithoutNotes)
{
    const TParsedMidi midi = ParseMidi(WriteMidiFile(TSongStrings {}, 100));
    EXPECT_EQ(midi.Tempo * 64 / midi.Division, 1'000'000);
    EXPECT_EQ(midi.Programs.size(), 1u);
    EXPECT_TRUE(midi.Notes.empty());
}

TEST(MidiFile, RefusesSpeedsOutsideTheRangeAndSongsTooLongToTime)
{
    for (int speed : { 0, 9, 1001, -100 })
        EXPECT_EQ(ErrorOf([&] { WriteMidiFile(TSongStrings {}, speed); }),
            "Speed must be a whole percent from 10 to 1000");
    EXPECT_EQ(ErrorOf([] {
        WriteMidiFile(Song({ { 3, 0x10000000, 1 } }), 100);
    }),
        "The song is too long for a MIDI file");
    EXPECT_EQ(ErrorOf([] {
        WriteMidiFile(Song({ { 3, 0x0FFFFFFF - 200, 1 } }), 100);
    }),
        "(no error)");
}

TEST(MidiFile, SoundsTheTuningAndCapoAtTheSameTimes)
{
    const TSongStrings song = Song({
        { 6, 8, 0 },
        { 6, 16, 3 },
        { 1, 16,
            62 }, // 64 + 62 = 126 sounds; 62 + 4 + 62 = 128 in open D with the capo does not ...
        { 1, 24, 0 }, // ... and still ends where this one starts
        { 3, 24, 2 },
    });
    const TTuning openD { 62, 57, 54, 50, 45, 38 };
    const auto keysAndTimes = [](const TParsedMidi& midi) {
        std::vector<std::tuple<double, double, int>> notes;
        for (const TParsedMidi::TNote& note : midi.Notes)
            notes.emplace_back(note.Start, note.End, note.Key);
        return notes;
    };
    const double s = 1.0 / 64;
    EXPECT_EQ(keysAndTimes(ParseMidi(WriteMidiFile(song, 100))),
        (std::vector<std::tuple<double, double, int>> { { 8 * s, 16 * s, 40 },
            { 16 * s, 16 * s + 2, 43 }, { 16 * s, 24 * s, 126 }, { 24 * s, 24 * s + 2, 57 },
            { 24 * s, 24 * s + 2, 64 } }));
    EXPECT_EQ(keysAndTimes(ParseMidi(WriteMidiFile(song, 100, openD, 4))),
        (std::vector<std::tuple<double, double, int>> { { 8 * s, 16 * s, 42 },
            { 16 * s, 16 * s + 2, 45 }, { 24 * s, 24 * s + 2, 60 }, { 24 * s, 24 * s + 2, 66 } }));

    // SongNotes, which the audio export sounds, gives the same keys.
    std::vector<int> keys;
    for (const TSongNote& note : SongNotes(song, 100, openD, 4))
        keys.push_back(note.Key);
    EXPECT_EQ(keys, (std::vector<int> { 42, 45, 66, 60 }));
}

std::string Staff(const std::vector<std::string>& lines)
{
    std::string text;
    const char names[] = "eBGDAE";
    for (size_t s = 0; s < 6; ++s) {
        std::string line = lines.at(s);
        line.resize(TabStaffColumns, '-');
        text += std::string(1, names[s]) + "|" + line + "|\n";
    }
    return text;
}

TEST(TabText, PlacesEachEntryAtItsColumnAndMovesRightOnlyWhatMustMove)
{
    const TSongStrings song = Song({
        { 1, 8, 0 }, // column 1, the first time column
        { 1, 20, 5 }, // 2.5 columns: nearest is 3
        { 1, 19, 4 }, // nearest is 2
        { 2, 8, 12 }, // two digits take columns 1 and 2 ...
        { 2, 16, 3 }, // ... so the entry of column 2 moves to 3
        { 3, 8, 1 }, // "1" then "2" would read as 12: one column apart
        { 3, 16, 2 },
        { 4, 8, 3 }, // "3" then "5" reads as 3 and 5: they may touch
        { 4, 16, 5 },
        { 5, 0, 9 }, // position 0 has no column: the first one takes it
        { 6, 80 * 8, 17 }, // the last column of a staff has no room for two digits
        { 6, 81 * 8, 2 },
    });
    EXPECT_EQ(WriteTabText(song),
        Staff({ "045", "123", "1-2", "35", "9", "" }) + "\n"
            + Staff({ "", "", "", "", "", "172" }));
}

TEST(TabText, EmptySongIsOneEmptyStaff)
{
    EXPECT_EQ(WriteTabText(TSongStrings {}), Staff({ "", "", "", "", "", "" }));
}

TEST(TabText, StaffsFollowEachOtherWithoutGaps)
{
    // Columns 80 and 81 are the last of the first staff and the first of the second.
    const std::string text
        = WriteTabText(Song({ { 4, 80 * 8, 1 }, { 4, 81 * 8, 2 }, { 4, 161 * 8, 3 } }));
    std::string d1(TabStaffColumns, '-'), d2 = d1, d3 = d1;
    d1.back() = '1';
    d2.front() = '2';
    d3.front() = '3';
    EXPECT_EQ(text,
        Staff({ "", "", "", d1, "", "" }) + "\n" + Staff({ "", "", "", d2, "", "" }) + "\n"
            + Staff({ "", "", "", d3, "", "" }));
}

TEST(TabText, SmartReadingGivesBackTheSong)
{
    // On the 8-pixel grid, across staffs, two-digit frets, touching frets that read apart.
    const std::vector<std::tuple<uint16_t, int32_t, uint16_t>> entries = {
        { 1, 8, 0 },
        { 1, 16, 12 },
        { 1, 40, 3 },
        { 1, 48, 5 },
        { 2, 80 * 8, 1 },
        { 2, 81 * 8, 24 },
        { 3, 300 * 8, 7 },
        { 4, 16, 10 },
        { 5, 1000 * 8, 2 },
        { 6, 24, 19 },
    };
    TSongStrings read;
    ReadSmartTablature(
        WriteTabText(Song(entries)), [&](int64_t column, uint16_t stringNo, uint16_t fret) {
            read[stringNo - 1u].Add(static_cast<int32_t>(column * 8), TFret { fret });
        });
    EXPECT_EQ(FretEntries(read), FretEntries(Song(entries)));
}

// Per string, the frets in the order of their positions.
std::array<std::vector<uint16_t>, 6> FretsInOrder(const TSongStrings& strings)
{
    std::array<std::vector<uint16_t>, 6> frets;
    for (size_t s = 0; s < 6; ++s) {
        std::vector<std::pair<int32_t, uint16_t>> entries;
        for (int n = 0; n < strings[s].Count(); ++n)
            entries.emplace_back(strings[s].At(n).Position, strings[s].At(n).Fret.Fret);
        std::sort(entries.begin(), entries.end());
        for (const auto& entry : entries)
            frets[s].push_back(entry.second);
    }
    return frets;
}

// What a reading of tab text found, string by string.
struct TReadBack
{
    std::array<std::vector<uint16_t>, 6> Frets;
    std::array<std::vector<int64_t>, 6> Columns;
};

TReadBack ReadBackSmartly(const std::string& text)
{
    TReadBack read;
    ReadSmartTablature(text, [&](int64_t column, uint16_t stringNo, uint16_t fret) {
        read.Frets.at(stringNo - 1u).push_back(fret);
        read.Columns.at(stringNo - 1u).push_back(column);
    });
    return read;
}

// Checks that the text reads back as the song: with Smart reading the same frets on the same
// strings in the same order, each at the column nearest its position or further right; plainly,
// every line of every staff is a string line.
void ExpectReadsBack(const TSongStrings& song, const std::string& text)
{
    const TReadBack read = ReadBackSmartly(text);
    EXPECT_EQ(read.Frets, FretsInOrder(song));
    for (size_t s = 0; s < 6; ++s) {
        std::vector<int32_t> positions;
        for (int n = 0; n < song[s].Count(); ++n)
            positions.push_back(song[s].At(n).Position);
        std::sort(positions.begin(), positions.end());
        for (size_t n = 0; n < read.Columns[s].size() && n < positions.size(); ++n) {
            EXPECT_GE(read.Columns[s][n], std::max<int64_t>(1, (positions[n] + 4) / 8))
                << "string " << s + 1 << ", fret " << n;
            if (n > 0) {
                EXPECT_GT(read.Columns[s][n], read.Columns[s][n - 1]);
            }
        }
    }
    int64_t lines = 0;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line.empty())
            continue;
        ++lines;
        EXPECT_NE(line.find("--"), std::string::npos) << line;
    }
    const int64_t lineWidth = TabStaffColumns + 3;
    EXPECT_EQ(ReadTablature(text, [](int64_t, uint16_t, uint16_t) {}), lines / 6 * lineWidth);
}

TEST(TabText, ALineFullOfNotesStillReadsAsAStringLine)
{
    std::vector<std::tuple<uint16_t, int32_t, uint16_t>> entries;
    for (int32_t column = 1; column <= TabStaffColumns; ++column) {
        entries.push_back({ 1, column * 8, 0 });
        entries.push_back({ 6, column * 8, 3 });
    }
    entries.push_back({ 2, 8, 1 });
    entries.push_back({ 2, 16, 12 });
    const TSongStrings song = Song(entries);
    const std::string text = WriteTabText(song);
    ExpectReadsBack(song, text);
    // Read plainly, the B string's frets stay on string 2.
    std::vector<TFound> plain;
    ReadTablature(text.substr(0, text.find("\n\n")), CollectInto(plain));
    EXPECT_EQ(std::count_if(plain.begin(), plain.end(),
                  [](const TFound& found) { return found.StringNo == 2 && found.Fret == 1; }),
        1);
}

TEST(TabText, GeneratedSongsReadBack)
{
    std::mt19937 random(20240611);
    struct TShape
    {
        int Entries; // per string
        int32_t Span; // positions drawn from 0 to Span
        uint16_t MaxFret;
    };
    const std::vector<TShape> shapes = {
        { 60, 81 * 8, 9 }, // dense: most columns of a staff taken
        { 200, 240 * 8, 24 }, // dense with two-digit frets, over three staffs
        { 40, 81 * 8, 24 }, { 30, 2000 * 8, 24 }, // sparse, far apart
        { 150, 160 * 8, 24 }, // more frets than columns
    };
    for (const TShape& shape : shapes) {
        for (int round = 0; round < 4; ++round) {
            TSong song;
            for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo) {
                std::set<int32_t> positions;
                while (static_cast<int>(positions.size()) < shape.Entries)
                    positions.insert(std::uniform_int_distribution<int32_t>(0, shape.Span)(random));
                for (const int32_t position : positions)
                    song.AddFret(position, stringNo,
                        std::uniform_int_distribution<uint16_t>(0, shape.MaxFret)(random), false);
            }
            SCOPED_TRACE(testing::Message()
                << shape.Entries << " frets a string over " << shape.Span << ", round " << round);
            ExpectReadsBack(song.Strings, WriteTabText(song.Strings));
        }
    }
}

// Checks that Smart Load of the text gives back the song's notes with their marks: per string the
// same frets and marks in the order of their positions, each at its nearest column or further
// right.
void ExpectMarksReadBack(const TSongStrings& song, const std::string& text)
{
    const TSongStrings read = LoadTablature(text, true).Song.Strings;
    for (size_t s = 0; s < 6; ++s) {
        const auto inOrder = [](const TFretList& list) {
            std::vector<std::pair<int32_t, TFret>> entries;
            for (int n = 0; n < list.Count(); ++n)
                entries.emplace_back(list.At(n).Position, list.At(n).Fret);
            std::sort(entries.begin(), entries.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
            return entries;
        };
        const auto expected = inOrder(song[s]);
        const auto got = inOrder(read[s]);
        ASSERT_EQ(got.size(), expected.size()) << "string " << s + 1;
        for (size_t n = 0; n < got.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "string " << s + 1 << ", note " << n);
            EXPECT_EQ(FretText(got[n].second.Fret, got[n].second.Marks),
                FretText(expected[n].second.Fret, expected[n].second.Marks));
            EXPECT_GE(got[n].first / 8, std::max(1, (expected[n].first + 4) / 8));
        }
    }
}

TEST(TabText, MarksReadBack)
{
    using T = ETechnique;
    // Each fits one letter before the fret and one sign after it and its bend.
    const std::vector<TNoteMarks> kinds = { {}, TNoteMarks {}.With(T::HammerOn),
        TNoteMarks {}.With(T::PullOff), TNoteMarks {}.With(T::Release),
        TNoteMarks {}.With(T::Slide), TNoteMarks {}.With(T::Vibrato), TNoteMarks {}.With(T::Tapped),
        TNoteMarks {}.With(T::LetRing), TNoteMarks {}.With(T::Harmonic),
        TNoteMarks {}.With(T::Ghost), TNoteMarks {}.With(T::Muted),
        TNoteMarks {}.With(T::Muted).With(T::Ghost), TNoteMarks {}.With(T::PalmMute),
        TNoteMarks {}.WithBend(2), TNoteMarks {}.WithBend(1).With(T::Vibrato).With(T::HammerOn),
        TNoteMarks {}.With(T::Harmonic).With(T::PullOff).With(T::LetRing) };
    // The worked example: each kind once on the G string.
    TSong example;
    for (size_t n = 0; n < kinds.size(); ++n)
        example.AddFret(static_cast<int32_t>(8 + n * 48), 3,
            kinds[n].Has(T::Muted) ? 0 : static_cast<uint16_t>(5 + n % 3), false, kinds[n]);
    const std::string text = WriteTabText(example.Strings);
    EXPECT_NE(
        text.find("|5----h6----p7----r5-----6/----7~----5t----6L---<7>---(5)----x----(x)----5--"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("|6b8h7b8~p<5>L--"), std::string::npos) << text;
    EXPECT_EQ(text.find("PM"), text.find_first_not_of(' ')) << text;
    ExpectMarksReadBack(example.Strings, text);

    // A marking row covers every string below it: palm mutes read back where they are alone.
    std::vector<TNoteMarks> apart = kinds;
    apart.erase(
        std::remove(apart.begin(), apart.end(), TNoteMarks {}.With(T::PalmMute)), apart.end());

    std::mt19937 random(20240612);
    for (const auto& [entries, span] : { std::pair { 60, 160 * 8 }, std::pair { 30, 2000 * 8 } }) {
        for (int round = 0; round < 4; ++round) {
            TSong song;
            for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo) {
                std::set<int32_t> positions;
                while (static_cast<int>(positions.size()) < entries)
                    positions.insert(std::uniform_int_distribution<int32_t>(0, span)(random));
                for (const int32_t position : positions) {
                    const TNoteMarks marks
                        = apart[std::uniform_int_distribution<size_t>(0, apart.size() - 1)(random)];
                    const auto fret = marks.Has(T::Muted)
                        ? uint16_t { 0 }
                        : std::uniform_int_distribution<uint16_t>(0, 20)(random);
                    song.AddFret(position, stringNo, fret, false, marks);
                }
            }
            SCOPED_TRACE(testing::Message() << entries << " frets, round " << round);
            ExpectMarksReadBack(song.Strings, WriteTabText(song.Strings));
        }
    }
}

// Checks that Smart Load of the text of a song with bar lines gives back exactly its bar lines,
// and its frets and marks as ExpectMarksReadBack does; every line of every staff holds "--".
void ExpectBarsReadBack(const TSong& song)
{
    const std::string text = WriteTabText(song);
    SCOPED_TRACE(text);
    EXPECT_EQ(LoadTablature(text, true, true).Song.Bars, song.Bars);
    ExpectMarksReadBack(song.Strings, text);
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (!line.empty() && line.find("PM") == std::string::npos) {
            EXPECT_NE(line.find("--"), std::string::npos) << line;
        }
    }
}

// One string line of a staff as the writer writes it, the others dashes and bars alike.
std::string BarredStaff(const std::string& first)
{
    std::string text;
    std::string dashes = first;
    for (char& c : dashes)
        c = c == '|' || c == ' ' ? c : '-';
    for (const char name : std::string("eBGDAE"))
        text += name + (name == 'e' ? first : dashes) + "\n";
    return text;
}

TEST(TabText, BarLinesStandInEveryLine)
{
    using T = ETechnique;
    const auto song = [](std::vector<std::tuple<uint16_t, int32_t, uint16_t>> entries,
                          std::vector<int32_t> bars) {
        TSong made;
        made.Strings = Song(entries);
        made.Bars = std::move(bars);
        return made;
    };
    const struct
    {
        const char* Name;
        TSong Song;
        std::string Text;
    } cases[] = {
        { "a bar a staff edge", song({ { 1, 16, 0 }, { 1, 56, 2 } }, { 8, 48, 88 }),
            BarredStaff("|-0---|-2---|") },
        { "no bar at the start, frets after the last", song({ { 1, 8, 3 }, { 1, 64, 5 } }, { 48 }),
            BarredStaff(" 3----|--5" + std::string(72, '-')) },
        { "a fret that would run into a bar goes after it",
            song({ { 1, 24, 12 }, { 1, 32, 7 } }, { 8, 32, 64 }), BarredStaff("|---|127-|") },
        { "bars that fill a staff end it", song({}, { 8, 328, 648, 968 }),
            BarredStaff("|" + std::string(40, '-') + "|" + std::string(40, '-') + "|") + "\n"
                + BarredStaff("|" + std::string(40, '-') + "|") },
        { "a bar longer than a staff is split", song({}, { 8, 8 * 201 }),
            BarredStaff("|" + std::string(80, '-')) + "\n" + BarredStaff(" " + std::string(80, '-'))
                + "\n" + BarredStaff(" " + std::string(40, '-') + "|") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WriteTabText(c.Song), c.Text);
        ExpectBarsReadBack(c.Song);
    }

    // Songs of bars and marked frets of every spacing: what the text writer must move and split.
    std::mt19937 random(20241217);
    const std::vector<TNoteMarks> kinds = { {}, TNoteMarks {}.With(T::HammerOn),
        TNoteMarks {}.With(T::Slide), TNoteMarks {}.With(T::Muted),
        TNoteMarks {}.With(T::Harmonic).With(T::PullOff), TNoteMarks {}.WithBend(2) };
    for (const auto& [spacing, entries] :
        { std::pair { 16, 60 }, std::pair { 5, 100 }, std::pair { 90, 30 } }) {
        for (int round = 0; round < 3; ++round) {
            TSong made;
            for (int32_t bar = 8 * std::uniform_int_distribution<int32_t>(1, 20)(random);
                 bar < 8 * 600;
                 bar += 8 * std::uniform_int_distribution<int32_t>(2, spacing)(random))
                made.Bars.push_back(bar);
            for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo) {
                std::set<int32_t> positions;
                while (static_cast<int>(positions.size()) < entries)
                    positions.insert(8 * std::uniform_int_distribution<int32_t>(1, 650)(random));
                for (const int32_t position : positions) {
                    const TNoteMarks marks
                        = kinds[std::uniform_int_distribution<size_t>(0, kinds.size() - 1)(random)];
                    made.AddFret(position, stringNo,
                        marks.Has(T::Muted)
                            ? 0
                            : std::uniform_int_distribution<uint16_t>(0, 20)(random),
                        false, marks);
                }
            }
            SCOPED_TRACE(
                testing::Message() << "bars up to " << spacing << " apart, round " << round);
            ExpectBarsReadBack(made);
        }
    }
}

// Tab text in any tuning the window can set reads back smartly with that tuning: the staff names
// stay names and the octaves come from the "Tuning:" line.
TEST(TabText, EveryTuningReadsBack)
{
    std::vector<TTuning> tunings;
    for (const TNamedTuning& named : CommonTunings())
        tunings.push_back(named.Notes);
    const auto shifted = [](int semitones) {
        TTuning tuning = StandardTuning;
        for (uint8_t& note : tuning)
            note = static_cast<uint8_t>(note + semitones);
        return tuning;
    };
    const std::vector<TTuning> extremes = {
        shifted(-24), // E0 to E2
        shifted(-28), // C0, the lowest the window sets, on string 6
        shifted(36), // E5 to E7
        shifted(63), // G9, the highest note, on string 1
        { 76, 59, 55, 50, 45, 28 }, // E5 above, E1 below, the rest standard
        { 52, 47, 43, 38, 33, 26 }, // drop D an octave down
        { 40, 45, 50, 55, 59, 64 }, // upside down
        { 12, 12, 12, 12, 12, 12 }, // every string the same note
        { 40, 40, 40, 40, 40, 40 }, { 64, 64, 64, 64, 64, 64 }, { 127, 127, 127, 127, 127, 127 },
        { 13, 27, 42, 58, 75, 93 }, // no two strings in the same octave
    };
    tunings.insert(tunings.end(), extremes.begin(), extremes.end());
    TSong song;
    song.AddFret(16, 1, 0, false);
    song.AddFret(32, 3, 12, false);
    song.AddFret(48, 6, 5, false);
    for (const TTuning& tuning : tunings) {
        for (const uint8_t capo : { uint8_t { 0 }, uint8_t { 2 } }) {
            const std::string text = WriteTabText(song.Strings, tuning, capo);
            SCOPED_TRACE(text);
            const TLoadedTab read = LoadTablature(text, true);
            EXPECT_EQ(read.Song.Tuning, tuning);
            EXPECT_EQ(read.Song.Capo, capo);
            EXPECT_EQ(FretEntries(read.Song.Strings), FretEntries(song.Strings));
            // No digit stands in a staff's names, where a reader could take it for a fret.
            for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
                 start = end + 1) {
                const std::string_view line(text.data() + start, end - start);
                const std::string_view name = line.substr(0, line.find('|'));
                if (name.size() < line.size()) {
                    EXPECT_EQ(name.find_first_of("0123456789"), std::string_view::npos) << line;
                }
            }
        }
    }
}

TEST(TabText, RefusesASongTooLongForATabTextFile)
{
    const std::string TooLong = "The song is too long for a tab text file";
    // One fret far out, or one bar line, would take gigabytes of dashes.
    EXPECT_EQ(ErrorOf([] { WriteTabText(Song({ { 1, MaxPosition, 3 } })); }), TooLong);
    EXPECT_EQ(ErrorOf([] { WriteTabText(TSongStrings {}, StandardTuning, 0, { MaxPosition }); }),
        TooLong);
    const int32_t pastLast = MaxTabTextColumns * 8 + 4;
    EXPECT_EQ(ErrorOf([&] { WriteTabText(Song({ { 6, pastLast, 0 } })); }), TooLong);
    EXPECT_EQ(ErrorOf([&] {
        WriteTabText(Song({ { 6, 8, 0 } }), StandardTuning, 0, { 8, pastLast });
    }),
        TooLong);
    // A long song is written as ever.
    const std::string text = WriteTabText(Song({ { 6, 100'000 * 8, 7 } }));
    EXPECT_EQ(text.size(), 100'000 / TabStaffColumns * (6 * (TabStaffColumns + 4) + 1) - 1);
}

}
