#pragma once

#include "MidiOut.h"
#include "Song.h"

#include <cstdint>
#include <string>
#include <string_view>

// The bytes of a song file: for strings 1 to 6 a "|", then each entry of the string in the
// store's order as position "-" fret ":" in decimal. Throws Exception for an entry at a negative
// position, which the format cannot carry, and then gives nothing.
std::string WriteSong(const TSongStrings& strings);

// Open reads no larger file: a song of a million entries takes about 12 MB.
constexpr uint64_t MaxSongFileSize = 64 << 20;

// Reads a whole song file. A byte 26 ends the input; an entry left without its ":" is dropped.
// Throws on any failure: an empty file, one whose first byte after blanks and a UTF-8 byte order
// mark is not "|", a text that is not an integer, a position below 0 or above MaxPosition, a
// position taken twice on a string, a seventh string.
TSong ReadSong(std::string_view bytes);
