#include "TuningPhrases.h"

#include "TextLines.h"
#include "Utf8.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint16_t StringCount = 6;
constexpr std::string_view Blanks = " \t";

// Other ways people say that every string is tuned by the same step, in semitones.
const struct
{
    std::string_view Phrase; // as Normalized gives it
    int Semitones;
} StepPhrases[] = {
    { "down half step", -1 },
    { "1/2 step down", -1 },
    { "down 1/2 step", -1 },
    { "half tone down", -1 },
    { "down half tone", -1 },
    { "semitone down", -1 },
    { "down semitone", -1 },
    { "down whole step", -2 },
    { "full step down", -2 },
    { "down full step", -2 },
    { "one step down", -2 },
    { "1 step down", -2 },
    { "down one step", -2 },
    { "whole tone down", -2 },
    { "down whole tone", -2 },
    { "half step up", 1 },
    { "up half step", 1 },
};

const char* const RomanNumerals[]
    = { "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x", "xi", "xii" };

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// The tuning whose notes, string 6 first, are the names; none unless there are six and all of
// them are notes.
std::optional<TTuning> TuningOfNames(const std::vector<std::string_view>& names)
{
    if (names.size() != StringCount)
        return std::nullopt;
    TTuning tuning {};
    for (uint16_t stringNo = 1; stringNo <= StringCount; ++stringNo) {
        const std::optional<uint8_t> note = NoteOnString(names[StringCount - stringNo], stringNo);
        if (!note)
            return std::nullopt;
        tuning[stringNo - 1u] = *note;
    }
    return tuning;
}

// Six note names written together ("DADGAD", "EbAbDbGbBbEb"): the one way to cut the text into
// six names, trying a sharp or flat before a letter of its own.
std::optional<TTuning> TuningOfCompactNames(std::string_view text)
{
    std::vector<std::string_view> names;
    const std::function<bool(std::string_view)> cut = [&](std::string_view rest) {
        if (rest.empty())
            return names.size() == StringCount;
        if (names.size() == StringCount)
            return false;
        const size_t longest = NoteNameLength(rest);
        for (size_t length = longest; length >= 1; --length) {
            if (NoteNameLength(rest.substr(0, length)) != length)
                continue;
            names.push_back(rest.substr(0, length));
            if (cut(rest.substr(length)))
                return true;
            names.pop_back();
        }
        return false;
    };
    if (!cut(text))
        return std::nullopt;
    return TuningOfNames(names);
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(separators, at);
        if (start == std::string_view::npos)
            break;
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        parts.push_back(text.substr(start, end - start));
        at = end;
    }
    return parts;
}

// Lower case, words apart by single spaces, "-" and "_" as spaces, without "by", a leading "tune"
// or "tuned", and "a" before a step: "Tuned down by a half-step" is "down half step".
std::string Normalized(std::string_view text)
{
    std::string lower = Lower(text);
    std::replace_if(
        lower.begin(), lower.end(), [](char c) { return c == '-' || c == '_'; }, ' ');
    const std::vector<std::string_view> all = Split(lower, Blanks);
    std::string words;
    for (size_t n = 0; n < all.size(); ++n) {
        const std::string_view word = all[n];
        const bool beforeStep = n + 1 < all.size()
            && (all[n + 1] == "half" || all[n + 1] == "whole" || all[n + 1] == "full"
                || all[n + 1] == "semitone");
        if ((word == "a" && beforeStep) || word == "by"
            || (words.empty() && (word == "tune" || word == "tuned")))
            continue;
        if (!words.empty())
            words += ' ';
        words += word;
    }
    return words;
}

TTuning Shifted(const TTuning& tuning, int semitones)
{
    TTuning shifted {};
    for (size_t n = 0; n < tuning.size(); ++n)
        shifted[n] = static_cast<uint8_t>(tuning[n] + semitones);
    return shifted;
}

