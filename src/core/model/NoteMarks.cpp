/*
 * Turns a fret and its technique marks into text and back, in two forms. The fret box form is read
 * by ParseFretText and written by FretText, and reading is built on ReadCore and ReadDigits. The
 * song file's marks code is read by ParseMarksCode and written by MarksCode, both built on the
 * parallel CodeLetters and AllTechniques tables. Every failure to read fret text throws the same
 * message that StrToInt throws.
 */
#include "NoteMarks.h"

#include "Errors.h"
#include "IntText.h"
#include "Utf8.h"

#include <array>

namespace {

// The song file's letter of each technique, in the order of ETechnique.
constexpr std::string_view CodeLetters = "hprs~xgnmtl";
// Index n of this array and index n of CodeLetters name the same technique; the static_assert
// below keeps the two lengths equal.
constexpr std::array<ETechnique, 11> AllTechniques { ETechnique::HammerOn, ETechnique::PullOff,
    ETechnique::Release, ETechnique::Slide, ETechnique::Vibrato, ETechnique::Muted,
    ETechnique::Ghost, ETechnique::Harmonic, ETechnique::PalmMute, ETechnique::Tapped,
    ETechnique::LetRing };
static_assert(CodeLetters.size() == AllTechniques.size());

[[noreturn]] void ThrowNotAFret(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// Reads a run of up to five decimal digits at at into value, below 65536.
bool ReadDigits(std::string_view text, size_t& at, uint32_t& value)
{
    const size_t start = at;
    value = 0;
    // The five-digit cap stops the loop before value can pass 99999. A digit left behind then
    // fails the read, so "123456" is rejected rather than split, and "70000" fails as above 65535.
    while (at < text.size() && IsDigit(text[at]) && at - start < 5)
        value = value * 10 + static_cast<uint32_t>(text[at++] - '0');
    return at > start && value <= 0xFFFF && !(at < text.size() && IsDigit(text[at]));
}

// Reads "x" or a fret, the fret optionally in "<>" or "[]"; false when there is none.
bool ReadCore(std::string_view text, size_t& at, TMarkedFret& fret)
{
    if (at < text.size() && (text[at] == 'x' || text[at] == 'X')) {
        ++at;
        fret.Marks = fret.Marks.With(ETechnique::Muted);
        return true;
    }
    char close = 0;
    if (at < text.size() && (text[at] == '<' || text[at] == '[')) {
        close = text[at] == '<' ? '>' : ']';
        ++at;
        fret.Marks = fret.Marks.With(ETechnique::Harmonic);
    }
    uint32_t value = 0;
    if (!ReadDigits(text, at, value))
        return false;
    fret.Fret = static_cast<uint16_t>(value);
    if (close) {
        // The closer must match the opener, so "<12]" fails.
        if (at >= text.size() || text[at] != close)
            return false;
        ++at;
    }
    return true;
}

}

TMarkedFret ParseFretText(std::string_view text)
{
    try {
        // Plain numbers go through StrToInt first and are cut to 16 bits, so "$10" is fret 16 with
        // no marks. A lone "x" fails there, because the hexadecimal reader gets no digits, and is
        // then read below as a muted note.
        return { static_cast<uint16_t>(StrToInt(text)), {} };
    } catch (const EConvertError&) {
        // Not a plain number: a fret with marks, or nothing.
    }
    TMarkedFret fret;
    size_t at = 0;
    if (at < text.size() && text[at] == '(') {
        ++at;
        if (!ReadCore(text, at, fret) || at >= text.size() || text[at] != ')')
            ThrowNotAFret(text);
        ++at;
        // Ghost is added after ReadCore, so "(x)" ends up both muted and ghost.
        fret.Marks = fret.Marks.With(ETechnique::Ghost);
    } else if (!ReadCore(text, at, fret)) {
        ThrowNotAFret(text);
    }
    TNoteMarks marks = fret.Marks;
    bool bent = false;
    // Each suffix technique may appear only once; a repeat throws, and so does a second spelling
    // of the same technique, as in "7/s".
    const auto add = [&](ETechnique technique) {
        if (marks.Has(technique))
            ThrowNotAFret(text);
        marks = marks.With(technique);
    };
    while (at < text.size()) {
        const char c = text[at++];
        switch (c) {
        case 'h':
            add(ETechnique::HammerOn);
            break;
        case 'p':
            add(ETechnique::PullOff);
            break;
        case 'r':
            add(ETechnique::Release);
            break;
        case 't':
        case 'T':
            add(ETechnique::Tapped);
            break;
        case '/':
        case '\\':
        case 's':
            add(ETechnique::Slide);
            break;
        case '~':
            add(ETechnique::Vibrato);
            break;
        case 'L':
        case '=':
            add(ETechnique::LetRing);
            break;
        case 'P':
            // A "P" is valid only as the start of "PM".
            if (at >= text.size() || text[at] != 'M')
                ThrowNotAFret(text);
            ++at;
            add(ETechnique::PalmMute);
            break;
        case 'b': {
            if (bent)
                ThrowNotAFret(text);
            bent = true;
            unsigned semitones = 2;
            const bool round = at < text.size() && text[at] == '(';
            if (round || (at < text.size() && IsDigit(text[at]))) {
                at += round ? 1 : 0;
                uint32_t target = 0;
                // The number is the target fret, not a distance: "7b9" bends 2 semitones. "7b7"
                // and "7b20" (13 semitones) both fail, because the target must be 1 to MaxBend
                // semitones above the fret.
                if (!ReadDigits(text, at, target) || target <= fret.Fret
                    || target - fret.Fret > MaxBend)
                    ThrowNotAFret(text);
                if (round) {
                    if (at >= text.size() || text[at] != ')')
                        ThrowNotAFret(text);
                    ++at;
                }
                semitones = target - fret.Fret;
            }
            marks = marks.WithBend(semitones);
            break;
        }
        default:
            ThrowNotAFret(text);
        }
    }
    fret.Marks = marks;
    return fret;
}

std::string FretText(uint16_t fret, TNoteMarks marks)
{
    if (marks.Empty())
        return IntToStr(fret);
    std::string text = marks.Has(ETechnique::Muted) ? std::string("x") : IntToStr(fret);
    if (marks.Has(ETechnique::Harmonic) && !marks.Has(ETechnique::Muted))
        text = "<" + text + ">";
    // Ghost wraps last, outside any harmonic brackets, as in "(<12>)", which is the nesting
    // ParseFretText reads.
    if (marks.Has(ETechnique::Ghost))
        text = "(" + text + ")";
    const struct
    {
        ETechnique Technique;
        const char* Text;
    } suffixes[] = { { ETechnique::HammerOn, "h" }, { ETechnique::PullOff, "p" },
        { ETechnique::Release, "r" }, { ETechnique::Tapped, "t" } };
    for (const auto& suffix : suffixes)
        if (marks.Has(suffix.Technique))
            text += suffix.Text;
    if (marks.Bend() > 0)
        text += "b" + IntToStr(fret + marks.Bend());
    if (marks.Has(ETechnique::Slide))
        text += "/";
    if (marks.Has(ETechnique::Vibrato))
        text += "~";
    if (marks.Has(ETechnique::LetRing))
        text += "L";
    if (marks.Has(ETechnique::PalmMute))
        text += "PM";
    return text;
}

std::string MarksCode(TNoteMarks marks)
{
    if (marks.Empty())
        return "-";
    std::string code;
    // Walking AllTechniques in order writes the letters in the ascending order that ParseMarksCode
    // requires.
    for (size_t n = 0; n < AllTechniques.size(); ++n)
        if (marks.Has(AllTechniques[n]))
            code += CodeLetters[n];
    if (marks.Bend() > 0)
        code += "b" + IntToStr(marks.Bend());
    return code;
}

std::optional<TNoteMarks> ParseMarksCode(std::string_view code)
{
    if (code == "-")
        return TNoteMarks {};
    TNoteMarks marks;
    size_t at = 0;
    size_t next = 0; // letters come in their order, each once
    // "b" is not among CodeLetters, so the run of letters ends at the first "b" or at the end of
    // the code.
    for (; at < code.size() && code[at] != 'b'; ++at) {
        // Searching only from just past the last letter found enforces both order and uniqueness.
        // After "~" (index 4), no "h" can be found, so "~h" fails; "hh" fails the same way.
        const size_t n = CodeLetters.find(code[at], next);
        if (n == std::string_view::npos)
            return std::nullopt;
        marks = marks.With(AllTechniques[n]);
        next = n + 1;
    }
    if (at < code.size()) {
        const std::string_view digits = code.substr(at + 1);
        // The bend must be one or two digits with no leading zero, so "b0", "b02" and "b123" fail
        // before stoi; bends from 13 to 99 fail below.
        if (digits.empty() || digits.size() > 2 || digits[0] == '0'
            || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        const int bend = std::stoi(std::string(digits));
        if (bend > MaxBend)
            return std::nullopt;
        marks = marks.WithBend(static_cast<unsigned>(bend));
    }
    // An empty code reaches here with no marks and fails; only "-" stands for no marks.
    if (marks.Empty())
        return std::nullopt;
    return marks;
}

uint8_t HarmonicInterval(uint8_t fret)
{
    switch (fret) {
    case 12:
        return 12;
    case 7:
    case 19:
        return 19;
    case 5:
    case 24:
        return 24;
    case 4:
    case 9:
    case 16:
        return 28;
    case 3:
        return 31;
    default:
        // An unlisted fret sounds an octave above its own note, with the sum wrapping in 8 bits.
        return static_cast<uint8_t>(fret + 12);
    }
}
