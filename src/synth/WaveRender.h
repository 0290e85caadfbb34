#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Sample frames per second of the audio files RenderWave writes.
constexpr int WaveSampleRate = 44100;

// One note to render: struck at StartFrame, released at EndFrame.
struct TWaveNote
{
    int64_t StartFrame;
    int64_t EndFrame;
    uint8_t Key; // 0 to 127
};

// The voice every note is played with.
struct TWaveVoice
{
    int Channel;
    int Program;
    int Velocity;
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

// Renders the notes offline (no audio device) with the first of soundFonts that loads, and gives
// the bytes of a WAV file to sink: 44.1 kHz, 16-bit, stereo. Each note sounds from its StartFrame
// to its EndFrame (to FluidSynth's 64-frame step); the file ends once the last note has rung out,
// at most 3 s after the last release; no notes give a file without samples. Time and memory do not
// grow faster than the song. Gives false, the file unfinished, when progress asked to stop. Throws
// std::runtime_error with the message for the user when no SoundFont loads, the synth cannot be
// made or the song is too long for a WAV file, before the sink gets a byte; the sink's exceptions
// pass through.
bool RenderWave(const std::vector<TWaveNote>& notes, const TWaveVoice& voice,
    const std::vector<std::string>& soundFonts, TWaveSink& sink,
    const TWaveProgress& progress = {});

// The same WAV file as a whole, in memory: for short songs.
std::string RenderWave(const std::vector<TWaveNote>& notes, const TWaveVoice& voice,
    const std::vector<std::string>& soundFonts);
