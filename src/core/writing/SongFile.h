#pragma once

#include "MidiOut.h"
#include "Song.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A song file is text:
//
//   sections   for strings 1 to 6 a "|", then each entry of the string in the store's order as
//              position "-" fret ":" in decimal;
//   extension  only when the song holds more than frets (a tuning other than standard, a capo,
//              marks, bar lines, time): after the sections, "\n" and lines that each end in "\n":
//                "Strumlet song V"            the extension and its version (1 to 4)
//                "tuning N1 N2 N3 N4 N5 N6"   the open strings' MIDI notes (0 to 127), string 1
//                                             first; without this line, standard tuning
//                "capo F"                     the capo fret (0 to 12); without it, no capo
//                "marks S P CODE"             version 2: the marks of the entry of string S at
//                                             position P (MarksCode), one line an entry, in the
//                                             store's order; an entry without this line has none
//                "bars P1 P2 ..."             version 3: the positions of the song's bar lines
//                                             (TSong::Bars), ascending, 0 to MaxPosition, all
//                                             on one line; without it, no bar lines
//                "tempo P1=T1 P2=T2 ..."      version 4: the song's tempos (TSongTime::Tempos,
//                                             quarter notes a minute, 40 to 999) from positions
//                                             on, as Normalized leaves them: the first at 0,
//                                             ascending, each a change; without it, 120
//                "time P1=B1/V1 ..."          version 4: the song's time signatures (beats 1 to
//                                             64 of a power-of-two value up to 64) likewise;
//                                             without it, 4/4
//              Each line stands one way: words one space apart, no blank at either end, numbers
//              in decimal digits without a leading zero; each attribute comes at most once (marks
//              once an entry), in any order; a line end may be CR LF, and empty lines and lines of
//              blanks count for nothing. A file is written in the lowest version that holds the
//              song: version 1 without marks and bar lines, 2 with marks, 3 with bar lines, 4 with
//              tempos or time signatures, so a song without them is written as before.
//
// An extension holds no ":" and no "|": an earlier version of the program takes it for an
// unfinished entry, drops it and opens the frets. Later attributes come as further lines under a
// higher version; this version refuses an extension of a higher version and every line it does not
// know, so that a Save never drops what it could not read.

// The sections of a song's strings. Throws Exception for an entry at a negative position, which
// the format cannot carry, or sections above MaxSongFileSize, and then gives nothing.
std::string WriteSong(const TSongStrings& strings);

// The whole song: its sections, then the extension when the tuning is not standard, there is a
// capo, an entry has marks or the song has bar lines or time; byte for byte WriteSong(song.Strings)
// otherwise. Also throws Exception for a string tuned above note 127, a capo above MaxCapo, bar
// lines that are not ascending positions from 0 to MaxPosition, a time that is not Valid, or a file
// that would pass maxSize (Open's limit), as soon as it would: Open then reads every file Save
// writes. Open reads no larger file: a song of a million entries takes about 12 MB.
constexpr uint64_t MaxSongFileSize = 64 << 20;

std::string WriteSong(const TSong& song);
std::string WriteSong(const TSongStrings& strings, const TTuning& tuning, uint8_t capo,
    const std::vector<int32_t>& bars = {}, const TSongTime& time = {},
    uint64_t maxSize = MaxSongFileSize);

// Reads a whole song file. A byte 26 ends the input; an entry left without its ":" is dropped.
// The extension starts at the first line that, after the sixth "|" and whole entries, begins with
// "Strumlet song ". Throws on any failure: an empty file, one whose first byte after blanks and a
// UTF-8 byte order mark is not "|", a text that is not an integer, a position below 0 or above
// MaxPosition, a position taken twice on a string, a seventh string, an extension of a higher
// version, a damaged extension, and text at the end without the extension that is more than an
// entry cut short (digits, "-" and blanks), which would otherwise be dropped unread.
TSong ReadSong(std::string_view bytes);
