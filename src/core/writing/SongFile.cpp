#include "SongFile.h"

#include "Errors.h"
#include "IntText.h"
#include "TextLines.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr char SectionMark = '|';
constexpr char FretMark = '-';
constexpr char EntryEnd = ':';
// The text reader takes this byte for the end of a file.
constexpr char EndOfFile = 26;

constexpr uint16_t StringCount = 6;

// What a text editor may leave before the first "|".
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view Blanks = " \t\r\n";

// The extension's first line is this and its version.
constexpr std::string_view ExtensionMark = "Strumlet song ";
constexpr int ExtensionVersion = 4;
// A file is written in the lowest version that holds it, so files without time stay as they
// were: 1 without marks, 2 with marks, 3 with bar lines, 4 with tempos or time signatures.
constexpr int PlainExtensionVersion = 1;
constexpr int MarksVersion = 2;
constexpr int BarsVersion = 3;
constexpr int TimeVersion = 4;
constexpr std::string_view TuningAttribute = "tuning";
constexpr std::string_view CapoAttribute = "capo";
constexpr std::string_view MarksAttribute = "marks";
constexpr std::string_view BarsAttribute = "bars";
constexpr std::string_view TempoAttribute = "tempo";
constexpr std::string_view TimeAttribute = "time";
// Parts a position from its value in "tempo" and "time": not ":", which no extension holds.
constexpr char PairMark = '=';

// Marks of an entry read from the extension, placed once the sections are read.
struct TReadMarks
{
    uint16_t StringNo;
    int32_t Position;
    TNoteMarks Marks;
    std::string Line;
};

bool IsSeparator(char byte)
{
    return byte == SectionMark || byte == FretMark || byte == EntryEnd;
}

// Where the extension starts: after the sixth "|" and whole entries, and blanks; npos when the
// input has none. From there an earlier version dropped the text as an unfinished entry, or refused
// the file when a ":" followed, so no file it opened reads differently unless it held the mark.
size_t ExtensionStart(std::string_view input)
{
    size_t at = 0;
    for (uint16_t mark = 0; mark < StringCount; ++mark) {
        at = input.find(SectionMark, at);
        if (at == std::string_view::npos)
            return at;
        ++at;
    }
    for (;;) {
        const size_t text = input.find_first_not_of(Blanks, at);
        if (text == std::string_view::npos || input.substr(text).starts_with(ExtensionMark))
            return text;
        at = input.find(EntryEnd, text);
        if (at == std::string_view::npos)
            return at;
        ++at;
    }
}

// Refuses text after the last entry or bar that is more than an entry cut short: without the
// extension's first line before it, it would be dropped unread (a tuning or capo lost unseen).
void CheckTail(std::string_view input)
{
    const size_t last = input.find_last_of("|:");
    ForEachLine(
        input.substr(last == std::string_view::npos ? 0 : last + 1), [](std::string_view line) {
            if (line.find_first_not_of("0123456789- \t") != std::string_view::npos)
                throw Exception("The song file is damaged: '" + QuotedText(line)
                    + "' follows the strings without a \"Strumlet song\" line before it");
        });
}

[[noreturn]] void ThrowDamaged(std::string_view line, const char* what)
{
    throw Exception("The song file's extension is damaged: '" + QuotedText(line) + "' " + what);
}

// Whether text is a number as Save writes it: decimal digits, no leading zero but in "0".
bool WrittenNumber(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos
        && (text[0] != '0' || text.size() == 1);
}

// The value of a number Save writes as text, of at most maxDigits digits and at most largest.
std::optional<int64_t> WrittenValue(std::string_view text, size_t maxDigits, int64_t largest)
{
    if (text.size() > maxDigits || !WrittenNumber(text))
        return std::nullopt;
    int64_t value = 0;
    for (char digit : text)
        value = value * 10 + (digit - '0');
    if (value > largest)
        return std::nullopt;
    return value;
}

