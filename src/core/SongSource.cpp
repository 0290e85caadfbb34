#include "SongSource.h"

#include "FileIO.h"
#include "MidiOut.h"
#include "SmartTabReader.h"
#include "SongFile.h"
#include "TabNote.h"
#include "TabReader.h"

#include <algorithm>
#include <cctype>
#include <climits>

void AddFretAtColumn(TGuitar& into, int64_t column, uint16_t stringNo, uint16_t fret)
{
    into.AddFret(static_cast<int32_t>(std::min<int64_t>(column, INT32_MAX)), stringNo, fret, true);
}

TLoadedTab LoadTablature(std::string_view text, bool smart)
{
    // The guitar's store checks and files every fret as Load's AddFret does.
    TGuitar store;
    int64_t frets = 0;
    const auto addFret = [&store, &frets](int64_t column, uint16_t stringNo, uint16_t fret) {
        AddFretAtColumn(store, column, stringNo, fret);
        ++frets;
    };
    TLoadedTab loaded;
    int64_t totalLength = 0;
    if (smart) {
        const TSmartReading reading = ReadSmartTablature(text, addFret);
        totalLength = reading.TotalLength;
        loaded.Note = SmartReadingNote(reading);
    } else {
        totalLength = ReadTablature(text, addFret);
        loaded.Note = PlainReadingNote(frets, LookAtTablature(text));
    }
    loaded.Song.Strings = std::move(store.FStrings);
    loaded.Song.TotalLength = static_cast<int32_t>(std::min<int64_t>(totalLength, INT32_MAX));
    return loaded;
}

bool IsSongFileName(std::string_view path)
{
    constexpr std::string_view Extension = ".slt";
    if (path.size() < Extension.size())
        return false;
    const std::string_view end = path.substr(path.size() - Extension.size());
    return std::equal(end.begin(), end.end(), Extension.begin(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

TSong ReadSongFile(const std::string& path)
{
    return ReadSong(
        ReadFileBytes(path, MaxSongFileSize, "The file is too large to be a song file"));
}

TSong ReadSongSource(const std::string& path, bool smart)
{
    if (IsSongFileName(path))
        return ReadSongFile(path);
    return LoadTablature(ReadFileBytes(path), smart).Song;
}
