#pragma once

#include "SmartTabReader.h"
#include "Song.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Places one fret read from tablature at its column; a column past what the store can place
// saturates, so AddFret says so.
void AddFretAtColumn(
    TSong& into, int64_t column, uint16_t stringNo, uint16_t fret, TNoteMarks marks = {});

// A song read from tab text, the one-line note on what the reading found, and the blocks of
// lines smart reading left out, each with the reason.
struct TLoadedTab
{
    TSong Song;
    std::string Note;
    std::vector<TSkippedBlock> Skipped;
};

// Reads tablature as Load does, plainly or with Smart reading: each fret at its column (8 pixels
// each), the song's length in columns. Smart reading also gives notes their marks (ReadNotes);
// plain reading gives none. Smart reading also keeps the tab's bar lines (TSong::Bars): the
// position of the time column right after each, a staff's first and last bar too, so a bar
// before a tab's first time column stands at position 8, where its first note does. A column past
// what the store can place fails in AddFret (EListError); nothing is kept then. With repeats, smart
// reading writes the tab's repeats out as they are played (TabRepeats.h). With rhythm, smart
// reading places notes and bar lines at the times the tab's rhythm gives them (ColumnTimes,
// ReadingRhythm.h), whole pixels, lays repeats out by time and says in the note how the rhythm
// was found, and gives the song the tab's tempo and time signature (from its start: those
// written over later bars are not kept); the length is the first whole column at or after the
// last staff's end.
TLoadedTab LoadTablature(
    std::string_view text, bool smart, bool repeats = false, bool rhythm = false);

// A file's bytes as UTF-8 text: UTF-8 as it is (a byte order mark may lead), other text read as
// Windows-1252, and windows1252 (when given) set to which. Refuses bytes that are no text: a NUL
// byte, or bytes that are not UTF-8 and hold a control character other than tab, CR, LF and FF.
// Throws Exception naming the file at path.
std::string TabTextOf(std::string bytes, const std::string& path, bool* windows1252 = nullptr);

// The most tab text the program takes in: far beyond any real tab, and still quick to read.
constexpr uint64_t MaxTabTextSize = 16 << 20;
extern const char* const TabTextTooLarge;

// The longest line the tab box takes: beyond any real tab, whose lines hold a few thousand
// characters, and still repainted in a few milliseconds (its time grows with the line's length).
constexpr size_t MaxTabLineLength = 20'000;

// The number of characters in the longest line of UTF-8 text; a line ends in LF, CR LF or CR.
size_t LongestLineLength(std::string_view text);

// Refuses text for the tab box with a line above MaxTabLineLength: throws Exception saying that
// what (a file's path, or "The pasted text") has a line of that many characters.
void CheckTabLines(std::string_view text, const std::string& what);

// A tab text file's text, as TabTextOf gives it. Throws the I/O error, TabTextTooLarge for a
// file above MaxTabTextSize, or TabTextOf's.
std::string ReadTabFile(const std::string& path, bool* windows1252 = nullptr);

// True when the file name ends in ".slt", in any case: a song file, not tab text.
bool IsSongFileName(std::string_view path);

// Reads a song file as Open does: the whole file, then the song in it. Throws the I/O error or
// the song file's conversion and duplicate errors.
TSong ReadSongFile(const std::string& path);

// Reads a file as a song: a song file (IsSongFileName) as Open reads it, any other file as tab
// text as Load reads it, plainly or smartly, with its repeats written out unless repeats is false
// and its rhythm read unless rhythm is false (a file that is no text is refused). Throws the
// program's exceptions.
TSong ReadSongSource(const std::string& path, bool smart, bool repeats = true, bool rhythm = true);