// A whole number from -12 to 12 with an optional sign, or none.
std::optional<int> SmallInteger(std::string_view text)
{
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        at = 1;
    if (at == text.size() || text.size() - at > 2)
        return std::nullopt;
    int value = 0;
    for (; at < text.size(); ++at) {
        if (!IsDigit(text[at]))
            return std::nullopt;
        value = value * 10 + (text[at] - '0');
    }
    if (value > 12)
        return std::nullopt;
    return negative ? -value : value;
}

// Single strings set one by one: "6 = D", "(6) = D, (5) = G", "6th string to D", "tune the 6th
// string down to D". Every other string keeps its note.
bool ReadStringSettings(std::string_view text, TTuning& tuning)
{
    const std::string lower = Lower(text);
    const std::string_view line = lower;
    size_t at = 0;
    auto skip = [&](std::string_view characters) {
        while (at < line.size() && characters.find(line[at]) != std::string_view::npos)
            ++at;
    };
    auto word = [&](std::string_view expected) {
        skip(Blanks);
        const std::string_view rest = line.substr(at);
        // A word ends where its letters end: "to" is not the start of "tone".
        if (!rest.starts_with(expected)
            || (IsLetter(expected.back()) && rest.size() > expected.size()
                && IsLetter(rest[expected.size()])))
            return false;
        at += expected.size();
        return true;
    };
    TTuning set = tuning;
    int settings = 0;
    word("tune");
    word("the");
    for (;;) {
        skip(" \t,;&");
        if (word("and"))
            continue;
        if (at == line.size())
            break;
        word("string");
        skip(Blanks);
        const bool bracket = at < line.size() && line[at] == '(';
        at += bracket ? 1 : 0;
        if (at == line.size() || line[at] < '1' || line[at] > '6')
            return false;
        const auto stringNo = static_cast<uint16_t>(line[at++] - '0');
        if (bracket && !word(")"))
            return false;
        for (std::string_view suffix : { "st", "nd", "rd", "th" })
            if (line.substr(at).starts_with(suffix))
                at += suffix.size();
        word("string");
        if (!word("down"))
            word("up");
        if (!word("=") && !word(":") && !word("to") && !word("->"))
            return false;
        skip(Blanks);
        const size_t end = std::min(line.find_first_of(" \t,;)", at), line.size());
        // The note is read from the original text: case says nothing here, but keep it exact.
        const std::optional<uint8_t> note = NoteOnString(text.substr(at, end - at), stringNo);
        if (!note)
            return false;
        set[stringNo - 1u] = *note;
        ++settings;
        at = end;
    }
    if (settings == 0)
        return false;
    tuning = set;
    return true;
}

// A tuning said in a few words: a common tuning's name, a step down, "drop X", "X standard", and,
// when the line said "tuning" (stated), a note alone ("Eb") or a number of semitones ("-1").
std::optional<TTuning> TuningOfPhrase(std::string_view text, bool stated)
{
    const std::string phrase = Normalized(text);
    for (const TNamedTuning& named : CommonTunings())
        if (phrase == Lower(named.Name))
            return named.Notes;
    for (const auto& step : StepPhrases)
        if (phrase == step.Phrase)
            return Shifted(StandardTuning, step.Semitones);
    const std::string_view words = phrase;
    if (words.starts_with("drop ")) {
        if (const auto low = NoteOnString(words.substr(5), 6)) {
            // Strings 1 to 5 as standard tuning a whole step above the sixth string's note.
            TTuning tuning = Shifted(StandardTuning, *low + 2 - StandardTuning[5]);
            tuning[5] = *low;
            return tuning;
        }
    }
    std::string_view lowest = words;
    if (words.ends_with(" standard"))
        lowest = words.substr(0, words.size() - 9);
    else if (!stated)
        return std::nullopt;
    if (const auto low = NoteOnString(lowest, 6))
        return Shifted(StandardTuning, *low - StandardTuning[5]);
    // Read before normalizing, which takes the "-" for a space.
    if (const auto semitones = SmallInteger(TrimBlanks(text)); semitones && stated)
        return Shifted(StandardTuning, *semitones);
    return std::nullopt;
}

