#pragma once

#include <cstdint>
#include <string>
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

// Renders the notes offline (no audio device) with the first of soundFonts that loads, and gives
// the bytes of a WAV file: 44.1 kHz, 16-bit, stereo. Each note sounds from its StartFrame to its
// EndFrame (to FluidSynth's 64-frame step); the file ends once the last note has rung out, at most
// 3 s after the last release; no notes give a file without samples. Throws std::runtime_error with
// the message for the user when no SoundFont loads, the synth cannot be made or the song is too
// long for a WAV file.
std::string RenderWave(const std::vector<TWaveNote>& notes, const TWaveVoice& voice,
    const std::vector<std::string>& soundFonts);
