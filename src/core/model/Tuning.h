#pragma once

#include "NamedTunings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The highest capo fret a song can have; 0 is no capo.
constexpr uint8_t MaxCapo = 12;

// The note a fret sounds on a string of a tuning with a capo: the open string's note plus the capo
// plus the fret, wrapping in 8 bits as playback always has; 0 for a string number outside 1 to 6.
uint8_t SoundingNote(const TTuning& tuning, uint8_t capo, uint16_t stringNo, uint8_t fret);

// A note name as typed: a letter A to G (H is B), then "#" or "b" (also "♯", "♭"), then an
// octave digit, the last two optional; any case.
struct TNoteName
{
    int Semitones; // from C of the name's octave: the letter's place plus the sharp or flat
    std::optional<int> Octave;
};

// The note name that is the whole of text (blanks around it allowed), or none.
std::optional<TNoteName> ParseNoteName(std::string_view text);

// The length of the note name text starts with (letter, sharp or flat, octave digit), 0 for none;
// name, when given, receives it.
size_t NoteNameLength(std::string_view text, TNoteName* name = nullptr);

// The note a name stands for on a string (1 to 6): its own octave when it has one, else the octave
// that puts it from 7 semitones below to 4 above the standard string's note (D on string 6 is D2,
// B on string 6 is B1). None for a note outside 0 to 127 or a string outside 1 to 6.
std::optional<uint8_t> NoteOnString(const TNoteName& name, uint16_t stringNo);

// The note the name that is the whole of text stands for on a string, as above; none when text
// is no note name.
std::optional<uint8_t> NoteOnString(std::string_view text, uint16_t stringNo);

// A note's name with sharps ("C", "F#"), with its octave when asked ("F#3", "C-1").
std::string NoteName(uint8_t note, bool withOctave);

// The name a string is known by: the note without octave when a reader puts it back in the same
// octave (NoteOnString), else with it.
std::string StringName(const TTuning& tuning, uint16_t stringNo);

// The string names from string 6 to string 1, as people write a tuning: "D A D G B E".
std::string TuningNotesText(const TTuning& tuning);

// "tuning D A D G B E (drop D), capo 2": the tuning's notes, its name when it has one, and the
// capo when there is one.
std::string TuningDescription(const TTuning& tuning, uint8_t capo);

// The lines a tab text starts with to say its tuning and capo ("Tuning: D A D G B E (drop D)",
// "Capo 2", each ending in "\n"), which ReadTabHeader reads back; "" for standard tuning without a
// capo.
std::string TabHeaderText(const TTuning& tuning, uint8_t capo);

// The tuning of a staff whose strings are named as written (string 1 first: "e", "D", "F#", ""
// when missing): each name that parses and stands for another note than the standard string's
// sets its string; every other string keeps its note from base (a header's tuning, or standard).
TTuning MergeStaffNames(const TTuning& base, const std::array<std::string, 6>& names);
