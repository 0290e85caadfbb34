#include "Errors.h"
#include "MidiOut.h"
#include "SongFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Whatever the reader accepts, the writer writes back into a file that reads as the same song,
// tuning, capo, marks, bar lines, tempos and time signatures included.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSong song;
    try {
        song = ReadSong(bytes);
    } catch (const Exception&) {
        return 0;
    }
    if (song.TotalLength < 0 || song.Capo > MaxCapo
        || std::any_of(
            song.Tuning.begin(), song.Tuning.end(), [](uint8_t note) { return note > 127; }))
        std::abort();
    // Bar lines come ascending, distinct and on the board.
    if (std::adjacent_find(song.Bars.begin(), song.Bars.end(), std::greater_equal<int32_t>())
            != song.Bars.end()
        || std::any_of(song.Bars.begin(), song.Bars.end(),
            [](int32_t bar) { return bar < 0 || bar > MaxPosition; }))
        std::abort();
    // Time stands in its one way to be written.
    if (!song.Time.Valid() || Normalized(song.Time) != song.Time)
        std::abort();

    std::string written;
    try {
        written = WriteSong(song);
    } catch (const Exception&) {
        // Only a position below 0, which a hexadecimal text can give, may stop the writer: a file
        // this size stays far below the most Open reads.
        const std::vector<TFretEntry> entries = FretEntries(song.Strings);
        if (std::none_of(entries.begin(), entries.end(),
                [](const TFretEntry& entry) { return entry.Position < 0; }))
            std::abort();
        return 0;
    }
    const TSong again = ReadSong(written);
    if (again.TotalLength != song.TotalLength
        || FretEntries(again.Strings) != FretEntries(song.Strings) || again.Tuning != song.Tuning
        || again.Capo != song.Capo || again.Bars != song.Bars || again.Time != song.Time
        || WriteSong(again) != written)
        std::abort();
    // Without tuning, capo, marks, bar lines and time the file is the sections alone, as an
    // earlier version wrote it; without bar lines or time it is what the versions before them
    // wrote.
    if (song.Tuning == StandardTuning && song.Capo == 0 && !HasMarks(song.Strings)
        && song.Bars.empty() && !song.Time.HasTime() && written != WriteSong(song.Strings))
        std::abort();
    if (song.Bars.empty() && written.find("Strumlet song 3") != std::string::npos)
        std::abort();
    if (!song.Time.HasTime() && written.find("Strumlet song 4") != std::string::npos)
        std::abort();
    return 0;
}
