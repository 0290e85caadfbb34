#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

// Where things stand on the board, in pixels of the window's client area.

constexpr int BoardLeft = 8;
constexpr int BoardRight = 800;
constexpr int BoardTop = 248;
constexpr int BoardWidth = 793;
constexpr int BoardHeight = 193;
constexpr int StringBarHeight = 9;
// Tops below which a label stands for strings 1 to 5; a label lower down is on string 6.
constexpr std::array<int, 5> StringBandLimits = { 285, 315, 340, 360, 380 };
// Top of the bar of string s (1 to 6), and of the labels laid out on it.
constexpr int StringBarTop(int s)
{
    return 256 + 24 * s;
}
constexpr int LabelTop(int s)
{
    return 254 + 24 * s;
}
// The string band, from the top of string 1's bar to the bottom of string 6's.
constexpr int StringBandTop = StringBarTop(1);
constexpr int StringBandBottom = StringBarTop(6) + StringBarHeight - 1;
// The point of a dragged label that follows the pointer.
constexpr QPoint GripPoint { 15, 5 };
constexpr int LabelWidth = 30;
constexpr int LabelHeight = 13;
// The colour of a label's number, and of the marks drawn beside it on the label.
inline const QColor LabelTypeColor(0, 255, 255);
// The cursor waits at this x while the labels scroll, and playback ends at BoardRight.
constexpr int CursorScrollX = 200;
// Width of the view in pixels less a margin: how far a song must reach before it scrolls.
constexpr int ViewLength = 780;
// Left of a control put out of sight.
constexpr int ParkedLeft = -100;

// Rows above the string band: bar numbers under the board's top edge, then the palm-mute row.
constexpr int BarNumberTop = BoardTop + 1;
constexpr int PalmMuteTop = BoardTop + 10;
// The type of bar numbers and marks, in pixels.
constexpr int MarkTypeSize = 8;

// Where a click places the cursor and the wheel scrolls: the board from its left edge to the
// cursor's last column.
constexpr QRect BoardArea(BoardLeft, BoardTop, BoardRight - BoardLeft + 1, BoardHeight);

// The string a label stands for, from its Top.
inline uint16_t StringBand(int top)
{
    const auto below = std::ranges::upper_bound(StringBandLimits, top);
    return static_cast<uint16_t>(below - StringBandLimits.begin() + 1);
}

// Scroll range for a song that reaches length pixels.
inline int32_t ScrollMaxFor(int64_t length)
{
    return static_cast<int32_t>(std::clamp<int64_t>(length - ViewLength, 0, INT_MAX));
}

// The board's time scale, in percent of a column to 8 px: a view that never moves a position.
constexpr int ZoomNormal = 100;
constexpr int ZoomMin = 50;
constexpr int ZoomMax = 800;
// Fit never zooms further in than this.
constexpr int ZoomFitMax = 400;

// a / b rounded to the nearest whole number, halves upwards, for b > 0 and any a.
constexpr int64_t DivideRounded(int64_t a, int64_t b)
{
    const int64_t n = 2 * a + b;
    const int64_t d = 2 * b;
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}
// The x of a song position on the zoomed board, from the song's start.
constexpr int64_t ZoomedX(int64_t position, int zoom)
{
    return DivideRounded(position * zoom, ZoomNormal);
}
// The song position nearest x on the zoomed board; ZoomedX's inverse wherever zoom >= 100 %.
constexpr int64_t ZoomedPosition(int64_t x, int zoom)
{
    return DivideRounded(x * ZoomNormal, zoom);
}
// The scroll bar's range on the zoomed board, for a song whose range is songScrollMax at 100 %:
// the song's end still meets the board's right edge.
inline int32_t ZoomedScrollMax(int32_t songScrollMax, int zoom)
{
    return static_cast<int32_t>(std::clamp<int64_t>(
        ZoomedX(int64_t { BoardRight } + songScrollMax, zoom) - BoardRight, 0, INT_MAX));
}
