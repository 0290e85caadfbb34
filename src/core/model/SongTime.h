#pragma once

#include "BoardTime.h"

#include <cstdint>
#include <vector>

// A song's time: its tempo and time signature along the board, and the real time of a board
// position through them. The board's scale never changes (a quarter note is 32 pixels); the tempo
// sets how fast it plays, so at the default tempo of 120 a pixel lasts 1/64 s at 100 % speed.

// Board pixels of a quarter note: at 120 quarter notes a minute the board plays as column timing.
constexpr int64_t PixelsPerQuarter = PixelsPerQuarterNote;

// The tempo a song plays at where nothing says otherwise, in quarter notes a minute: the one at
// which the board plays PixelsPerSecond pixels a second.
constexpr int DefaultTempo = 120;
// The tempos a song may hold, in quarter notes a minute: a MIDI file's tempo holds 40 at 10 %.
constexpr int MinTempo = 40;
constexpr int MaxTempo = 999;

// A time signature: Beats beats of a 1/Value note in a bar.
struct TTimeSignature
{
    int Beats = 4;
    int Value = 4;
    bool operator==(const TTimeSignature&) const = default;
};

// The signature a song has where nothing says otherwise.
constexpr TTimeSignature DefaultSignature {};
// The largest number of beats in a bar a song may hold; the beat's value is a power of two up to
// MaxBeatValue (a MIDI file can carry no other).
constexpr int MaxBeats = 64;
constexpr int MaxBeatValue = 64;

// Whether a song may hold the signature: 1 to MaxBeats beats of a power-of-two value.
constexpr bool ValidSignature(TTimeSignature signature)
{
    return signature.Beats >= 1 && signature.Beats <= MaxBeats && signature.Value >= 1
        && signature.Value <= MaxBeatValue && (signature.Value & (signature.Value - 1)) == 0;
}

// A bar's length in pixels.
constexpr int64_t BarPixels(TTimeSignature signature)
{
    return signature.Beats * PixelsPerQuarter * 4 / signature.Value;
}

// A time signature from a time (board pixels) on.
struct TSignatureAt
{
    int64_t Time = 0;
    TTimeSignature Signature;
    bool operator==(const TSignatureAt&) const = default;
};

// A tempo from a time (board pixels) on, in quarter notes a minute.
struct TTempoAt
{
    int64_t Time = 0;
    int Tempo = DefaultTempo;
    bool operator==(const TTempoAt&) const = default;
};

// A song's tempos and time signatures along the board. Each list is empty (the default throughout)
// or starts at time 0 and goes on in ascending times, each change differing from the one before,
// and not the default alone: one song has one way to be written (Normalized makes it so).
struct TSongTime
{
    std::vector<TTempoAt> Tempos;
    std::vector<TSignatureAt> Signatures;

    bool operator==(const TSongTime&) const = default;
    // Whether the song's time differs from the defaults (120, 4/4 throughout).
    bool HasTime() const { return !Tempos.empty() || !Signatures.empty(); }
    // The tempo in force at a time, and the signature.
    int TempoAt(int64_t time) const;
    TTimeSignature SignatureAt(int64_t time) const;
    // Whether the lists stand as Normalized leaves them, with tempos and signatures a song may
    // hold and times from 0 to MaxPosition.
    bool Valid() const;
};

// The same time in its one way to be written: tempos clamped to MinTempo..MaxTempo, each list
// sorted by time (the last of equal times kept), a change that keeps the value in force dropped, a
// list with a first change after 0 given the default at 0, and a list that is the default alone
// emptied.
TSongTime Normalized(TSongTime time);

// How many pixels playback covers in two seconds at speed percent and a tempo, rounded: exactly
// PixelsInTwoSeconds(speedPercent) at 120.
constexpr int64_t PixelsInTwoSeconds(int speedPercent, int tempo)
{
    return (2 * PixelsPerSecond * speedPercent * tempo + 50 * DefaultTempo) / (100 * DefaultTempo);
}

// Pixels playback covers in a real-time span of milliseconds at speed percent and a tempo,
// unrounded: exactly PixelsOf(milliseconds, speedPercent) at 120.
constexpr double PixelsOf(int milliseconds, int speedPercent, int tempo)
{
    if (tempo == DefaultTempo)
        return PixelsOf(milliseconds, speedPercent);
    return static_cast<double>(milliseconds) * PixelsPerSecond * speedPercent * tempo
        / (100'000.0 * DefaultTempo);
}

// The real time, in seconds at 100 % speed, from the board's start to a time in board pixels
// (fractions allowed) through the tempos; time / PixelsPerSecond with no tempo.
double SecondsAt(const TSongTime& time, double pixel);

// The board pixel (unrounded) reached seconds from the board's start at 100 % speed: SecondsAt's
// inverse.
double PixelAt(const TSongTime& time, double seconds);

// The frame of an event time (in 1/EventTicksPerPixel pixel) in audio at sampleRate frames a
// second and speed percent through the tempos, rounded: exactly EventTimeToFrame without tempos.
int64_t EventTimeToFrame(
    const TSongTime& time, int64_t eventTime, int64_t sampleRate, int speedPercent);

// How many tenths of a second playback takes from the board's start to a pixel at speed percent
// through the tempos, rounded down: exactly PixelsToTenths without tempos.
int64_t PixelsToTenths(const TSongTime& time, int64_t pixels, int speedPercent);
