#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What a smart reading of tab text finds: its staffs, bar lines and repeat signs, the marks around
// its frets, and the blocks it left out (SmartTabReader.h reads them; its stages fill them).

// A block of string lines that was not read, by its first line (1-based), its number of lines
// and why, in words ("7 lines, no six of them aligned").
struct TSkippedBlock
{
    int64_t Line;
    int64_t Lines;
    std::string Reason;
    bool operator==(const TSkippedBlock&) const = default;
};

// A part of the text read, in bytes from its start.
struct TTextRange
{
    int64_t Offset = 0;
    int64_t Size = 0;
    bool operator==(const TTextRange&) const = default;
};

// The bracket written around a fret.
enum class EFretBracket : uint8_t { None, Angle, Square, Round };

// What stood around a fret in its line.
struct TFretMarks
{
    char Before = 0; // the symbol right before it: 0 for a dash, bar, blank, digit or nothing
    char After = 0; // the symbol right after it, likewise; '\x80' stands for any non-ASCII one
    EFretBracket Bracket = EFretBracket::None; // <12>, [12] or (12); Before and After lie outside
    bool PalmMute = false; // under a "PM" or "P.M." marking above the staff
    bool Harmonic = false; // under an "NH" or "harm." marking above the staff
    bool operator==(const TFretMarks&) const = default;
};

// Time columns First to Last of a staff that a marking above it covers.
struct TColumnSpan
{
    int64_t First = 0;
    int64_t Last = 0;
    bool operator==(const TColumnSpan&) const = default;
};

// An "x" in a string line, apart from letters and digits: a muted note.
struct TMutedNote
{
    int64_t Column = 0;
    uint16_t StringNo = 0;
    TFretMarks Marks; // "(x)" has Round brackets
    bool operator==(const TMutedNote&) const = default;
};

// One staff read.
struct TSmartStaff
{
    int64_t Line = 0; // text line (1-based) of its first string
    int64_t FirstColumn = 0; // its first time column
    std::array<std::array<char, 3>, 6> Names {}; // string names as written ("e", "F#"), "" if none
    size_t FirstBar = 0; // its bars are TSmartReading::Bars[FirstBar, FirstBar + BarCount)
    size_t BarCount = 0;
    std::array<TTextRange, 6> Tails {}; // text after the last bar line of each string ("x3")
    // What the marking rows right above it cover: "PM----|", "P.M. - - -", "NH---", "harm.".
    std::vector<TColumnSpan> PalmMutes;
    std::vector<TColumnSpan> Harmonics;
    // Its body's text columns [TextBegin, TextEnd) in its lines (code points from the line's
    // start); TSmartReading::CellColumns[FirstCell + i] is the time column of text column
    // TextBegin + i less FirstColumn (a column that takes no time has the next one's).
    int64_t TextBegin = 0;
    int64_t TextEnd = 0;
    size_t FirstCell = 0;
};

// Repeat signs a bar line carries, as bits: "|:", "||:", "|*", "||o" begin a section; ":|",
// ":||", "*||", "o|" end one; ":||:" does both.
enum ERepeatSign : uint8_t { RepeatStart = 1, RepeatEnd = 2 };

// What a smart reading found.
struct TSmartReading
{
    // The column after the song's last time column, 0 for a text without a staff.
    int64_t TotalLength = 0;
    int64_t Frets = 0;
    int64_t Staffs = 0;
    std::vector<TSkippedBlock> Skipped;
    std::vector<TSmartStaff> StaffList; // the staffs in reading order
    std::vector<int64_t> Bars; // the time column after each bar line, staff by staff: ascending
    std::vector<uint8_t> BarSigns; // the repeat signs of each bar line: RepeatStart, RepeatEnd
    std::vector<TFretMarks> Marks; // one for each fret, in the order they were reported
    std::vector<TMutedNote> Muted; // staff by staff, string by string, left to right
    std::vector<int32_t> CellColumns; // the time columns of the staffs' text columns (TSmartStaff)
};