// The number Save writes as text, when it is at most largest.
std::optional<int> Number(std::string_view text, int largest)
{
    const std::optional<int64_t> value = WrittenValue(text, 3, largest);
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// The position Save writes as text, when the board can place it.
std::optional<int32_t> Position(std::string_view text)
{
    const std::optional<int64_t> value = WrittenValue(text, 10, MaxPosition);
    return value ? std::optional<int32_t>(static_cast<int32_t>(*value)) : std::nullopt;
}

// The positions of a "bars" line after its word, each after one space: ascending, at least one;
// none when damaged. A long song has thousands of them, so the line is read in one pass without
// words.
std::optional<std::vector<int32_t>> BarPositions(std::string_view rest)
{
    std::vector<int32_t> bars;
    for (size_t at = 0; at < rest.size();) {
        const size_t end = std::min(rest.find(' ', at + 1), rest.size());
        const std::optional<int32_t> position = Position(rest.substr(at + 1, end - at - 1));
        if (!position || (!bars.empty() && *position <= bars.back()))
            return std::nullopt;
        bars.push_back(*position);
        at = end;
    }
    if (bars.empty())
        return std::nullopt;
    return bars;
}

// The "P=V" pairs of a "tempo" or "time" line after its word, each read by value; none when a
// pair is damaged or the line has none.
template <typename TEntry, typename TValue>
std::optional<std::vector<TEntry>> TimePairs(
    const std::vector<std::string_view>& words, TValue value)
{
    std::vector<TEntry> pairs;
    for (size_t n = 1; n < words.size(); ++n) {
        const size_t equals = words[n].find(PairMark);
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::optional<int32_t> position = Position(words[n].substr(0, equals));
        const auto read = value(words[n].substr(equals + 1));
        if (!position || !read)
            return std::nullopt;
        pairs.push_back({ *position, *read });
    }
    if (pairs.empty())
        return std::nullopt;
    return pairs;
}

std::optional<int> Tempo(std::string_view text)
{
    const std::optional<int> tempo = Number(text, MaxTempo);
    if (!tempo || *tempo < MinTempo)
        return std::nullopt;
    return tempo;
}

std::optional<TTimeSignature> Signature(std::string_view text)
{
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> beats = Number(text.substr(0, slash), MaxBeats);
    const std::optional<int> value = Number(text.substr(slash + 1), MaxBeatValue);
    if (!beats || !value || !ValidSignature({ *beats, *value }))
        return std::nullopt;
    return TTimeSignature { *beats, *value };
}

// Whether the line stands as Save writes lines: words one space apart, no blank at either end.
bool OneSpaceApart(std::string_view line)
{
    return line.find('\t') == std::string_view::npos && !line.starts_with(' ')
        && !line.ends_with(' ') && line.find("  ") == std::string_view::npos;
}

// The words of a line that stands as Save writes it.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    for (size_t at = 0; at <= line.size();) {
        const size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

void ReadExtension(std::string_view text, TSong& song, std::vector<TReadMarks>& marks)
{
    int version = 0;
    bool versionRead = false;
    bool tuningRead = false;
    bool capoRead = false;
    bool barsRead = false;
    bool temposRead = false;
    bool signaturesRead = false;
    ForEachLine(text, [&](std::string_view line) {
        // Empty lines, and lines of blanks alone, count for nothing.
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            return;
        if (!versionRead) {
            // ExtensionStart found the mark: the version follows it.
            const std::string_view number = line.substr(ExtensionMark.size());
            if (!WrittenNumber(number) || number == "0")
                ThrowDamaged(line, "does not give its version");
            const std::optional<int> read = Number(number, ExtensionVersion);
            if (!read)
                throw Exception(Format("The song file needs a newer version of Strumlet: its "
                                       "extension is version %s, this version reads version %d",
                    QuotedText(number).c_str(), ExtensionVersion));
            version = *read;
            versionRead = true;
            return;
        }
        if (!OneSpaceApart(line))
            ThrowDamaged(line, "is not written with one space between words");
        if (version >= BarsVersion && line.starts_with(BarsAttribute)
            && (line.size() == BarsAttribute.size() || line[BarsAttribute.size()] == ' ')) {
            if (barsRead)
                ThrowDamaged(line, "gives the bar lines a second time");
            std::optional<std::vector<int32_t>> bars
                = BarPositions(line.substr(BarsAttribute.size()));
            if (!bars)
                ThrowDamaged(line,
                    Format("is not bar positions from 0 to %d in ascending order", MaxPosition)
                        .c_str());
            song.Bars = std::move(*bars);
            barsRead = true;
            return;
        }
        const std::vector<std::string_view> words = Words(line);
        if (words[0] == TuningAttribute) {
            if (tuningRead)
                ThrowDamaged(line, "gives the tuning a second time");
            if (words.size() != 7)
                ThrowDamaged(line, "is not six notes from 0 to 127");
            for (size_t n = 0; n < song.Tuning.size(); ++n) {
                const std::optional<int> note = Number(words[n + 1], 127);
                if (!note)
                    ThrowDamaged(line, "is not six notes from 0 to 127");
                song.Tuning[n] = static_cast<uint8_t>(*note);
            }
            tuningRead = true;
        } else if (words[0] == CapoAttribute) {
            if (capoRead)
                ThrowDamaged(line, "gives the capo a second time");
            const std::optional<int> capo
                = words.size() == 2 ? Number(words[1], MaxCapo) : std::nullopt;
            if (!capo)
                ThrowDamaged(line, "is not a capo fret from 0 to 12");
            song.Capo = static_cast<uint8_t>(*capo);
            capoRead = true;
        } else if (words[0] == TempoAttribute && version >= TimeVersion) {
            if (temposRead)
                ThrowDamaged(line, "gives the tempos a second time");
            TSongTime read;
            if (auto tempos = TimePairs<TTempoAt>(words, Tempo))
                read.Tempos = std::move(*tempos);
            if (read.Tempos.empty() || !read.Valid())
                ThrowDamaged(line,
                    Format("is not tempos from %d to %d, the first at 0, each a change, in "
                           "ascending order",
                        MinTempo, MaxTempo)
                        .c_str());
            song.Time.Tempos = std::move(read.Tempos);
            temposRead = true;
        } else if (words[0] == TimeAttribute && version >= TimeVersion) {
            if (signaturesRead)
                ThrowDamaged(line, "gives the time signatures a second time");
            TSongTime read;
            if (auto signatures = TimePairs<TSignatureAt>(words, Signature))
                read.Signatures = std::move(*signatures);
            if (read.Signatures.empty() || !read.Valid())
                ThrowDamaged(line,
                    "is not time signatures, the first at 0, each a change, in ascending order");
            song.Time.Signatures = std::move(read.Signatures);
            signaturesRead = true;
        } else if (words[0] == MarksAttribute && version >= MarksVersion) {
            std::optional<TNoteMarks> read;
            std::optional<int32_t> position;
            if (words.size() == 4 && Number(words[1], StringCount) && words[1] != "0"
                && (position = Position(words[2])))
                read = ParseMarksCode(words[3]);
            if (!read || read->Empty())
                ThrowDamaged(line, "is not a string, a position and marks");
            marks.push_back({ static_cast<uint16_t>(*Number(words[1], StringCount)), *position,
                *read, std::string(line) });
        } else {
            ThrowDamaged(line, "is a line this version cannot read");
        }
    });
}

// Gives each entry its marks read from the extension.
void PlaceMarks(const std::vector<TReadMarks>& marks, TSong& song)
{
    for (const TReadMarks& read : marks) {
        TFretList& list = StringList(song.Strings, read.StringNo);
        const int index = list.Find(read.Position);
        if (index < 0)
            ThrowDamaged(read.Line, "gives the marks of no fret");
        TFret fret = list.At(index).Fret;
        if (!fret.Marks.Empty())
            ThrowDamaged(read.Line, "gives a fret's marks a second time");
        fret.Marks = read.Marks;
        list.SetFretAt(index, fret);
    }
}

enum class TReadState : uint8_t { Start, ReadingPosition, ReadingFret };

// Refuses the song once its file passes maxSize: Open would not read it back.
void CheckSize(const std::string& bytes, uint64_t maxSize)
{
    if (bytes.size() <= maxSize)
        return;
    constexpr uint64_t Megabyte = 1 << 20;
    const std::string limit = maxSize > 0 && maxSize % Megabyte == 0
        ? std::to_string(maxSize / Megabyte) + " MB"
        : std::to_string(maxSize) + " bytes";
    throw Exception("The song is too large to be saved: its song file would pass " + limit
        + ", the most Open reads");
}

void AppendSections(std::string& bytes, const TSongStrings& strings, uint64_t maxSize)
{
    for (uint16_t stringNo = 1; stringNo <= StringCount; ++stringNo) {
        bytes += SectionMark;
        const TFretList& list = strings[stringNo - 1u];
        for (int n = 0; n < list.Count(); ++n) {
            const TFretList::TEntry& entry = list.At(n);
            // The reader takes every "-" for the end of the position, so a sign cannot be read.
            if (entry.Position < 0)
                throw Exception(
                    Format("A fret at position %d on string %u lies before the start of "
                           "the board and cannot be saved",
                        entry.Position, static_cast<unsigned>(stringNo)));
            bytes += IntToStr(entry.Position);
            bytes += FretMark;
            bytes += IntToStr(entry.Fret.Fret);
            bytes += EntryEnd;
            CheckSize(bytes, maxSize);
        }
    }
    CheckSize(bytes, maxSize);
}

}

