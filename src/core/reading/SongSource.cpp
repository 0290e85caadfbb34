#include "SongSource.h"

#include "BoardTime.h"
#include "Errors.h"
#include "FileIO.h"
#include "MidiOut.h"
#include "ReadingRhythm.h"
#include "SmartTabReader.h"
#include "SongFile.h"
#include "TabMarks.h"
#include "TabNote.h"
#include "TabReader.h"
#include "TabRepeats.h"
#include "TextLines.h"
#include "Tuning.h"
#include "TuningPhrases.h"
#include "Utf8.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

void AddFretAtColumn(
    TSong& into, int64_t column, uint16_t stringNo, uint16_t fret, TNoteMarks marks)
{
    into.AddFret(
        static_cast<int32_t>(std::min<int64_t>(column, INT32_MAX)), stringNo, fret, true, marks);
}

namespace {

// The tuning and capo a tab states: header lines before its first staff, then the string names
// of its first staff, which win over the header. A name without octave that names the header's
// note keeps the header's octave: "E|" over a low "E1" is that E1. Standard names keep a tuning
// the header states in words ("Half step down" over "e B G D A E"), but not one that lists other
// notes: "E|" under "Tuning: D A D G B E" is E.
void TakeTuningAndCapo(std::string_view text, const TSmartReading& reading, TSong& song)
{
    const TTabHeader header = ReadTabHeader(text);
    TTuning tuning = header.Tuning.value_or(StandardTuning);
    if (!reading.StaffList.empty()) {
        std::array<std::string, 6> names;
        for (size_t s = 0; s < names.size(); ++s) {
            const std::array<char, 3>& name = reading.StaffList.front().Names[s];
            names[s].assign(name.data(), strnlen(name.data(), name.size()));
            const std::optional<TNoteName> note = ParseNoteName(names[s]);
            if (header.Tuning && note && !note->Octave
                && (note->Semitones % 12 + 12) % 12 == tuning[s] % 12)
                names[s].clear();
        }
        tuning = MergeStaffNames(tuning, names);
        for (uint16_t stringNo = 1; header.NotesListed && stringNo <= names.size(); ++stringNo)
            if (const auto note = NoteOnString(names[stringNo - 1u], stringNo))
                tuning[stringNo - 1u] = *note;
    }
    song.Tuning = tuning;
    song.Capo = header.Capo.value_or(0);
}

// The board positions of bar lines at time columns, or at positions already: ascending and
// distinct, those past what the board can place left out (their notes could not be placed either).
std::vector<int32_t> BarPositions(std::vector<int64_t> columns, bool inColumns = true)
{
    std::sort(columns.begin(), columns.end());
    std::vector<int32_t> positions;
    positions.reserve(columns.size());
    for (const int64_t column : columns) {
        const int64_t position = inColumns ? ColumnPosition(column) : column;
        if (position < 0 || position > MaxPosition)
            continue;
        if (positions.empty() || positions.back() != position)
            positions.push_back(static_cast<int32_t>(position));
    }
    return positions;
}

// What the note says of a song's tuning and capo: nothing for standard tuning without a capo.
std::string FoundTuningText(const TSong& song)
{
    if (song.Tuning != StandardTuning)
        return TuningDescription(song.Tuning, song.Capo);
    return song.Capo > 0 ? "capo " + std::to_string(song.Capo) : std::string();
}

// Moves a smart reading's notes, bar lines and play order from time columns to the board
// positions times gives them, and the reading's length to its end's position.
void PlaceByTimes(const TColumnTimes& times, std::vector<TReadNote>& notes,
    std::vector<int64_t>& bars, TPlayOrder& order, int64_t& totalLength)
{
    const auto at = [&times](int64_t column) {
        return times.Positions[static_cast<size_t>(
            std::clamp<int64_t>(column, 0, static_cast<int64_t>(times.Positions.size()) - 1))];
    };
    for (TReadNote& note : notes)
        note.Column = at(note.Column);
    for (int64_t& bar : bars)
        bar = at(bar);
    for (TColumnRange& range : order.Ranges)
        range = { at(range.From), at(range.To) };
    totalLength = at(totalLength);
}

}

