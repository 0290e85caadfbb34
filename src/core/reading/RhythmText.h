#pragma once

#include "SongTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text the rhythm is read from: tempo and time signature lines, and word by word the rows of
// note letters and beat marks around a staff (TabRhythm.h reads the rhythm with them).

// The tempo a line of text states in quarter notes a minute: "Tempo: 120", "120 bpm", "q = 90",
// "♩ = 90", "(♩.=60)" (a dotted quarter: 90), "h = 50" (100), or an Italian term as a word (Largo
// 50, Lento 52, Larghetto 63, Adagio 70, Andante 90, Andantino 96, Moderato 110, Allegretto 116,
// Allegro 132, Vivace 160, Presto 180); none for any other line.
std::optional<int> ReadTempoLine(std::string_view line);

// The time signature a line states: "Time: 3/4", "Time signature: 6/8", "3/4 time", "3/4" alone.
std::optional<TTimeSignature> ReadTimeSignatureLine(std::string_view line);

namespace RhythmText {

// A word of a row: its characters and its first column.
struct TToken
{
    int64_t Column;
    std::string Text;
};

// The words of a line, by the column (code point) of their first character.
std::vector<TToken> Tokens(std::string_view line);

// A row's note letters: column, length in pixels (triplets at 2/3).
struct TLetter
{
    int64_t Column;
    int64_t Width;
    double Length;
};

// The note letters of a row within [begin, end), if it is a row of them.
std::optional<std::vector<TLetter>> LetterRow(std::string_view row, int64_t begin, int64_t end);

// The beat marks of a row within [begin, end), if it is a beat row.
std::optional<std::vector<int64_t>> BeatRow(std::string_view row, int64_t begin, int64_t end);

// A tempo stated by number in a line, or none.
std::optional<int> NumberedTempo(std::string_view line);

// A tempo stated by an Italian term in a line, or none.
std::optional<int> TermTempo(std::string_view line);

}
