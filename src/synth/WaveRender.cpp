#include "WaveRender.h"

#include "FluidLog.h"
#include "SoundFonts.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

constexpr int Channels = 2;
constexpr int BytesPerSample = 2;
constexpr int HeaderSize = 44;
// Frames rendered at a time between events, and between checks for the end of the sound.
constexpr int64_t Block = 512;
constexpr int64_t LongestRingOut = 3 * WaveSampleRate;

using TSettings = std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)>;
using TSynth = std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)>;

void PutLittleEndian(char* out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string WaveHeader(uint64_t dataBytes)
{
    std::string header(HeaderSize, '\0');
    char* h = header.data();
    std::memcpy(h, "RIFF", 4);
    PutLittleEndian(h + 4, static_cast<uint32_t>(dataBytes + HeaderSize - 8), 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLittleEndian(h + 16, 16, 4); // size of the format chunk
    PutLittleEndian(h + 20, 1, 2); // PCM
    PutLittleEndian(h + 22, Channels, 2);
    PutLittleEndian(h + 24, WaveSampleRate, 4);
    PutLittleEndian(h + 28, WaveSampleRate * Channels * BytesPerSample, 4);
    PutLittleEndian(h + 32, Channels * BytesPerSample, 2);
    PutLittleEndian(h + 34, 8 * BytesPerSample, 2);
    std::memcpy(h + 36, "data", 4);
    PutLittleEndian(h + 40, static_cast<uint32_t>(dataBytes), 4);
    return header;
}

// A synth with no audio driver and the first of soundFonts that loads.
TSynth OfflineSynth(fluid_settings_t* settings, const std::vector<std::string>& soundFonts)
{
    if (fluid_settings_setnum(settings, "synth.sample-rate", WaveSampleRate) == FLUID_FAILED)
        throw std::runtime_error("The synth cannot render at 44.1 kHz");
    TSynth synth(new_fluid_synth(settings), &delete_fluid_synth);
    if (!synth)
        throw std::runtime_error("Not enough memory for the synth");
    for (const std::string& file : soundFonts)
        if (IsSoundFontFile(file)
            && fluid_synth_sfload(synth.get(), file.c_str(), 1) != FLUID_FAILED)
            return synth;
    throw std::runtime_error("No SoundFont could be loaded to render the audio");
}

}

std::string RenderWave(const std::vector<TWaveNote>& notes, const TWaveVoice& voice,
    const std::vector<std::string>& soundFonts)
{
    QuietFluidSynth();
    TSettings settings(new_fluid_settings(), &delete_fluid_settings);
    if (!settings)
        throw std::runtime_error("Not enough memory for the synth");
    TSynth synth = OfflineSynth(settings.get(), soundFonts);
    fluid_synth_t* s = synth.get();
    fluid_synth_program_change(s, voice.Channel, voice.Program);

    struct TEvent
    {
        int64_t Frame;
        bool On;
        int Key;
    };
    std::vector<TEvent> events;
    events.reserve(notes.size() * 2);
    int64_t lastRelease = 0;
    for (const TWaveNote& note : notes) {
        events.push_back({ note.EndFrame, false, note.Key });
        events.push_back({ note.StartFrame, true, note.Key });
        lastRelease = std::max(lastRelease, note.EndFrame);
    }
    // A release in the frame of a strike goes first, as in the MIDI file.
    std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) {
        return a.Frame != b.Frame ? a.Frame < b.Frame : !a.On && b.On;
    });

    const uint64_t longest = (UINT32_MAX - HeaderSize) / (Channels * BytesPerSample);
    if (!events.empty() && static_cast<uint64_t>(lastRelease + LongestRingOut) > longest)
        throw std::runtime_error("The song is too long for a WAV file");

    std::string bytes = WaveHeader(0);
    int64_t frame = 0;
    std::vector<float> left(Block), right(Block);
    auto render = [&](int64_t frames) {
        const auto count = static_cast<size_t>(frames);
        fluid_synth_write_float(s, static_cast<int>(frames), left.data(), 0, 1, right.data(), 0, 1);
        const size_t at = bytes.size();
        bytes.resize(at + count * Channels * BytesPerSample);
        char* out = bytes.data() + at;
        // Rounded, not dithered: silence stays digital silence.
        for (size_t i = 0; i < count; ++i) {
            for (const float sample : { left[i], right[i] }) {
                const long value = std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
                PutLittleEndian(out, static_cast<uint32_t>(value), BytesPerSample);
                out += BytesPerSample;
            }
        }
        frame += frames;
    };
    for (const TEvent& event : events) {
        while (frame < event.Frame)
            render(std::min(Block, event.Frame - frame));
        if (event.On)
            fluid_synth_noteon(s, voice.Channel, event.Key, voice.Velocity);
        else
            fluid_synth_noteoff(s, voice.Channel, event.Key);
    }
    if (!events.empty()) {
        const int64_t last = lastRelease + LongestRingOut;
        while (frame < last && fluid_synth_get_active_voice_count(s) > 0)
            render(std::min(Block, last - frame));
    }
    bytes.replace(0, HeaderSize, WaveHeader(bytes.size() - HeaderSize));
    return bytes;
}