std::string WriteSong(const TSongStrings& strings)
{
    std::string bytes;
    AppendSections(bytes, strings, MaxSongFileSize);
    return bytes;
}

std::string WriteSong(const TSong& song)
{
    return WriteSong(song.Strings, song.Tuning, song.Capo, song.Bars, song.Time);
}

std::string WriteSong(const TSongStrings& strings, const TTuning& tuning, uint8_t capo,
    const std::vector<int32_t>& bars, const TSongTime& time, uint64_t maxSize)
{
    if (!time.Valid())
        throw Exception("The song's tempos or time signatures are out of place and the song "
                        "cannot be saved");
    for (size_t n = 0; n < bars.size(); ++n)
        if (bars[n] < 0 || bars[n] > MaxPosition || (n > 0 && bars[n] <= bars[n - 1]))
            throw Exception(Format("A bar line at position %d is out of place on the board and "
                                   "the song cannot be saved",
                bars[n]));
    for (size_t n = 0; n < tuning.size(); ++n)
        if (tuning[n] > 127)
            throw Exception(Format("String %zu is tuned to note %u, above the highest MIDI note, "
                                   "and the song cannot be saved",
                n + 1, static_cast<unsigned>(tuning[n])));
    if (capo > MaxCapo)
        throw Exception(Format("A capo at fret %u cannot be saved: the highest is fret %u",
            static_cast<unsigned>(capo), static_cast<unsigned>(MaxCapo)));
    std::string bytes;
    AppendSections(bytes, strings, maxSize);
    const bool marked = HasMarks(strings);
    if (tuning == StandardTuning && capo == 0 && !marked && bars.empty() && !time.HasTime())
        return bytes;
    bytes += '\n';
    bytes += ExtensionMark;
    const int version = time.HasTime() ? TimeVersion
        : !bars.empty()                ? BarsVersion
        : marked                       ? MarksVersion
                                       : PlainExtensionVersion;
    bytes += IntToStr(version) + "\n";
    if (tuning != StandardTuning) {
        bytes += TuningAttribute;
        for (uint8_t note : tuning)
            bytes += " " + IntToStr(note);
        bytes += '\n';
    }
    if (capo != 0)
        bytes += std::string(CapoAttribute) + " " + IntToStr(capo) + "\n";
    if (!time.Tempos.empty()) {
        bytes += TempoAttribute;
        for (const TTempoAt& tempo : time.Tempos)
            bytes += " " + IntToStr(static_cast<int32_t>(tempo.Time)) + PairMark
                + IntToStr(tempo.Tempo);
        bytes += '\n';
    }
    if (!time.Signatures.empty()) {
        bytes += TimeAttribute;
        for (const TSignatureAt& signature : time.Signatures)
            bytes += " " + IntToStr(static_cast<int32_t>(signature.Time)) + PairMark
                + IntToStr(signature.Signature.Beats) + "/" + IntToStr(signature.Signature.Value);
        bytes += '\n';
    }
    CheckSize(bytes, maxSize);
    for (const TFretEntry& entry : FretEntries(strings))
        if (!entry.Marks.Empty()) {
            bytes += std::string(MarksAttribute) + " " + IntToStr(entry.StringNo) + " "
                + IntToStr(entry.Position) + " " + MarksCode(entry.Marks) + "\n";
            CheckSize(bytes, maxSize);
        }
    if (!bars.empty()) {
        bytes += BarsAttribute;
        bytes.reserve(
            static_cast<size_t>(std::min<uint64_t>(bytes.size() + bars.size() * 8, maxSize + 1)));
        for (const int32_t bar : bars) {
            bytes += ' ';
            bytes += IntToStr(bar);
            CheckSize(bytes, maxSize);
        }
        bytes += '\n';
    }
    CheckSize(bytes, maxSize);
    return bytes;
}

