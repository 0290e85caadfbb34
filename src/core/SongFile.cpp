#include "SongFile.h"

#include "Errors.h"
#include "IntText.h"

#include <algorithm>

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

bool IsSeparator(char byte)
{
    return byte == SectionMark || byte == FretMark || byte == EntryEnd;
}

enum class TReadState : uint8_t { Start, ReadingPosition, ReadingFret };

}

std::string WriteSong(const TSongStrings& strings)
{
    std::string bytes;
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
        }
    }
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

    const std::string_view input = bytes.substr(0, bytes.find(EndOfFile));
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

    return song;
}
