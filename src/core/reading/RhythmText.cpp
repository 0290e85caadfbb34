/*
 * Reads rhythm hints from text: a tempo and a time signature from single lines, and, through
 * Tokens, the words of the rows around a staff as note letters (LetterRow) or beat marks
 * (BeatRow). Tempo lines are tried by number first, through three patterns in turn, then by
 * Italian term; every number passes through Plausible, so only 20 to 400 is taken. The row readers
 * work in code point columns, look only at tokens whose first column lies in [begin, end), and
 * return none when a row does not look like the kind asked for. Note lengths are in pixels, with a
 * quarter note at 32.
 */
#include "RhythmText.h"

#include "TextLines.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>

namespace RhythmText {

std::string Lower(std::string_view text)
{
    // Lowering byte by byte keeps the length, so positions found in the result hold for the line
    // as well.
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The number written at text[at...], or none.
std::optional<int> NumberAt(std::string_view text, size_t at)
{
    int value = 0;
    size_t digits = 0;
    // At most four digits are read, so "12345" gives 1234 and the value cannot overflow; the
    // caller's range check decides the rest.
    while (at < text.size() && IsDigit(text[at]) && digits < 4) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

size_t SkipBlanks(std::string_view text, size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at;
}

bool IsWordCharacter(char c)
{
    // Letters and digits join a word; blanks, '_' and punctuation end it.
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Whether word stands in text at at as a word of its own.
bool WordAt(std::string_view text, size_t at, size_t length)
{
    // Both ends of the text count as word boundaries. Example: "adagio" stands as a word in
    // "Adagio," but not in "adagios".
    return (at == 0 || !IsWordCharacter(text[at - 1]))
        && (at + length >= text.size() || !IsWordCharacter(text[at + length]));
}

std::optional<int> Plausible(std::optional<int> tempo)
{
    // A number outside 20 to 400 is not taken as a tempo, so a stray number near "tempo" or "=" is
    // passed over and the search goes on.
    if (tempo && *tempo >= 20 && *tempo <= 400)
        return tempo;
    return std::nullopt;
}

// A tempo stated by number in a line, or none.
std::optional<int> NumberedTempo(std::string_view line)
{
    const std::string lower = Lower(line);
    // "Tempo: 120", "tempo = 96".
    for (size_t at = lower.find("tempo"); at != std::string::npos;
         at = lower.find("tempo", at + 1)) {
        // Blanks and any run of ':' or '=' may follow the word: "tempo := 120" reads 120.
        size_t after = SkipBlanks(lower, at + 5);
        while (after < lower.size() && (lower[after] == ':' || lower[after] == '='))
            after = SkipBlanks(lower, after + 1);
        if (const auto tempo = Plausible(NumberAt(lower, after)))
            return tempo;
    }
    // "120 bpm", "bpm: 120".
    for (size_t at = lower.find("bpm"); at != std::string::npos; at = lower.find("bpm", at + 1)) {
        // The number may stand before "bpm" with only spaces between, or after it as after
        // "tempo". Example: in "120 bpm" the scan goes back over the space, then the digits, and
        // reads 120.
        size_t before = at;
        while (before > 0 && lower[before - 1] == ' ')
            --before;
        size_t digits = before;
        while (digits > 0 && IsDigit(lower[digits - 1]))
            --digits;
        if (digits < before)
            if (const auto tempo = Plausible(NumberAt(lower, digits)))
                return tempo;
        size_t after = SkipBlanks(lower, at + 3);
        while (after < lower.size() && (lower[after] == ':' || lower[after] == '='))
            after = SkipBlanks(lower, after + 1);
        if (const auto tempo = Plausible(NumberAt(lower, after)))
            return tempo;
    }
    // "q = 90", "♩ = 90", "(♩.=60)", "h = 50", "e = 144": a note value, '=', a number.
    for (size_t at = lower.find('='); at != std::string::npos; at = lower.find('=', at + 1)) {
        // Only an '=' followed by a number is looked at; the note value written before it decides
        // the scale, and a dot right before the '=' makes it dotted.
        const std::optional<int> number = NumberAt(lower, SkipBlanks(lower, at + 1));
        if (!number)
            continue;
        size_t before = at;
        while (before > 0 && lower[before - 1] == ' ')
            --before;
        bool dotted = false;
        if (before > 0 && lower[before - 1] == '.') {
            dotted = true;
            --before;
        }
        const std::string_view head = std::string_view(lower).substr(0, before);
        double quarters = 0; // the note value in quarter notes
        if (head.ends_with("\xE2\x99\xA9")) // ♩
            quarters = 1;
        else if (head.ends_with("\xE2\x99\xAA")) // ♪
            quarters = 0.5;
        else if (!head.empty() && (head.size() == 1 || !IsWordCharacter(head[head.size() - 2]))) {
            switch (head.back()) {
            case 'q':
                quarters = 1;
                break;
            case 'h':
                quarters = 2;
                break;
            case 'e':
                quarters = 0.5;
                break;
            default:
                break;
            }
        }
        if (quarters == 0)
            continue;
        // A dot multiplies the value by 1.5, and the tempo is counted in quarters: "q. = 60" gives
        // 90, "e = 144" gives 72, "h = 50" gives 100.
        if (dotted)
            quarters *= 1.5;
        if (const auto tempo = Plausible(static_cast<int>(std::lround(*number * quarters))))
            return tempo;
    }
    return std::nullopt;
}

struct TTempoTerm
{
    const char* Word;
    int Tempo;
};

// Longer words first: "allegretto" before "allegro" is no matter as both are whole words.
constexpr std::array<TTempoTerm, 11> TempoTerms { { { "largo", 50 }, { "larghetto", 63 },
    { "adagio", 70 }, { "andante", 90 }, { "andantino", 96 }, { "moderato", 110 },
    { "allegretto", 116 }, { "allegro", 132 }, { "vivace", 160 }, { "presto", 180 },
    { "lento", 52 } } };

std::optional<int> TermTempo(std::string_view line)
{
    const std::string lower = Lower(line);
    std::optional<int> found;
    size_t foundAt = std::string::npos;
    // Every whole-word match of every term is checked, and the one standing earliest in the line
    // wins, whatever the array's order: "Andante, later Allegro" gives 90.
    for (const TTempoTerm& term : TempoTerms) {
        const size_t length = std::char_traits<char>::length(term.Word);
        for (size_t at = lower.find(term.Word); at != std::string::npos;
             at = lower.find(term.Word, at + 1))
            if (WordAt(lower, at, length) && at < foundAt) {
                found = term.Tempo;
                foundAt = at;
            }
    }
    return found;
}

}

using namespace RhythmText;

std::optional<int> ReadTempoLine(std::string_view line)
{
    // A number wins over a term: "Allegro 120 bpm" gives 120, not 132.
    if (const auto tempo = NumberedTempo(line))
        return tempo;
    return TermTempo(line);
}

std::optional<TTimeSignature> ReadTimeSignatureLine(std::string_view line)
{
    const std::string lower = Lower(line);
    // These words are found anywhere in the line, even inside longer words.
    const bool saysTime = lower.find("time") != std::string::npos
        || lower.find("meter") != std::string::npos || lower.find("metre") != std::string::npos;
    for (size_t slash = lower.find('/'); slash != std::string::npos;
         slash = lower.find('/', slash + 1)) {
        size_t first = slash;
        while (first > 0 && IsDigit(lower[first - 1]))
            --first;
        size_t last = slash + 1;
        while (last < lower.size() && IsDigit(lower[last]))
            ++last;
        // One or two digits are needed on each side of the slash.
        if (first == slash || last == slash + 1 || slash - first > 2 || last - slash > 3)
            continue;
        // A fraction stuck to a letter or digit, as in "x3/4", is not a time signature.
        if ((first > 0 && IsWordCharacter(lower[first - 1]))
            || (last < lower.size() && IsWordCharacter(lower[last])))
            continue;
        const int beats = std::stoi(lower.substr(first, slash - first));
        const int value = std::stoi(lower.substr(slash + 1, last - slash - 1));
        // Beats must run 1 to 16 over a note value of 2, 4, 8 or 16; "3/5" or "17/8" is passed
        // over, and the search goes on to the next slash.
        if (beats < 1 || beats > 16 || (value != 2 && value != 4 && value != 8 && value != 16))
            continue;
        // Alone on its line (brackets aside), or on a line that speaks of time.
        std::string rest = lower.substr(0, first) + lower.substr(last);
        const bool alone = rest.find_first_not_of(" \t()[]") == std::string::npos;
        // Example: "[6/8]" stands alone and "3/4 time" speaks of time, while "1/2 step down" is
        // neither and gives none.
        if (alone || saysTime)
            return TTimeSignature { beats, value };
    }
    return std::nullopt;
}

namespace RhythmText {

// The words of a line, by the column (code point) of their first character.
std::vector<TToken> Tokens(std::string_view line)
{
    std::vector<TToken> tokens;
    int64_t column = 0;
    bool inWord = false;
    for (size_t i = 0; i < line.size();) {
        // Columns count code points while Text keeps the bytes; a character NextCharacter cannot
        // decode advances by at least one byte and stays part of a word.
        const auto [length, code] = NextCharacter(line.substr(i));
        const size_t size = std::max<size_t>(length, 1);
        // Only spaces and tabs split words, so '|' or '-' stay inside them.
        const bool blank = code && (*code == ' ' || *code == '\t');
        if (blank) {
            inWord = false;
        } else {
            if (!inWord)
                tokens.push_back({ column, {} });
            inWord = true;
            tokens.back().Text.append(line.substr(i, size));
        }
        i += size;
        ++column;
    }
    return tokens;
}

// The length in pixels a note letter token gives ("q", "e.", "h..", "e3", "3e"), or 0.
int64_t LetterLength(std::string_view token, bool& triplet)
{
    triplet = false;
    // A leading '3' marks a triplet only when something follows it, so "3" alone gives 0 here and
    // is left to IsTripletMark.
    if (token.size() >= 2 && token.front() == '3') {
        triplet = true;
        token.remove_prefix(1);
    }
    if (token.empty())
        return 0;
    int64_t length = 0;
    // Lengths are in pixels, a whole note at 128 down to 't' at 4; case is ignored.
    switch (std::tolower(static_cast<unsigned char>(token.front()))) {
    case 'w':
        length = 128;
        break;
    case 'h':
        length = 64;
        break;
    case 'q':
        length = 32;
        break;
    case 'e':
        length = 16;
        break;
    case 's':
        length = 8;
        break;
    case 't':
        length = 4;
        break;
    default:
        return 0;
    }
    token.remove_prefix(1);
    // Each dot adds half of what the one before it added: "q." is 32 + 16 = 48, "h.." is 64 + 32 +
    // 16 = 112.
    int64_t add = length / 2;
    while (!token.empty() && token.front() == '.') {
        length += add;
        add /= 2;
        token.remove_prefix(1);
    }
    if (token == "3") {
        triplet = true;
        token.remove_prefix(1);
    }
    // Anything left over, as in "quarter" or "e3x", means the token is not a note letter.
    return token.empty() ? length : 0;
}

bool IsTripletMark(std::string_view token)
{
    // The token needs exactly one '3', with only dashes and underscores around it: "3", "-3-" and
    // "__3__" pass, "33" and "3/4" do not.
    return token.find('3') != std::string_view::npos
        && token.find_first_not_of("-_3") == std::string_view::npos
        && std::count(token.begin(), token.end(), '3') == 1;
}

// The note letters of a row within [begin, end), if it is a row of them.
std::optional<std::vector<TLetter>> LetterRow(std::string_view row, int64_t begin, int64_t end)
{
    std::vector<TLetter> letters;
    std::vector<int64_t> triplets;
    int64_t others = 0;
    for (const TToken& token : Tokens(row)) {
        if (token.Column < begin || token.Column >= end)
            continue;
        bool triplet = false;
        const int64_t length = LetterLength(token.Text, triplet);
        if (length > 0) {
            // Width is the token's byte count, which matches its columns because note letters are
            // ASCII.
            const auto width = static_cast<int64_t>(token.Text.size());
            letters.push_back(
                { token.Column, width, static_cast<double>(length) * (triplet ? 2.0 / 3 : 1) });
        } else if (IsTripletMark(token.Text)) {
            // The mark's column is that of its '3', so "--3--" at column 10 marks column 12.
            triplets.push_back(token.Column + static_cast<int64_t>(token.Text.find('3')));
        } else if (token.Text.find_first_not_of("|") != std::string::npos
            && !(letters.empty() && IsDigit(token.Text[0]))) {
            ++others;
        }
    }
    // The row needs at least two letters and at most one other word for every four letters: 8
    // letters allow 2 others, 3 letters allow none.
    if (letters.size() < 2 || others * 4 > static_cast<int64_t>(letters.size()))
        return std::nullopt;
    // A lone 3 makes the three letters nearest it triplets.
    for (const int64_t mark : triplets) {
        std::vector<size_t> order(letters.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Letters are ranked by distance from the mark's column, and each mark scales its three
        // nearest by 2/3 on top of any scaling they already have.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return std::abs(letters[a].Column - mark) < std::abs(letters[b].Column - mark);
        });
        for (size_t k = 0; k < std::min<size_t>(3, order.size()); ++k)
            letters[order[k]].Length *= 2.0 / 3;
    }
    return letters;
}

// The beat marks of a row within [begin, end), if it is a beat row: single characters of
// "|.,+&*x", counts and "e" "a"; counts and rows of dots alone regularly spaced.
std::optional<std::vector<int64_t>> BeatRow(std::string_view row, int64_t begin, int64_t end)
{
    std::vector<int64_t> marks;
    bool pulseMark = false;
    bool dotsOnly = true;
    int64_t counting = 0;
    int64_t digits = 0;
    char lastDigit = 0;
    for (const TToken& token : Tokens(row)) {
        if (token.Column < begin || token.Column >= end)
            continue;
        if (token.Text.size() != 1) {
            // "1+" or "2&" counts are two marks.
            if (token.Text.size() == 2 && IsDigit(token.Text[0])
                && (token.Text[1] == '+' || token.Text[1] == '&')) {
                marks.push_back(token.Column);
                marks.push_back(token.Column + 1);
                pulseMark = true;
                continue;
            }
            // Any other word longer than one character means the row is not a beat row.
            return std::nullopt;
        }
        const char c = token.Text[0];
        // dotsOnly stays true only while every single-character mark is a dot.
        dotsOnly = dotsOnly && c == '.';
        if (std::strchr("|.,+&*x", c) != nullptr) {
            pulseMark = true;
        } else if (IsDigit(c)) {
            // Counts go up by one and back to 1; fingerings do not.
            if (lastDigit != 0)
                counting += (c == lastDigit + 1 || (c == '1' && lastDigit >= '2')) ? 1 : -9;
            // Each digit after the first has just scored +1 when it counts on or returns to 1, and
            // -9 otherwise: "1 2 3 1" scores 3, while "1 3 2" scores -18.
            lastDigit = c;
            ++digits;
        } else if (c != 'e' && c != 'a') {
            return std::nullopt;
        }
        marks.push_back(token.Column);
    }
    // The row needs four marks. With two or more digits, the score must reach 80% of the steps
    // between them in integer division, so four digits need 2 of their 3 steps. Without a pulse
    // mark, at least two digits are needed.
    if (marks.size() < 4 || (digits > 1 && counting < (digits - 1) * 8 / 10)
        || (!pulseMark && digits < 2))
        return std::nullopt;
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < marks.size(); ++i)
        gaps.push_back(marks[i] - marks[i - 1]);
    std::vector<int64_t> sorted = gaps;
    std::nth_element(
        sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    // The median gap is the marks' typical spacing, and a gap within one column of it counts as
    // regular.
    const int64_t median = sorted[sorted.size() / 2];
    const auto regular = std::count_if(
        gaps.begin(), gaps.end(), [median](int64_t gap) { return std::abs(gap - median) <= 1; });
    // Counts must be regular, as fingerings seldom are, and dots, as staccato dots seldom are;
    // other marks may follow the notes' spacing.
    if (median < 1
        || ((digits > 0 || dotsOnly) && regular * 10 < static_cast<long>(gaps.size()) * 6))
        return std::nullopt;
    return marks;
}

}