// Six notes from string 6 to string 1, apart or together; unless the line said "tuning", only
// when they are a common tuning.
std::optional<TTuning> TuningOfNoteList(std::string_view text, bool stated)
{
    const std::vector<std::string_view> names = Split(text, " \t,-/");
    std::optional<TTuning> tuning
        = names.size() == 1 ? TuningOfCompactNames(names[0]) : TuningOfNames(names);
    if (tuning && !stated && TuningName(*tuning).empty())
        return std::nullopt;
    return tuning;
}

bool ReadTuningValue(std::string_view text, TTuning& tuning, bool stated, bool* listed)
{
    text = TrimBlanks(text);
    // A name in brackets after the tuning: "D A D G B E (drop D)", "6 = D (drop D)".
    if (const size_t open = text.rfind('(');
        open != 0 && open != std::string_view::npos && text.ends_with(')'))
        text = TrimBlanks(text.substr(0, open));
    if (ReadStringSettings(text, tuning)) {
        *listed = false;
        return true;
    }
    // Notes may stand apart by commas; else a comma ends the tuning ("Drop D (DADGBE), capo 2").
    std::optional<TTuning> found = TuningOfNoteList(text, stated);
    const std::string_view value = TrimBlanks(text.substr(0, text.find_first_of("(,;")));
    *listed = found.has_value();
    if (!found)
        found = TuningOfPhrase(value, stated);
    if (!found) {
        found = TuningOfNoteList(value, stated);
        *listed = found.has_value();
    }
    if (!found)
        return false;
    tuning = *found;
    return true;
}

// The line without a pair of brackets around all of it and without a full stop at its end.
std::string_view Unwrapped(std::string_view line)
{
    line = TrimBlanks(line);
    while (line.ends_with('.'))
        line = TrimBlanks(line.substr(0, line.size() - 1));
    if (line.size() >= 2
        && ((line.front() == '(' && line.back() == ')')
            || (line.front() == '[' && line.back() == ']'))
        && line.find_first_of(")]") == line.size() - 1)
        line = TrimBlanks(line.substr(1, line.size() - 2));
    return line;
}

struct TToken
{
    std::string Text; // lower case
    bool Upper; // the text was all capitals
    bool Number; // digits, maybe with "st", "nd", "rd" or "th"
    int Value;
    bool Negative = false; // a number right after a minus that follows no word or number
};

// Words of letters and numbers of digits; everything else only keeps them apart.
std::vector<TToken> Tokens(std::string_view line)
{
    const std::string lower = Lower(line);
    std::vector<TToken> tokens;
    size_t at = 0;
    while (at < lower.size()) {
        const size_t start = at;
        if (IsDigit(lower[at])) {
            int value = 0;
            while (at < lower.size() && IsDigit(lower[at])) {
                value = std::min(value * 10 + (lower[at] - '0'), 1000);
                ++at;
            }
            for (std::string_view suffix : { "st", "nd", "rd", "th" })
                if (std::string_view(lower).substr(at).starts_with(suffix))
                    at += suffix.size();
            const bool negative = start > 0 && lower[start - 1] == '-'
                && (start == 1 || !std::isalnum(static_cast<unsigned char>(lower[start - 2])));
            tokens.push_back({ lower.substr(start, at - start), false, true, value, negative });
        } else if (IsLetter(lower[at])) {
            while (at < lower.size() && IsLetter(lower[at]))
                ++at;
            const std::string_view original = line.substr(start, at - start);
            const bool upper = std::none_of(original.begin(), original.end(),
                [](char c) { return std::islower(static_cast<unsigned char>(c)); });
            tokens.push_back({ lower.substr(start, at - start), upper, false, 0 });
        } else {
            ++at;
        }
    }
    return tokens;
}

