#pragma once

#include "Tuning.h"

#include <cstdint>
#include <optional>
#include <string_view>

// What the lines of a tab text before its first staff say about tuning and capo.
struct TTabHeader
{
    std::optional<TTuning> Tuning; // none when no line states one
    std::optional<uint8_t> Capo; // none when no line states one; 0 for "no capo"
    bool NotesListed = false; // the last tuning line named the six notes ("D A D G B E")
};

// Reads the lines before the first staff line (a line holding "--", or a string name followed by
// "|"). Tuning lines add up in order, each on top of the ones before ("Drop D", "6 = D", "5 = G",
// "Tuning: D A D G B E", "Half step down", "Eb tuning", "tuning: -1", "Open G", "DADGAD"); lists
// of notes run from string 6 to string 1. The first capo line counts: a line of at most 40
// characters besides blanks naming one fret after "capo" ("Capo 2", "capo on the 3rd fret",
// "Capo II"), or "no capo"; a fret above MaxCapo does not count.
TTabHeader ReadTabHeader(std::string_view text);

// The tuning of one header line added to tuning; false, and tuning unchanged, when the line states
// no tuning. listed, when given, tells whether the line named the six notes.
bool ReadTuningLine(std::string_view line, TTuning& tuning, bool* listed = nullptr);

// The capo fret one line states, or none.
std::optional<uint8_t> ReadCapoLine(std::string_view line);
