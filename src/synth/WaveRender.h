#pragma once

#include "MidiMessage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Sample frames per second of the audio files RenderWave writes.
constexpr int WaveSampleRate = 44100;

// One channel message to render at its frame.
struct TWaveEvent
{
    int64_t Frame;
    TShortMsg Message;
};

// The channel messages of a song for RenderWave, in frame order, taken one at a time so that a
// long song's messages need not all be held at once.
class TWaveEvents
{
public:
    virtual ~TWaveEvents() = default;
    // No message comes after this frame (0 when there is none); known before the first is taken.
    virtual int64_t LastFrame() const = 0;
    // Takes the next message into event; false once every message has been taken.
    virtual bool Next(TWaveEvent& event) = 0;
};

// Messages held in a list, which is in frame order.
class TWaveEventList : public TWaveEvents
{
public:
    explicit TWaveEventList(std::vector<TWaveEvent> events);
    int64_t LastFrame() const override;
    bool Next(TWaveEvent& event) override;

private:
    std::vector<TWaveEvent> FEvents;
    size_t FNext = 0;
};

// Bytes the renderer hands its sink at a time, at most: it holds no more audio than this,
// whatever the song's length.
constexpr size_t WaveChunkBytes = 65536;

// Where a rendered WAV file goes: its bytes in order as they are rendered, then its header again
// once the length is known.
class TWaveSink
{
public:
    virtual ~TWaveSink() = default;
    // Adds bytes at the end of the file.
    virtual void Append(std::string_view bytes) = 0;
    // Replaces the file's first bytes, its header.
    virtual void ReplaceHeader(std::string_view header) = 0;
};

// Told the fraction of the song rendered so far (0 to 1) every few milliseconds of rendering;
// returns false to stop it.
using TWaveProgress = std::function<bool(double fraction)>;

// Renders the messages offline (no audio device) with the first of soundFonts that loads, reading
// only the samples of the presets its program changes select (a channel first played without one
// gets its General MIDI default), and gives the bytes of a WAV file to sink: 44.1 kHz, 16-bit,
// stereo. Each message reaches the synth
// at its frame (to FluidSynth's 64-frame step), so a note sounds from its note-on to its note-off;
// the file ends once the last note has rung out, at most 3 s after LastFrame; a song that strikes
// no note gives a file without samples. Time does not grow faster than the song, and memory holds
// no more of it than events does. Gives false, the file unfinished, when progress asked to stop.
// Throws std::runtime_error with the message for the user when no SoundFont loads, the synth
// cannot be made or the song is too long for a WAV file, before the sink gets a byte; the sink's
// exceptions pass through.
bool RenderWave(TWaveEvents& events, const std::vector<std::string>& soundFonts, TWaveSink& sink,
    const TWaveProgress& progress = {});

// The same WAV file as a whole, in memory: for short songs.
std::string RenderWave(
    const std::vector<TWaveEvent>& events, const std::vector<std::string>& soundFonts);
