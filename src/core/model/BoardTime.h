#pragma once

#include <cstdint>

// The board's time base, the one home of every rule that turns positions into time. A board
// position is a pixel; playback moves one pixel a tick, 64 ticks a second at 100 % speed, so a
// tablature column of 8 pixels lasts 1/8 s and a quarter note of 4 columns 1/2 s.

// The largest position the board can place. A label reaches 30 pixels right of its entry's
// position and playback runs 20 past the song's last one; the margin leaves room for both within 32
// bits.
constexpr int32_t MaxPosition = INT32_MAX - 1024;

constexpr int64_t PixelsPerSecond = 64;
constexpr int64_t PixelsPerColumn = 8;
constexpr int64_t ColumnsPerQuarterNote = 4;
constexpr int64_t PixelsPerQuarterNote = PixelsPerColumn * ColumnsPerQuarterNote;

// Performance events are timed this many to a board pixel, so that pitch curves stay smooth at any
// speed.
constexpr int64_t EventTicksPerPixel = 16;

// Ticks per quarter note in the MIDI files the program writes: one tick a board pixel.
constexpr int MidiDivision = PixelsPerQuarterNote;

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

// The frame of an event time (in 1/EventTicksPerPixel pixel) in audio at sampleRate frames a
// second and speed percent, rounded: the frame of its pixel (PixelToFrame) for a time on a whole
// pixel.
constexpr int64_t EventTimeToFrame(int64_t time, int64_t sampleRate, int speedPercent)
{
    const int64_t divisor = PixelsPerSecond * EventTicksPerPixel * speedPercent;
    return (time * sampleRate * 100 + divisor / 2) / divisor;
}

// Pixels playback covers in a real-time span of milliseconds at speed percent, unrounded.
constexpr double PixelsOf(int milliseconds, int speedPercent)
{
    return static_cast<double>(milliseconds) * PixelsPerSecond * speedPercent / 100'000;
}

// Microseconds per quarter note of a MIDI file whose quarter note is ticksPerQuarter pixels, at
// speed percent, rounded.
constexpr int64_t QuarterNoteMicroseconds(int64_t ticksPerQuarter, int speedPercent)
{
    const int64_t atFullSpeed = ticksPerQuarter * 1'000'000 * 100 / PixelsPerSecond;
    return (atFullSpeed + speedPercent / 2) / speedPercent;
}
