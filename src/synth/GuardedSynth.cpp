/*
 * Wraps a FluidSynth synth and its settings behind one mutex. Create builds them with fixed
 * settings and throws TSynthCreateError when a step fails. LoadSoundFont, Apply and Write each
 * lock through Take, which calls the optional hook first. PlayOnSynth turns one channel message
 * into the matching FluidSynth call. FindChannelPreset picks a preset from the list LoadSoundFont
 * collected, with fallbacks.
 */
#include "GuardedSynth.h"

#include "FluidLog.h"
#include "MidiService.h"

namespace {

// Where there is no sound server, FluidSynth's ALSA driver plays, in periods of 384 frames
// (8.7 ms at 44.1 kHz): short enough that Play sounds within 80 ms.
constexpr int PeriodSize = 384;
constexpr int Periods = 2;

// The one place where FluidSynth's results become ours: failure when FluidSynth failed.
uint32_t Check(int fluidResult, uint32_t failure)
{
    // Only FLUID_FAILED counts as failure; any other result maps to mrNoError.
    return fluidResult == FLUID_FAILED ? failure : mrNoError;
}

void CheckCreated(int fluidResult, uint32_t failure)
{
    // The if treats mrNoError as false, so this relies on it being zero.
    if (uint32_t code = Check(fluidResult, failure))
        throw TSynthCreateError(code);
}

// For the constructors' results, where a null pointer means the object could not be made.
void CheckCreated(const void* created, uint32_t failure)
{
    if (!created)
        throw TSynthCreateError(failure);
}

}

int PlayOnSynth(fluid_synth_t* synth, TShortMsg message)
{
    const int channel = message.Channel();
    const int data1 = message.Data1;
    const int data2 = message.Data2;
    switch (message.Kind()) {
    case MidiNoteOff:
        return fluid_synth_noteoff(synth, channel, data1);
    case MidiNoteOn:
        return fluid_synth_noteon(synth, channel, data1, data2);
    case MidiKeyPressure:
        return fluid_synth_key_pressure(synth, channel, data1, data2);
    case MidiControlChange:
        return fluid_synth_cc(synth, channel, data1, data2);
    case MidiProgramChange:
        return fluid_synth_program_change(synth, channel, data1);
    case MidiChannelPressure:
        return fluid_synth_channel_pressure(synth, channel, data1);
    case MidiPitchBend:
        // FluidSynth takes the 14-bit value: data1 holds the low 7 bits and data2 the high 7. For
        // example, 0 and 64 give 8192, the centre.
        return fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
    default:
        // Other kinds are ignored and reported as success.
        return FLUID_OK;
    }
}

TSynthCreateError::TSynthCreateError(uint32_t code)
    : std::runtime_error(MidiResultText(code))
    , Code(code)
{ }

void TGuardedSynth::Create()
{
    // A second call keeps the existing synth.
    if (FSynth)
        return;
    QuietFluidSynth();
    FSettings.reset(new_fluid_settings());
    CheckCreated(FSettings.get(), mrNoMem);
    fluid_settings_t* settings = FSettings.get();
    CheckCreated(fluid_settings_setint(settings, "synth.polyphony", SynthPolyphony), mrError);
    // Only the samples of the presets in use are read into memory.
    CheckCreated(fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1), mrError);
    CheckCreated(fluid_settings_setint(settings, "audio.period-size", PeriodSize), mrError);
    CheckCreated(fluid_settings_setint(settings, "audio.periods", Periods), mrError);
    // Every setting is stored before new_fluid_synth, which reads them when it makes the synth.
    CheckCreated(fluid_settings_setnum(settings, "synth.sample-rate", FSampleRate), mrError);
    FSynth.reset(new_fluid_synth(settings));
    CheckCreated(FSynth.get(), mrNoMem);
}

TGuardedSynth::TGuardedSynth(std::function<void()> locked)
    : FLocked(std::move(locked))
{ }

std::unique_lock<std::mutex> TGuardedSynth::Take()
{
    // The hook runs before the mutex is taken, so it is called even when the lock then blocks.
    if (FLocked)
        FLocked();
    return std::unique_lock(Lock);
}

bool TGuardedSynth::LoadSoundFont(const std::string& file)
{
    const auto lock = Take();
    const int id = fluid_synth_sfload(FSynth.get(), file.c_str(), 0);
    if (id == FLUID_FAILED)
        return false;
    // The presets are listed under the lock and appended, so each successful load adds its presets
    // to FPresets.
    if (fluid_sfont_t* font = fluid_synth_get_sfont_by_id(FSynth.get(), id)) {
        fluid_sfont_iteration_start(font);
        while (fluid_preset_t* preset = fluid_sfont_iteration_next(font)) {
            const char* name = fluid_preset_get_name(preset);
            FPresets.push_back({ fluid_preset_get_banknum(preset), fluid_preset_get_num(preset),
                name ? name : "" });
        }
    }
    // Set only after the file has loaded.
    FHasSoundFont = true;
    return true;
}

uint32_t TGuardedSynth::Apply(TShortMsg message)
{
    const auto lock = Take();
    return Check(PlayOnSynth(FSynth.get(), message), mrError);
}

void TGuardedSynth::Write(int frames, float* left, float* right)
{
    const auto lock = Take();
    // Left and right are separate buffers, written from offset 0 with a step of 1.
    fluid_synth_write_float(FSynth.get(), frames, left, 0, 1, right, 0, 1);
}

const TSynthPreset* FindChannelPreset(
    const std::vector<TSynthPreset>& presets, int channel, int bank, int program)
{
    constexpr int DrumBank = 128;
    // Channel index 9, channel 10 in MIDI numbering, plays drums whatever bank was selected.
    const bool drums = channel % 16 == 9;
    auto find = [&presets](int b, int p) -> const TSynthPreset* {
        for (const TSynthPreset& preset : presets)
            if (preset.Bank == b && preset.Program == p)
                return &preset;
        return nullptr;
    };
    if (drums) {
        const TSynthPreset* preset = find(DrumBank, program);
        // A missing drum program falls back to kit 0 of bank 128.
        return preset ? preset : find(DrumBank, 0);
    }
    if (const TSynthPreset* preset = find(bank, program))
        return preset;
    if (const TSynthPreset* preset = find(0, program))
        return preset;
    // Fallback order: the requested bank, then bank 0 with the same program, then bank 0 program
    // 0. For example, bank 8 program 25 tries 8/25, then 0/25, then 0/0. When the program is
    // already 0, 0/0 has just been tried, so the result is null.
    return program != 0 ? find(0, 0) : nullptr;
}
