#pragma once

#include <cstdint>

// What the board's handlers pass on to each other, all zero at start: the drag, the fret box and
// the scroll position the labels stand for. The window owns it and hands it to the units that
// use it.
struct TBoardState
{
    bool Dragging = false; // a fret label is being dragged
    uint16_t DownString = 0; // string of the label pressed last
    uint16_t UpString = 0; // string under the label released last
    int32_t DownIndex = 0; // index of the pressed label's entry on DownString, -1 if none
    int32_t LastScrollPos = 0; // scroll position the labels were last laid out for
    int32_t EditLabelIndex = 0; // component index of the label the fret box is open over
    int32_t SongScrollMax = 0; // the song's scroll range at 100 %; the bar's is zoomed
    int Zoom = 100; // the board's time scale in percent
};
