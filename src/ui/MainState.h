#pragma once

#include "MidiOut.h"

#include <cstdint>
#include <memory>
#include <vector>

// What the main window's handlers share, all zero at start: the song and its voice, and the
// drag, edit and scroll state the board's handlers pass on to each other.
struct TMainState
{
    // Made when the window is created, and lives as long as it.
    std::unique_ptr<TGuitar> Guitar;
    bool Dragging = false; // a fret label is being dragged
    uint16_t DownString = 0; // string of the label pressed last
    uint16_t UpString = 0; // string under the label released last
    int32_t DownIndex = 0; // index of the pressed label's entry on DownString, -1 if none
    int32_t TotalLength = 0; // the song's length: columns after Load, pixels after Open
    int32_t LastScrollPos = 0; // scroll position the labels were last laid out for
    int32_t EditLabelIndex = 0; // component index of the label the fret box is open over
    // The song's bar lines, as TSong::Bars: board positions, ascending; empty when it has none.
    std::vector<int32_t> Bars;
};
