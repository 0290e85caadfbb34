#pragma once

#include "RhythmText.h"
#include "SongTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rhythm of tab text: when each note starts, in board pixels where a quarter note is 32 (four
// columns of BoardTime.h), read from the rows written around the staffs or estimated from the
// spacing, with the tempo and time signature the text states.

// A note start of a staff: its first character's column in the staff's lines (code points from
// the line's start) and how many characters its frets take: digits and brackets ("5" 1, "12" 2,
// "(0)" 3, "<12>" 4). A slur or slide letter after a fret ("5h7") is no part of it: most tabs
// write it in the place of a dash.
struct TRhythmStart
{
    int64_t Column = 0;
    int64_t Width = 1;
    bool operator==(const TRhythmStart&) const = default;
};

// What the rhythm of one staff is read from, all in the columns of its lines.
struct TRhythmStaff
{
    int64_t Begin = 0; // the column of its body's first character (after the string names)
    int64_t End = 0; // the column after its body's last character
    std::vector<TRhythmStart> Starts; // ascending, one per column where notes start
    std::vector<int64_t> Bars; // the columns of its bar lines, ascending ("||" is two)
    std::vector<std::string> Rows; // the text lines right above and below it (UTF-8)
};

// How a staff's rhythm was found, most trusted first.
enum class ERhythmSource : uint8_t { Letters, BeatRow, Spacing };

// When a staff's notes start, in pixels from the staff's start.
struct TStaffTimes
{
    std::vector<int64_t> Starts; // one per TRhythmStaff::Starts, ascending
    std::vector<int64_t> Bars; // one per TRhythmStaff::Bars
    int64_t Length = 0; // where the next staff starts
    std::vector<TSignatureAt> Signatures; // those written over its bars ("3/4"), where they start
    ERhythmSource Source = ERhythmSource::Spacing;
};

// A tab's rhythm: the staffs' times, the tempo and the time signature.
struct TTabRhythm
{
    std::vector<TStaffTimes> Staffs;
    TTimeSignature Signature;
    int Tempo = 120; // quarter notes a minute
    std::string Note; // "rhythm from the beat row", "rhythm estimated from the spacing", ...
};

// The rhythm of a tab's staffs, in order; header is the text the tempo and signature are read
// from (its first line stating a tempo by number wins, else its first tempo term, else 120). Each
// bar is read from the rows of note letters over at least half its notes (w h q e s t, dots,
// triplets marked 3; a letter over no note a rest), else its beat row (| . , + & marks, or counts
// 1 + 2 + and 1 e + a; the notes between two marks snapped to 1/2, 1/3, 1/4, 1/6 or 1/8 of a beat),
// else from its spacing: a full bar lasts its signature's bar (the one stated in the header or
// written over a bar before it, else the one the beat rows' marks give, else 3/4 when the notes
// fall on thirds of the bars, else 4/4), its notes placed by their distances and snapped to
// sixteenths or triplets; the dashes after a bar line before its first note (up to two more than
// the tab's usual) and the characters a fret takes beyond its first are no time. A staff's source
// is the most trusted one any of its bars used; the note names the one most staffs used.
TTabRhythm EstimateRhythm(std::string_view header, const std::vector<TRhythmStaff>& staffs);