bool IsStaffLine(std::string_view line)
{
    if (line.find("--") != std::string_view::npos)
        return true;
    line = TrimBlanks(line);
    const size_t name = NoteNameLength(line);
    return name > 0 && TrimBlanks(line.substr(name)).starts_with('|');
}

}

bool ReadTuningLine(std::string_view line, TTuning& tuning, bool* listed)
{
    bool listedHere = false;
    if (!listed)
        listed = &listedHere;
    line = Unwrapped(line);
    const std::string lower = Lower(line);
    // "Tuning ...", "Tuning: ...", "Guitar tuning: ...".
    const size_t keyword = lower.find("tuning");
    if (keyword == 0 || (keyword != std::string::npos && lower.substr(keyword + 6, 1) == ":")) {
        std::string_view rest = TrimBlanks(line.substr(keyword + 6));
        if (rest.starts_with(':') || rest.starts_with('='))
            rest.remove_prefix(1);
        return ReadTuningValue(rest, tuning, true, listed);
    }
    if (lower.ends_with(" tuning"))
        return ReadTuningValue(line.substr(0, line.size() - 7), tuning, true, listed);
    return ReadTuningValue(line, tuning, false, listed);
}

std::optional<uint8_t> ReadCapoLine(std::string_view line)
{
    // A short line says what it is about; a long one talks about a capo without setting one.
    constexpr int LongestCapoLine = 40;
    const auto characters = std::count_if(line.begin(), line.end(),
        [](char c) { return c != ' ' && c != '\t' && !IsContinuationByte(c); });
    if (characters > LongestCapoLine)
        return std::nullopt;
    const std::vector<TToken> tokens = Tokens(line);
    const auto capo = std::find_if(
        tokens.begin(), tokens.end(), [](const TToken& token) { return token.Text == "capo"; });
    if (capo == tokens.end())
        return std::nullopt;
    if (capo != tokens.begin()
        && (std::prev(capo)->Text == "no" || std::prev(capo)->Text == "without"))
        return 0;
    auto at = capo + 1;
    while (at != tokens.end()
        && (at->Text == "on" || at->Text == "at" || at->Text == "the" || at->Text == "fret"
            || at->Text == "is"))
        ++at;
    if (at == tokens.end())
        return std::nullopt;
    int fret = -1;
    if (at->Number) {
        // "Capo -3" names no fret a capo can sit on.
        if (at->Negative)
            return std::nullopt;
        fret = at->Value;
    } else if (at->Text == "none" || at->Text == "no") {
        fret = 0;
    } else if (at->Upper && std::all_of(at + 1, tokens.end(), [](const TToken& token) {
                   return token.Text == "fret";
               })) {
        // In capitals and last, so "capo, I think" is no first fret.
        const auto roman = std::find(std::begin(RomanNumerals), std::end(RomanNumerals), at->Text);
        if (roman == std::end(RomanNumerals))
            return std::nullopt;
        fret = static_cast<int>(roman - std::begin(RomanNumerals)) + 1;
    } else {
        return std::nullopt;
    }
    // "Capo 2 or 3" names no one fret.
    if (std::any_of(at + 1, tokens.end(), [](const TToken& token) { return token.Number; }))
        return std::nullopt;
    if (fret > MaxCapo)
        return std::nullopt;
    return static_cast<uint8_t>(fret);
}

TTabHeader ReadTabHeader(std::string_view text)
{
    TTabHeader header;
    TTuning tuning = StandardTuning;
    bool inHeader = true;
    ForEachLine(text, [&](std::string_view line) {
        if (inHeader && IsStaffLine(line))
            inHeader = false;
        if (!inHeader)
            return;
        bool listed = false;
        if (ReadTuningLine(line, tuning, &listed)) {
            header.Tuning = tuning;
            header.NotesListed = listed;
        }
        if (!header.Capo)
            header.Capo = ReadCapoLine(line);
    });
    return header;
}
