#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TGuitar;

// Places one fret read from tablature at its column; a column past what the store can place
// saturates, so AddFret says so.
void AddFretAtColumn(TGuitar& into, int64_t column, uint16_t stringNo, uint16_t fret);

// Reads tablature into the guitar's store as Load does, plainly or with Smart reading: each fret
// at its column (8 pixels each); a column past what the store can place fails in AddFret. Gives
// the song's length in columns. The store should be empty.
int64_t LoadTablature(std::string_view text, TGuitar& into, bool smart);

// True when the file name ends in ".slt", in any case: a song file, not tab text.
bool IsSongFileName(std::string_view path);

// Reads a file into the guitar's empty store: a song file (IsSongFileName) as Open reads it, any
// other file as tab text as Load reads it, plainly or smartly. Throws the program's exceptions:
// the I/O error, or the song file's conversion and duplicate errors.
void ReadSongSource(const std::string& path, TGuitar& into, bool smart);
