#pragma once

#include "Song.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A song held small while nobody sees it (the song an undo step replaced): 8 bytes an entry
// beside its tuning, capo, length, bar lines and time, where the live store takes several times
// that. Packing takes the song's entries; unpacking gives back the same song.
class TCompactSong
{
public:
    TCompactSong() = default;
    // Takes the song; its string lists are emptied and their memory given back.
    explicit TCompactSong(TSong&& song);

    TSong Unpack() const;
    // The memory the packed entries take, in bytes.
    size_t Bytes() const;
    int64_t Entries() const;

private:
    struct TPacked
    {
        int32_t Position;
        uint16_t Fret;
        uint16_t Marks; // TNoteMarks::Bits
    };
    static_assert(sizeof(TPacked) == 8);

    std::array<std::vector<TPacked>, 6> Strings;
    int32_t TotalLength = 0;
    TTuning Tuning = StandardTuning;
    uint8_t Capo = 0;
    std::vector<int32_t> Bars;
    TSongTime Time;
};
