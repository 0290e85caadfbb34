#pragma once

#include <cstdint>

// The board's time base. A board position is a pixel; playback moves one pixel a tick, 64 ticks a
// second at 100 % speed, so a tablature column of 8 pixels lasts 1/8 s.

constexpr int64_t PixelsPerSecond = 64;
constexpr int64_t PixelsPerColumn = 8;

// The position of a tablature column.
constexpr int64_t ColumnPosition(int64_t column)
{
    return column * PixelsPerColumn;
}

// The column nearest a position.
constexpr int64_t NearestColumn(int64_t position)
{
    return (position + PixelsPerColumn / 2) / PixelsPerColumn;
}

// How many tenths of a second playback takes for pixels at speed percent, rounded down.
constexpr int64_t PixelsToTenths(int64_t pixels, int speedPercent)
{
    return pixels * 1000 / (PixelsPerSecond * speedPercent);
}

// How many pixels playback covers in two seconds at speed percent, rounded.
constexpr int64_t PixelsInTwoSeconds(int speedPercent)
{
    return (2 * PixelsPerSecond * speedPercent + 50) / 100;
}

// The frame of a pixel in audio at sampleRate frames a second and speed percent, rounded.
constexpr int64_t PixelToFrame(int64_t pixel, int64_t sampleRate, int speedPercent)
{
    const int64_t divisor = PixelsPerSecond * speedPercent;
    return (pixel * sampleRate * 100 + divisor / 2) / divisor;
}

// Microseconds per quarter note of a MIDI file whose quarter note is ticksPerQuarter pixels, at
// speed percent, rounded.
constexpr int64_t QuarterNoteMicroseconds(int64_t ticksPerQuarter, int speedPercent)
{
    const int64_t atFullSpeed = ticksPerQuarter * 1'000'000 * 100 / PixelsPerSecond;
    return (atFullSpeed + speedPercent / 2) / speedPercent;
}
