#include "TabReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

// Any text: the reader neither crashes nor reports an out-of-range string or fret, a column left
// of the text, or two frets at one (column, string) position.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unordered_set<uint64_t> taken;
    const int64_t totalLength
        = ReadTablature(text, [&](int64_t column, uint16_t stringNo, uint16_t fret) {
              if (stringNo < 1 || stringNo > 6 || fret > 99 || column < 1)
                  std::abort();
              if (!taken.insert(static_cast<uint64_t>(column) * 8 + stringNo).second)
                  std::abort();
          });
    if (totalLength < 0 || static_cast<uint64_t>(totalLength) > size)
        std::abort();
    return 0;
}
