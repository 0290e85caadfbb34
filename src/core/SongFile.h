#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TGuitar;

// The bytes of a song file for the guitar's song: for strings 1 to 6 a "|", then each entry of the
// string in the store's order as position "-" fret ":" in decimal. Throws Exception for an entry
// at a negative position, which the format cannot carry, and then gives nothing.
std::string WriteSong(const TGuitar& guitar);

// Reads a whole song file into the guitar's store, replacing its entries, and gives the largest
// position read, or 0. A byte 26 ends the input; an entry left without its ":" is dropped. On any
// failure (a text that is not an integer, a position taken twice on a string, a seventh string)
// it throws and the guitar keeps the song it had.
int32_t ReadSong(std::string_view bytes, TGuitar& into);
