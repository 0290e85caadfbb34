#include "SmartTabReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

// Any text: the smart reader neither crashes nor reports a string outside 1..6, a fret outside
// 0..24, a column outside the song or two frets at one (column, string) place, and its counts
// agree with what it reported.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unordered_set<uint64_t> taken;
    int64_t frets = 0;
    int64_t lastColumn = 0;
    const TSmartReading reading
        = ReadSmartTablature(text, [&](int64_t column, uint16_t stringNo, uint16_t fret) {
              if (stringNo < 1 || stringNo > 6 || fret > 24 || column < 1
                  || static_cast<uint64_t>(column) > size)
                  std::abort();
              if (!taken.insert(static_cast<uint64_t>(column) * 8 + stringNo).second)
                  std::abort();
              ++frets;
              lastColumn = std::max(lastColumn, column);
          });
    if (reading.Frets != frets || (frets > 0 && reading.TotalLength <= lastColumn)
        || reading.Staffs * 6 > static_cast<int64_t>(size) || reading.TotalLength < 0)
        std::abort();
    for (const TSkippedBlock& block : reading.Skipped)
        if (block.Line < 1 || block.Lines < 1)
            std::abort();
    return 0;
}
