#include "SongSource.h"

#include "FileIO.h"
#include "MidiOut.h"
#include "SmartTabReader.h"
#include "SongFile.h"
#include "TabMarks.h"
#include "TabNote.h"
#include "TabReader.h"
#include "Tuning.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

void AddFretAtColumn(TGuitar& into, int64_t column, uint16_t stringNo, uint16_t fret)
{
    into.AddFret(static_cast<int32_t>(std::min<int64_t>(column, INT32_MAX)), stringNo, fret, true);
}

namespace {

// The tuning and capo a tab states: header lines before its first staff, then the string names
// of its first staff, which win over the header.
void TakeTuningAndCapo(std::string_view text, const TSmartReading& reading, TSong& song)
{
    const TTabHeader header = ReadTabHeader(text);
    TTuning tuning = header.Tuning.value_or(StandardTuning);
    if (!reading.StaffList.empty()) {
        std::array<std::string, 6> names;
        for (size_t s = 0; s < names.size(); ++s) {
            const std::array<char, 3>& name = reading.StaffList.front().Names[s];
            names[s].assign(name.data(), strnlen(name.data(), name.size()));
        }
        tuning = MergeStaffNames(tuning, names);
    }
    song.Tuning = tuning;
    song.Capo = header.Capo.value_or(0);
}

// What the note says of a song's tuning and capo: nothing for standard tuning without a capo.
std::string FoundTuningText(const TSong& song)
{
    if (song.Tuning != StandardTuning)
        return TuningDescription(song.Tuning, song.Capo);
    return song.Capo > 0 ? "capo " + std::to_string(song.Capo) : std::string();
}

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
        // Marks are known only once a fret's neighbours are read: a bend's target is no note.
        std::vector<TReadFret> read;
        const TSmartReading reading
            = ReadSmartTablature(text, [&read](int64_t column, uint16_t stringNo, uint16_t fret) {
                  read.push_back({ column, stringNo, fret });
              });
        for (const TReadNote& note : ReadNotes(read, reading))
            store.AddFret(static_cast<int32_t>(std::min<int64_t>(note.Column, INT32_MAX)),
                note.StringNo, note.Fret, true, note.Marks);
        totalLength = reading.TotalLength;
        TakeTuningAndCapo(text, reading, loaded.Song);
        loaded.Note = SmartReadingNote(reading, FoundTuningText(loaded.Song));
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
