/*
 * Keeps the fixed table of named tunings and finds a tuning's name in it.
 */
#include "NamedTunings.h"

namespace {

constexpr TNamedTuning Tunings[] = {
    { "standard", StandardTuning },
    { "drop D", { 64, 59, 55, 50, 45, 38 } },
    { "half step down", { 63, 58, 54, 49, 44, 39 } },
    { "whole step down", { 62, 57, 53, 48, 43, 38 } },
    { "DADGAD", { 62, 57, 55, 50, 45, 38 } },
    { "open G", { 62, 59, 55, 50, 43, 38 } },
    { "open D", { 62, 57, 54, 50, 45, 38 } },
    { "open C", { 64, 60, 55, 48, 43, 36 } },
    { "lute", { 64, 59, 54, 50, 45, 40 } },
};

}

std::span<const TNamedTuning> CommonTunings()
{
    return Tunings;
}

std::string_view TuningName(const TTuning& tuning)
{
    // A linear search for an exact match of all six notes; the first match wins, and a default,
    // empty view means the tuning has no name.
    for (const TNamedTuning& named : Tunings)
        if (named.Notes == tuning)
            return named.Name;
    return {};
}
