#include "SongSource.h"

#include "FileIO.h"
#include "MidiOut.h"
#include "SmartTabReader.h"
#include "SongFile.h"
#include "TabReader.h"

#include <algorithm>
#include <cctype>

void AddFretAtColumn(TGuitar& into, int64_t column, uint16_t stringNo, uint16_t fret)
{
    into.AddFret(static_cast<int32_t>(std::min<int64_t>(column, INT32_MAX)), stringNo, fret, true);
}

int64_t LoadTablature(std::string_view text, TGuitar& into, bool smart)
{
    const auto addFret = [&into](int64_t column, uint16_t stringNo, uint16_t fret) {
        AddFretAtColumn(into, column, stringNo, fret);
    };
    return smart ? ReadSmartTablature(text, addFret).TotalLength : ReadTablature(text, addFret);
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

void ReadSongSource(const std::string& path, TGuitar& into, bool smart)
{
    if (IsSongFileName(path))
        into.FStrings = ReadSong(
            ReadFileBytes(path, MaxSongFileSize, "The file is too large to be a song file"))
                            .Strings;
    else
        LoadTablature(ReadFileBytes(path), into, smart);
}
