#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How a note is played, beyond the fret it is played at.
enum class ETechnique : uint8_t {
    HammerOn, // 'h': legato from the note before on the string
    PullOff, // 'p': likewise
    Release, // 'r': a bent string let back to the fret
    Slide, // '/', '\' or 's': the note glides into the next one on its string
    Vibrato, // '~' after the fret
    Muted, // 'x': a dead, percussive note (its fret is 0)
    Ghost, // "(5)": played softly
    Harmonic, // "<12>", "[12]" or under an "NH" marking: the natural harmonic
    PalmMute, // under a "PM" marking: short and soft
    Tapped, // 't' or 'T'
    LetRing, // 'L' or '=' after the fret
};

// The largest bend a note carries, in semitones: the pitch-bend range playback sets.
constexpr uint8_t MaxBend = 12;

// The techniques of one note and, for a bend, how far it bends: two bytes beside the fret in the
// store. The empty set is a plainly picked note.
class TNoteMarks
{
public:
    constexpr bool Empty() const { return Value == 0; }
    constexpr bool Has(ETechnique technique) const { return (Value & Bit(technique)) != 0; }
    constexpr TNoteMarks With(ETechnique technique, bool on = true) const
    {
        return FromBits(
            static_cast<uint16_t>(on ? Value | Bit(technique) : Value & ~Bit(technique)));
    }
    // The bend in semitones, 0 for none.
    constexpr uint8_t Bend() const { return static_cast<uint8_t>(Value >> BendShift); }
    // The marks with a bend of semitones (0 for none); more than MaxBend counts as MaxBend.
    constexpr TNoteMarks WithBend(unsigned semitones) const
    {
        const unsigned bend = semitones > MaxBend ? MaxBend : semitones;
        return FromBits(static_cast<uint16_t>((Value & TechniqueMask) | bend << BendShift));
    }

    // The two bytes as the song file keeps them, and back; FromBits keeps only what a set can
    // hold (Valid tells).
    constexpr uint16_t Bits() const { return Value; }
    static constexpr TNoteMarks FromBits(uint16_t bits)
    {
        TNoteMarks marks;
        marks.Value = bits;
        return marks;
    }
    constexpr bool Valid() const
    {
        return (Value & ~(TechniqueMask | BendMask)) == 0 && Bend() <= MaxBend;
    }

    constexpr bool operator==(const TNoteMarks&) const = default;

private:
    static constexpr unsigned Techniques = 11;
    static constexpr unsigned BendShift = 12;
    static constexpr uint16_t TechniqueMask = (1u << Techniques) - 1;
    static constexpr uint16_t BendMask = 0xF000;
    static constexpr uint16_t Bit(ETechnique technique)
    {
        return static_cast<uint16_t>(1u << static_cast<unsigned>(technique));
    }
    uint16_t Value = 0;
};

// A fret and its marks, as the fret box and the board's captions show them.
struct TMarkedFret
{
    uint16_t Fret = 0;
    TNoteMarks Marks;
    bool operator==(const TMarkedFret&) const = default;
};

// Reads a fret with its marks: a number as StrToInt reads it (no marks), or "x" (muted, fret 0),
// or a fret of decimal digits, optionally in "<>" or "[]" (harmonic) and then optionally in "()"
// (ghost; "(x)" too), followed by any of "h", "p", "r", "t", "b" with an optional target fret
// ("7b9", "7b(9)"; a bare "b" bends a whole tone), "/", "\" or "s", "~", "L" or "=", "PM", each
// once. Throws EConvertError "'<text>' is not a valid integer value" for anything else, and for a
// bend target not 1 to 12 frets above the fret.
TMarkedFret ParseFretText(std::string_view text);

// The text of a fret with its marks, which ParseFretText reads back: the number alone without
// marks ("7"), else "x" or the fret in its brackets, then the marks in the order ParseFretText
// lists them ("7b9~", "(5)h", "<12>L", "xPM").
std::string FretText(uint16_t fret, TNoteMarks marks);

// The marks alone as a word of the song file: each technique as one letter of "hprs~xgnmtl" (in
// the order of ETechnique), then "b" and the bend in semitones ("gb2"); "-" for none.
std::string MarksCode(TNoteMarks marks);
// Reads MarksCode's word back; none for anything else.
std::optional<TNoteMarks> ParseMarksCode(std::string_view code);

// How many semitones above the open string a natural harmonic at the fret sounds: 12 at fret 12,
// 19 at 7 and 19, 24 at 5 and 24, 28 at 4, 9 and 16, 31 at 3; any other fret sounds its own
// note an octave up (fret + 12).
uint8_t HarmonicInterval(uint8_t fret);
