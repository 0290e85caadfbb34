#include "Errors.h"
#include "MidiOut.h"
#include "SongFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool SameSong(const TGuitar& a, const TGuitar& b)
{
    for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo) {
        if (a.FretCount(stringNo) != b.FretCount(stringNo))
            return false;
        for (int n = 0; n < a.FretCount(stringNo); ++n) {
            int32_t positionA, positionB;
            std::string fretA, fretB;
            a.GetFret(stringNo, n, positionA, fretA);
            b.GetFret(stringNo, n, positionB, fretB);
            if (positionA != positionB || fretA != fretB)
                return false;
        }
    }
    return true;
}

bool HasNegativePosition(const TGuitar& song)
{
    for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo) {
        // Keys with a "-" sort before the digits, so a negative position comes first.
        int32_t position;
        std::string fret;
        if (song.FretCount(stringNo) > 0) {
            song.GetFret(stringNo, 0, position, fret);
            if (position < 0)
                return true;
        }
    }
    return false;
}

}

// Whatever the reader accepts, the writer writes back into a file that reads as the same song.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TGuitar song;
    int32_t totalLength;
    try {
        totalLength = ReadSong(bytes, song);
    } catch (const Exception&) {
        return 0;
    }
    if (totalLength < 0)
        std::abort();

    std::string written;
    try {
        written = WriteSong(song);
    } catch (const Exception&) {
        // Only a position below 0, which a hexadecimal text can give, may stop the writer.
        if (!HasNegativePosition(song))
            std::abort();
        return 0;
    }
    TGuitar again;
    if (ReadSong(written, again) != totalLength || !SameSong(song, again)
        || WriteSong(again) != written)
        std::abort();
    return 0;
}
