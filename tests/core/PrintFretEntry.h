#pragma once

#include "MidiOut.h"

#include <ostream>

// Entries in test failures read as string, position and fret.
inline void PrintTo(const TFretEntry& entry, std::ostream* out)
{
    *out << "{ string " << entry.StringNo << ", " << entry.Position << "-" << entry.Fret << " }";
}
