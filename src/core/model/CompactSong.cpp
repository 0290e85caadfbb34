/*
 * Packs a song's six string lists into plain 8-byte records and rebuilds a full song from them,
 * with the tuning, capo, length, bar lines and time carried alongside. The constructor drains the
 * source song's lists as it packs. Unpack leaves the packed copy as it is, so one compact song can
 * be unpacked any number of times.
 */
#include "CompactSong.h"

#include <utility>

TCompactSong::TCompactSong(TSong&& song)
    : TotalLength(song.TotalLength)
    , Tuning(song.Tuning)
    , Capo(song.Capo)
    , Bars(std::move(song.Bars))
    , Time(std::move(song.Time))
{
    for (size_t s = 0; s < Strings.size(); ++s) {
        TFretList& list = song.Strings[s];
        std::vector<TPacked>& packed = Strings[s];
        // Reserving the entry count up front lets the vector fill without regrowing, so Bytes,
        // which counts capacity, stays close to 8 bytes an entry.
        packed.reserve(static_cast<size_t>(list.Count()));
        for (int n = 0; n < list.Count(); ++n) {
            const TFretList::TEntry& entry = list.At(n);
            packed.push_back({ entry.Position, entry.Fret.Fret, entry.Fret.Marks.Bits() });
        }
        // The live list's memory goes now, not when the song it came in goes.
        list.Clear();
    }
}

TSong TCompactSong::Unpack() const
{
    TSong song;
    song.TotalLength = TotalLength;
    song.Tuning = Tuning;
    song.Capo = Capo;
    song.Bars = Bars;
    song.Time = Time;
    for (size_t s = 0; s < Strings.size(); ++s)
        for (const TPacked& packed : Strings[s])
            song.Strings[s].Add(
                packed.Position, TFret(packed.Fret, TNoteMarks::FromBits(packed.Marks)));
    return song;
}

size_t TCompactSong::Bytes() const
{
    size_t bytes = 0;
    for (const std::vector<TPacked>& packed : Strings)
        bytes += packed.capacity() * sizeof(TPacked);
    return bytes;
}

int64_t TCompactSong::Entries() const
{
    int64_t entries = 0;
    for (const std::vector<TPacked>& packed : Strings)
        entries += static_cast<int64_t>(packed.size());
    return entries;
}
