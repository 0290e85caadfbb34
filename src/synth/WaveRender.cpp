#include "WaveRender.h"

#include "FluidLog.h"
#include "GuardedSynth.h"
#include "SoundFonts.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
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

// A synth with no audio driver and the first of soundFonts that loads. Like the live synth, it
// reads only the samples of the presets in use, when a program change selects them: a large
// General MIDI SoundFont then costs the few megabytes of a guitar, not all of its instruments.
TFluidSynth OfflineSynth(fluid_settings_t* settings, const std::vector<std::string>& soundFonts)
{
    if (fluid_settings_setnum(settings, "synth.sample-rate", WaveSampleRate) == FLUID_FAILED)
        throw std::runtime_error("The synth cannot render at 44.1 kHz");
    if (fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1) == FLUID_FAILED)
        throw std::runtime_error("The synth cannot load samples on demand");
    TFluidSynth synth(new_fluid_synth(settings), &delete_fluid_synth);
    if (!synth)
        throw std::runtime_error("Not enough memory for the synth");
    // No preset is given to the channels at load, which would read the piano's and the drum
    // kit's samples for nothing; the render loop selects one before a channel's first note.
    for (const std::string& file : soundFonts)
        if (IsSoundFontFile(file)
            && fluid_synth_sfload(synth.get(), file.c_str(), 0) != FLUID_FAILED)
            return synth;
    throw std::runtime_error("No SoundFont could be loaded to render the audio");
}

}

TWaveEventList::TWaveEventList(std::vector<TWaveEvent> events)
    : FEvents(std::move(events))
{ }

int64_t TWaveEventList::LastFrame() const
{
    return FEvents.empty() ? 0 : FEvents.back().Frame;
}

bool TWaveEventList::Next(TWaveEvent& event)
{
    if (FNext == FEvents.size())
        return false;
    event = FEvents[FNext++];
    return true;
}

bool RenderWave(TWaveEvents& events, const std::vector<std::string>& soundFonts, TWaveSink& sink,
    const TWaveProgress& progress)
{
    // The most the file can last; the ring-out usually ends sooner.
    const int64_t fileEnd = events.LastFrame() + LongestRingOut;
    const uint64_t longest = (UINT32_MAX - HeaderSize) / (Channels * BytesPerSample);
    if (static_cast<uint64_t>(fileEnd) > longest)
        throw std::runtime_error("The song is too long for a WAV file");

    QuietFluidSynth();
    TFluidSettings settings(new_fluid_settings(), &delete_fluid_settings);
    if (!settings)
        throw std::runtime_error("Not enough memory for the synth");
    TFluidSynth synth = OfflineSynth(settings.get(), soundFonts);
    fluid_synth_t* s = synth.get();

    sink.Append(WaveHeader(0));
    constexpr int64_t FramesBetweenReports = 16 * Block;
    int64_t frame = 0;
    int64_t reported = 0;
    uint64_t dataBytes = 0;
    std::string chunk;
    chunk.reserve(WaveChunkBytes);
    std::vector<float> left(Block), right(Block);
    bool stopped = false;
    const auto flush = [&] {
        sink.Append(chunk);
        dataBytes += chunk.size();
        chunk.clear();
    };
    // Renders the frames up to the given one, in the same steps whatever the chunk size, so the
    // synth hears every event at the same frame.
    const auto renderTo = [&](int64_t end) {
        while (frame < end) {
            const int64_t frames = std::min(Block, end - frame);
            const auto count = static_cast<size_t>(frames);
            fluid_synth_write_float(
                s, static_cast<int>(frames), left.data(), 0, 1, right.data(), 0, 1);
            if (chunk.size() + count * Channels * BytesPerSample > WaveChunkBytes)
                flush();
            const size_t at = chunk.size();
            chunk.resize(at + count * Channels * BytesPerSample);
            char* out = chunk.data() + at;
            // Rounded, not dithered: silence stays digital silence.
            for (size_t i = 0; i < count; ++i) {
                for (const float sample : { left[i], right[i] }) {
                    // Rounded half away from zero, as lround does, without its call: in double,
                    // where adding the half is exact.
                    const double scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
                    const auto value = static_cast<int32_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
                    PutLittleEndian(out, static_cast<uint32_t>(value), BytesPerSample);
                    out += BytesPerSample;
                }
            }
            frame += frames;
            if (progress && frame - reported >= FramesBetweenReports) {
                reported = frame;
                if (!progress(static_cast<double>(frame) / static_cast<double>(fileEnd))) {
                    stopped = true;
                    return;
                }
            }
        }
    };
    // Channels a program change has selected a preset on; a channel first played without one
    // gets its General MIDI default (the drum kit's on channel 10) just before the note.
    std::array<bool, 16> selected {};
    TWaveEvent event {};
    while (events.Next(event)) {
        renderTo(std::min(event.Frame, fileEnd));
        if (stopped)
            return false;
        const TShortMsg message = event.Message;
        bool& channelSelected = selected[static_cast<size_t>(message.Channel())];
        if (message.Kind() == MidiProgramChange)
            channelSelected = true;
        else if (message.Kind() == MidiNoteOn && !channelSelected) {
            fluid_synth_program_change(s, message.Channel(), 0);
            channelSelected = true;
        }
        PlayOnSynth(s, message);
    }
    while (frame < fileEnd && fluid_synth_get_active_voice_count(s) > 0) {
        renderTo(std::min(frame + Block, fileEnd));
        if (stopped)
            return false;
    }
    flush();
    sink.ReplaceHeader(WaveHeader(dataBytes));
    if (progress && !progress(1.0))
        return false;
    return true;
}

std::string RenderWave(
    const std::vector<TWaveEvent>& events, const std::vector<std::string>& soundFonts)
{
    class TBytes : public TWaveSink
    {
    public:
        void Append(std::string_view bytes) override { File.append(bytes); }
        void ReplaceHeader(std::string_view header) override
        {
            File.replace(0, header.size(), header);
        }
        std::string File;
    } bytes;
    TWaveEventList list(events);
    RenderWave(list, soundFonts, bytes);
    return std::move(bytes.File);
}