TLoadedTab LoadTablature(std::string_view text, bool smart, bool repeats, bool rhythm)
{
    // The song model's store checks and files every fret as Load's AddFret does.
    TSong store;
    int64_t frets = 0;
    const auto addFret = [&store, &frets](int64_t column, uint16_t stringNo, uint16_t fret) {
        AddFretAtColumn(store, column, stringNo, fret);
        ++frets;
    };
    TLoadedTab loaded;
    int64_t totalLength = 0;
    if (smart) {
        // Marks are known only once a fret's neighbours are read: a bend's target is no note.
        std::vector<TReadFret> read;
        TSmartReading reading
            = ReadSmartTablature(text, [&read](int64_t column, uint16_t stringNo, uint16_t fret) {
                  read.push_back({ column, stringNo, fret });
              });
        std::vector<TReadNote> notes = ReadNotes(read, reading);
        totalLength = reading.TotalLength;
        std::vector<int64_t> bars = reading.Bars;
        std::string found;
        TPlayOrder order;
        if (repeats)
            order = PlayOrder(text, reading);
        // With the rhythm, columns become positions from here on: repeats are laid out by time.
        std::optional<TColumnTimes> times;
        if (rhythm) {
            times = ColumnTimes(text, reading, read);
            PlaceByTimes(*times, notes, bars, order, totalLength);
        }
        if (order.Sections > 0) {
            TSmartReading placed;
            placed.Bars = bars;
            TWrittenOut written = WriteOutRepeats(notes, placed, order);
            notes = std::move(written.Notes);
            bars = std::move(written.Bars);
            totalLength = written.TotalLength;
            found = "repeats written out: " + std::to_string(order.Sections)
                + (order.Sections == 1 ? " section, " : " sections, ")
                + std::to_string(order.Staffs) + " staffs in all";
        }
        if (times) {
            for (const TReadNote& note : notes) {
                auto position = static_cast<int32_t>(std::min<int64_t>(note.Column, INT32_MAX));
                // Notes of a string that the rhythm puts at one pixel (grace notes, a tie read
                // as a note) keep their order a pixel apart: a string holds one note a position.
                while (position < MaxPosition && store.FindFret(note.StringNo, position) >= 0)
                    ++position;
                store.AddFret(position, note.StringNo, note.Fret, false, note.Marks);
            }
            // The length stays in columns: the first whole column at or after the end.
            totalLength = (totalLength + PixelsPerColumn - 1) / PixelsPerColumn;
            found = found.empty() ? times->Rhythm.Note : found + "; " + times->Rhythm.Note;
            TSongTime time;
            time.Tempos.push_back({ 0, std::clamp(times->Rhythm.Tempo, MinTempo, MaxTempo) });
            if (ValidSignature(times->Rhythm.Signature))
                time.Signatures.push_back({ 0, times->Rhythm.Signature });
            loaded.Song.Time = Normalized(std::move(time));
        } else {
            for (const TReadNote& note : notes)
                AddFretAtColumn(store, note.Column, note.StringNo, note.Fret, note.Marks);
        }
        loaded.Song.Bars = BarPositions(std::move(bars), !times);
        TakeTuningAndCapo(text, reading, loaded.Song);
        const std::string tuning = FoundTuningText(loaded.Song);
        if (!tuning.empty())
            found = found.empty() ? tuning : tuning + "; " + found;
        loaded.Note = SmartReadingNote(reading, found);
        loaded.Skipped = std::move(reading.Skipped);
    } else {
        totalLength = ReadTablature(text, addFret);
        loaded.Note = PlainReadingNote(frets, LookAtTablature(text));
    }
    loaded.Song.Strings = std::move(store.Strings);
    loaded.Song.TotalLength = static_cast<int32_t>(std::min<int64_t>(totalLength, INT32_MAX));
    return loaded;
}

std::string TabTextOf(std::string bytes, const std::string& path, bool* windows1252)
{
    const auto refuse = [&path](size_t at, const char* holds) {
        throw Exception(path + " is not a text file (at byte " + std::to_string(at) + " it holds "
            + holds + "): nothing was loaded");
    };
    if (const size_t nul = bytes.find('\0'); nul != std::string::npos)
        refuse(nul, "a NUL byte");
    if (windows1252)
        *windows1252 = false;
    if (IsUtf8(bytes))
        return bytes;
    // Text in an old encoding holds no control characters but the line and page breaks; the
    // bytes Windows-1252 leaves unused stand for control characters too.
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool control
            = (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f')
            || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90
            || byte == 0x9D;
        if (control)
            refuse(i, "a control character");
    }
    if (windows1252)
        *windows1252 = true;
    return Windows1252ToUtf8(bytes);
}

size_t LongestLineLength(std::string_view text)
{
    size_t longest = 0;
    // A line has no more characters than bytes: only a line with more bytes than the longest so
    // far can be longer, so most lines are passed over by their size alone.
    ForEachLine(text, [&longest](std::string_view line) {
        if (line.size() > longest)
            longest = std::max(longest, CharacterCount(line));
    });
    return longest;
}

void CheckTabLines(std::string_view text, const std::string& what)
{
    const size_t longest = LongestLineLength(text);
    if (longest > MaxTabLineLength)
        throw Exception(what + " has a line of " + GroupedCount(longest)
            + " characters; tab lines are at most " + GroupedCount(MaxTabLineLength));
}

const char* const TabTextTooLarge = "The text is too large to be a tab: at most 16 MB are read";

std::string ReadTabFile(const std::string& path, bool* windows1252)
{
    return TabTextOf(ReadFileBytes(path, MaxTabTextSize, TabTextTooLarge), path, windows1252);
}

bool IsSongFileName(std::string_view path)
{
    constexpr std::string_view Extension = ".slt";
    if (path.size() < Extension.size())
        return false;
    const std::string_view end = path.substr(path.size() - Extension.size());
    return std::equal(end.begin(), end.end(), Extension.begin(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

TSong ReadSongFile(const std::string& path)
{
    return ReadSong(
        ReadFileBytes(path, MaxSongFileSize, "The file is too large to be a song file"));
}

TSong ReadSongSource(const std::string& path, bool smart, bool repeats, bool rhythm)
{
    if (IsSongFileName(path))
        return ReadSongFile(path);
    return LoadTablature(ReadTabFile(path), smart, smart && repeats, smart && rhythm).Song;
}