TSong ReadSong(std::string_view bytes)
{
    // Every file Save writes starts with "|": anything else is some other kind of file, which
    // would otherwise read as an empty song.
    if (bytes.empty())
        throw Exception("The file is empty and holds no song");
    const size_t start = bytes.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
    const size_t first = bytes.find_first_not_of(Blanks, start);
    if (first == std::string_view::npos || bytes[first] != SectionMark)
        throw Exception("A song file starts with \"|\": this file is not a song file");

    TSong song;
    uint16_t stringNo = 0;
    TReadState state = TReadState::Start;
    std::string positionText;
    std::string fretText;

    std::string_view input = bytes.substr(0, bytes.find(EndOfFile));
    std::vector<TReadMarks> marks;
    if (const size_t extension = ExtensionStart(input); extension != std::string_view::npos) {
        ReadExtension(input.substr(extension), song, marks);
        input = input.substr(0, extension);
    } else {
        CheckTail(input);
    }
    size_t at = 0;
    while (at < input.size()) {
        const char byte = input[at];
        switch (byte) {
        case SectionMark:
            if (stringNo == StringCount)
                throw Exception("The file holds more than six strings");
            ++stringNo;
            positionText.clear();
            fretText.clear();
            state = TReadState::ReadingPosition;
            break;
        case FretMark:
            state = TReadState::ReadingFret;
            break;
        case EntryEnd: {
            // The fret text is converted first, so when both are bad the message names the fret.
            const int32_t fret = StrToInt(fretText);
            const int32_t position = StrToInt(positionText);
            // The format has no sign for a position, and the board places none past MaxPosition.
            if (position < 0 || position > MaxPosition)
                throw Exception(Format("Position out of range (%d) on string %u", position,
                    static_cast<unsigned>(stringNo)));
            StringList(song.Strings, stringNo).Add(position, TFret { static_cast<uint16_t>(fret) });
            song.TotalLength = std::max(song.TotalLength, position);
            positionText.clear();
            fretText.clear();
            state = TReadState::ReadingPosition;
            break;
        }
        default: {
            // Every other byte up to the next separator goes the same way, so take them as a run.
            size_t end = at + 1;
            while (end < input.size() && !IsSeparator(input[end]))
                ++end;
            const std::string_view run = input.substr(at, end - at);
            if (state == TReadState::ReadingPosition)
                positionText += run;
            else if (state == TReadState::ReadingFret)
                fretText += run;
            at = end;
            continue;
        }
        }
        ++at;
    }
    PlaceMarks(marks, song);
    // The song goes on to its closing bar line, which may stand after its last note.
    if (!song.Bars.empty())
        song.TotalLength = std::max(song.TotalLength, song.Bars.back());
    return song;
}
