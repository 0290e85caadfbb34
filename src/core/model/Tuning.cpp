/*
 * Reads note names into semitones above C and an octave: a letter, an optional sharp or flat
 * (ASCII or the Unicode sign) and an optional octave digit. It then places them as MIDI note
 * numbers on a string, exactly with an octave, and without one in the twelve notes starting seven
 * semitones below the string's standard pitch. The text functions name a tuning's open strings,
 * sixth string first, adding an octave only where the bare name would place differently.
 */
#include "Tuning.h"

#include "Utf8.h"

#include <cctype>

namespace {

constexpr uint16_t StringCount = 6;
constexpr std::string_view SharpSign = "\xE2\x99\xAF"; // ♯
constexpr std::string_view FlatSign = "\xE2\x99\xAD"; // ♭

// The letter's semitones above C, or -1.
int LetterSemitones(char letter)
{
    // Case doesn't matter, and h gives the same as b.
    switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'c':
        return 0;
    case 'd':
        return 2;
    case 'e':
        return 4;
    case 'f':
        return 5;
    case 'g':
        return 7;
    case 'a':
        return 9;
    case 'b':
    case 'h':
        return 11;
    default:
        return -1;
    }
}

}

size_t NoteNameLength(std::string_view text, TNoteName* name)
{
    if (text.empty() || LetterSemitones(text[0]) < 0)
        return 0;
    TNoteName found { LetterSemitones(text[0]), std::nullopt };
    size_t at = 1;
    const std::string_view rest = text.substr(1);
    if (rest.starts_with('#') || rest.starts_with(SharpSign)) {
        ++found.Semitones;
        at += rest.starts_with('#') ? 1 : SharpSign.size();
    } else if (rest.starts_with('b') || rest.starts_with('B') || rest.starts_with(FlatSign)) {
        --found.Semitones;
        at += rest.starts_with(FlatSign) ? FlatSign.size() : 1;
    }
    // Only one digit is read; a second stays for the caller to reject.
    if (at < text.size() && IsDigit(text[at]))
        found.Octave = text[at++] - '0';
    if (name)
        *name = found;
    return at;
}

std::optional<uint8_t> NoteOnString(std::string_view text, uint16_t stringNo)
{
    const std::optional<TNoteName> name = ParseNoteName(text);
    return name ? NoteOnString(*name, stringNo) : std::nullopt;
}

uint8_t SoundingNote(const TTuning& tuning, uint8_t capo, uint16_t stringNo, uint8_t fret)
{
    if (stringNo < 1 || stringNo > tuning.size())
        return 0;
    return static_cast<uint8_t>(tuning[stringNo - 1u] + capo + fret); // wraps in 8 bits
}

std::optional<TNoteName> ParseNoteName(std::string_view text)
{
    text = TrimBlanks(text);
    TNoteName name {};
    // The whole trimmed text must be one name: E2x fails.
    if (text.empty() || NoteNameLength(text, &name) != text.size())
        return std::nullopt;
    return name;
}

std::optional<uint8_t> NoteOnString(const TNoteName& name, uint16_t stringNo)
{
    if (stringNo < 1 || stringNo > StringCount)
        return std::nullopt;
    int note = 0;
    if (name.Octave) {
        // Octave o starts at (o + 1) * 12: E2 is 3 * 12 + 4 = 40.
        note = (*name.Octave + 1) * 12 + name.Semitones;
    } else {
        const int lowest = StandardTuning[stringNo - 1u] - 7;
        // The double modulo keeps the offset in 0..11 for negative differences. A lowest of 33 and
        // A (9) give (-24 % 12 + 12) % 12 = 0, so 33.
        note = lowest + ((name.Semitones - lowest) % 12 + 12) % 12;
    }
    if (note < 0 || note > 127)
        return std::nullopt;
    return static_cast<uint8_t>(note);
}

std::string NoteName(uint8_t note, bool withOctave)
{
    static const char* const Names[]
        = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    std::string name = Names[note % 12];
    if (withOctave)
        name += std::to_string(note / 12 - 1);
    return name;
}

std::string StringName(const TTuning& tuning, uint16_t stringNo)
{
    const uint8_t note = tuning.at(stringNo - 1u);
    const std::string name = NoteName(note, false);
    // The bare name is kept when it places back on this string as the same note.
    if (NoteOnString(name, stringNo) == note)
        return name;
    return NoteName(note, true);
}

std::string TuningNotesText(const TTuning& tuning)
{
    std::string text;
    for (uint16_t stringNo = StringCount; stringNo >= 1; --stringNo) {
        text += StringName(tuning, stringNo);
        if (stringNo > 1)
            text += ' ';
    }
    return text;
}

std::string TuningDescription(const TTuning& tuning, uint8_t capo)
{
    std::string text = "tuning " + TuningNotesText(tuning);
    const std::string_view name = TuningName(tuning);
    if (!name.empty())
        text += " (" + std::string(name) + ")";
    if (capo > 0)
        text += ", capo " + std::to_string(capo);
    return text;
}

std::string TabHeaderText(const TTuning& tuning, uint8_t capo)
{
    std::string text;
    // Standard tuning writes no tuning line; each line written ends in a newline.
    if (tuning != StandardTuning) {
        text = "Tuning: " + TuningNotesText(tuning);
        const std::string_view name = TuningName(tuning);
        if (!name.empty())
            text += " (" + std::string(name) + ")";
        text += '\n';
    }
    if (capo > 0)
        text += "Capo " + std::to_string(capo) + "\n";
    return text;
}

TTuning MergeStaffNames(const TTuning& base, const std::array<std::string, 6>& names)
{
    TTuning tuning = base;
    for (uint16_t stringNo = 1; stringNo <= StringCount; ++stringNo) {
        const std::optional<uint8_t> note = NoteOnString(names[stringNo - 1u], stringNo);
        // A name that doesn't parse, or that gives the standard pitch, keeps base's note, even
        // where base differs from standard.
        if (note && *note != StandardTuning[stringNo - 1u])
            tuning[stringNo - 1u] = *note;
    }
    return tuning;
}
