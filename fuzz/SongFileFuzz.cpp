#include "Errors.h"
#include "MidiOut.h"
#include "SongFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Whatever the reader accepts, the writer writes back into a file that reads as the same song.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSong song;
    try {
        song = ReadSong(bytes);
    } catch (const Exception&) {
        return 0;
    }
    if (song.TotalLength < 0)
        std::abort();

    std::string written;
    try {
        written = WriteSong(song.Strings);
    } catch (const Exception&) {
        // Only a position below 0, which a hexadecimal text can give, may stop the writer.
        const std::vector<TFretEntry> entries = FretEntries(song.Strings);
        if (std::none_of(entries.begin(), entries.end(),
                [](const TFretEntry& entry) { return entry.Position < 0; }))
            std::abort();
        return 0;
    }
    const TSong again = ReadSong(written);
    if (again.TotalLength != song.TotalLength
        || FretEntries(again.Strings) != FretEntries(song.Strings)
        || WriteSong(again.Strings) != written)
        std::abort();
    return 0;
}
