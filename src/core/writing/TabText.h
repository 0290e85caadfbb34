#pragma once

#include "Song.h"
#include "SongNotes.h"

#include <cstdint>
#include <string>
#include <vector>

// Time columns in one staff of the text WriteTabText writes.
constexpr int TabStaffColumns = 80;

// The most time columns a tab text file holds, to a song's last fret or bar line: some 50 MB of
// staffs, written in well under a second.
constexpr int32_t MaxTabTextColumns = 8'000'000;

// The song as ASCII tablature: staffs of six lines named e, B, G, D, A and E (strings 1 to 6),
// each "name|", 80 time columns and "|", separated by a blank line. A time column is 8 board
// pixels; the first column of the first staff is position 8 and each staff goes on where the one
// before ends. An entry stands at the column nearest its position, or further right when its
// string is taken there: a fret's digits never overlap the entry before, never run into a staff's
// closing bar, and never touch the digits before them where the two would read as one fret.
// Every line of every staff keeps two dashes in a row, so readers know it as a string line: a fret
// that would leave its line without them goes to the first column of the next staff. Lines end
// in "\n". An empty song gives one empty staff. Smart reading gives back every fret of 0 to 24 on
// its string, in order, at the column where it stands.
//
// Another tuning than standard names each line after its open string's note without octave
// (string 1 still "e" when it is E), names of one character right-aligned to those of two (" E|",
// "F#|") so the bodies stay aligned, and the text starts with a "Tuning:" line, which gives the
// octaves; a capo adds a "Capo N" line. Smart reading gives both back, for every string from C0.
//
// A song with bar lines (TSong::Bars) has a "|" for each in every line of a staff, right before
// the column nearest its position: a bar line takes a character but no time. Staffs then break at
// bar lines, each holding whole bars up to about 80 time columns (a bar longer than a staff is
// split); a staff's edge is a "|" only where the song has a bar line (a blank stands for the
// opening one otherwise, and a staff without a closing one ends in a dash); the last bar line ends
// its staff unless frets follow, and staffs of 80 time columns follow it. No fret runs into a bar
// line: one that would goes right after it. Smart reading gives back every bar line at its
// column and no other, so the bar lines of a song read from a tab come back as they were; bar
// lines one column apart can leave a line without its two dashes.
//
// Marks are written as tabs write them: "h7", "p5", "r7" (one letter before a fret), "<12>", "(5)",
// "x" for a muted note, "7b9" for a bend, then one sign after: "/" or "\" for a slide, "~", "t",
// "L"; a line of "PM" and dots above a staff covers its palm-muted frets. Smart reading (ReadNotes)
// gives back every mark that fits in one letter before and one sign after the fret and its bend.
//
// A song with a tempo or time signature (TSongTime::HasTime) starts with "Tempo: N" and
// "Time: B/V" lines (those in force at its start; later changes are not written) and has a beat
// row under each staff: a "|" over each time column where a beat starts, counted from position 8
// (a beat of a 1/V note is 32 * 4 / V pixels, columns staying 8 pixels: a sixteenth each), blanks
// elsewhere. Smart reading with the rhythm gives back every note on that grid at its position,
// the bar lines and the tempo and signature; triplets, off the grid, come back at their columns.
//
// Throws Exception for a song longer than MaxTabTextColumns, as MIDI and WAV do for theirs.
std::string WriteTabText(const TSongStrings& strings, const TTuning& tuning = StandardTuning,
    uint8_t capo = 0, const std::vector<int32_t>& bars = {}, const TSongTime& time = {});
// The whole song: its frets, tuning, capo, bar lines, tempo and time signature.
std::string WriteTabText(const TSong& song);
